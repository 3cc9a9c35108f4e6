/*
 * Holds the GLSL text for the world, shadow and UI programs as C strings, with preprocessor
 * switches choosing the variant that gets compiled. In the mesh pair the vertex stage places each
 * instance and does the lighting that can be interpolated; the fragment stage adds shadow lookups,
 * texture or tile patterns, and the vignette. Both stages derive VERTEX_LIT from the same three
 * switches, so they must be built with identical defines or their varyings stop matching. The mesh
 * fragment calls vignette() without declaring it, so kVignette has to come before it in the
 * program text. The shadow vertex stage serves two fragment bodies: a constant one for depth, and
 * one that turns world height into contact shade.
 */
#include "render/shaders.h"

namespace render::shaders {

namespace {

// Shared by the lit and the shadow pass, so both place rounded shapes the same way.
#define AIRPORT_MESH_INPUTS                                                   \
  "layout(location = 0) in vec3 aPosition;\n"                                 \
  "layout(location = 1) in vec3 aNormal;\n"                                   \
  "layout(location = 2) in vec2 aUv;\n"                                       \
  "layout(location = 3) in vec3 aCorner;\n"                                   \
  "layout(location = 4) in vec3 aFace;\n"                                     \
  "layout(location = 5) in vec4 iModel0;\n"                                   \
  "layout(location = 6) in vec4 iModel1;\n"                                   \
  "layout(location = 7) in vec4 iModel2;\n"                                   \
  "layout(location = 8) in vec4 iModel3;\n"                                   \
  "layout(location = 9) in vec4 iColor;\n"                                    \
  "layout(location = 10) in vec4 iUv;\n"                                      \
  "layout(location = 11) in vec4 iShape;\n"                                   \
  "layout(location = 12) in vec4 aColor;\n"                                   \
  "vec3 localPosition() {\n"                                                  \
  "  return aPosition + aCorner * (0.5 - iShape.xyz) + aNormal * iShape.xyz;\n" \
  "}\n"

}  // namespace

// The dot product is the squared distance from the screen's centre: 0 there, 0.25 at the middle of
// an edge and 0.5 in a corner. Nothing darkens until it passes 0.1, about 0.32 from the centre. An
// edge's middle gets t = (0.25 - 0.1) / 0.4 = 0.375, so smoothstep gives about 0.316 and the
// factor is about 0.95; a corner gets the full 1 - 0.16 = 0.84. Since uv is normalised on each
// axis, the shade stretches with the viewport's shape. The mesh fragment multiplies by it after
// fog and the square root, so the factor acts on display values and fogged pixels darken too.
const char* const kVignette = R"(
float vignette(vec2 uv) {
  vec2 q = uv - 0.5;
  return 1.0 - 0.16 * smoothstep(0.1, 0.5, dot(q, q));
}
)";

const char* const kMeshVertex = AIRPORT_MESH_INPUTS R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat4 uGroundMatrix;
uniform float uNormalOffset;
uniform vec3 uCameraPos;
uniform vec2 uFog;
uniform vec3 uLightDir;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uLightColor;
uniform float uShadowStrength;
uniform vec3 uFogColor;

#if !defined(GROUND) && !defined(TEXTURED) && !defined(TILES)
// A surface of one colour: lit here, per vertex (the shapes are low-poly and nearly all flat or
// gently curved), leaving the pixels only the sun's shadow to look up.
#define VERTEX_LIT
#endif

out vec2 vUv;
out vec4 vColor;
out vec2 vShade;  // where this point is in the sun's depth map, or (ground) in the ground map
out vec3 vLook;   // rim lift, fog, emission: smooth over a surface, so worked out per vertex
#ifdef GROUND
// Flat surfaces: their light is the same all over, so it is worked out here.
out vec3 vFill;   // the sky's and the ground's light
out vec2 vSun;    // the sun's light (before shadows), how much the contact shade applies
#else
out float vShadowDepth;
// The light in the sun's shadow and out of it; VERTEX_LIT: the final colours.
out vec3 vShaded;
out vec3 vSunlit;
#endif

// Keeps mid-tones as they are and rolls highlights off toward white instead of clipping, so a
// white plane in full sun still shows its shape.
vec3 shoulder(vec3 c) {
  const float knee = 0.72;
  vec3 t = clamp((c - knee) * (0.5 / (1.0 - knee)), 0.0, 1.0);
  return min(c, vec3(knee)) + (1.0 - knee) * t * (2.0 - t);
}

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 local = localPosition();
  vec3 s = max(vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz)), vec3(1e-5));
  // Rounded parts are ellipsoids with semi-axes rounding * scale; plain shapes scale normals by 1/s.
  vec3 k = mix(vec3(1.0), iShape.xyz, step(vec3(1e-6), iShape.xyz));
  vec3 n = normalize(mat3(model) * (aNormal / (k * s * s)));

  vec2 uv = aUv;
  if (dot(aFace, aFace) > 0.5) {
    vec3 f = abs(aFace);
    uv = f.y > 0.5 ? local.xz + 0.5 : (f.x > 0.5 ? local.zy + 0.5 : local.xy + 0.5);
  }
  vec4 world = model * vec4(local, 1.0);
  vUv = uv * iUv.xy + iUv.zw;
  // A model's parts keep their own colour, or take the instance's as much as they are tinted.
  vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), iColor.a);
  // Both maps are orthographic views, so their coordinates interpolate exactly.
#ifdef GROUND
  vShade = (uGroundMatrix * world).xy * 0.5 + 0.5;
  vFill = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vSun = vec2(max(dot(n, -uLightDir), 0.0), smoothstep(0.2, 0.8, n.y));
#else
  // Looking up the shadow a little off the surface keeps lit faces out of their own shadow.
  vec3 p = (uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz * 0.5 + 0.5;
  vShade = p.xy;
  vShadowDepth = p.z;
  // Faces turned away are in shadow anyway; the shadow term fades in with the light so the
  // terminator stays soft.
  vec3 fill = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 sun = uLightColor * max(dot(n, -uLightDir), 0.0);
  vShaded = fill + sun * (1.0 - uShadowStrength);
  vSunlit = fill + sun;
#endif
  vec3 toEye = uCameraPos - world.xyz;
  float rim = 1.0 - clamp(dot(n, normalize(toEye)), 0.0, 1.0);
  vLook = vec3(rim * rim * rim * 0.22, smoothstep(uFog.x, uFog.y, length(toEye)), clamp(iShape.w, 0.0, 1.0));
#ifdef VERTEX_LIT
  vec3 albedo = vColor.rgb * vColor.rgb;  // to linear (gamma 2 is close enough and cheap)
  vec3 lift = vLook.x * (uSky * 0.6 + albedo * 0.4);
  vShaded = mix(sqrt(shoulder(max(mix(albedo * vShaded + lift, albedo, vLook.z), vec3(0.0)))), uFogColor, vLook.y);
  vSunlit = mix(sqrt(shoulder(max(mix(albedo * vSunlit + lift, albedo, vLook.z), vec3(0.0)))), uFogColor, vLook.y);
#endif
  gl_Position = uViewProj * world;
}
)";

// GROUND: the variant for flat things on the floor, which read contact and sun shadows from
// the ground map; everything else filters the sun's depth map and has no contact term. The
// surface's colour is the instance's alone (lit per vertex), or times its texture (TEXTURED),
// or times the tile pattern worked out here (TILES). All are kept lean: a weak GPU runs this
// for every pixel of the screen, and a texture lookup is the dearest thing in it on a software
// one.
const char* const kMeshFragment = R"(
#if !defined(GROUND) && !defined(TEXTURED) && !defined(TILES)
#define VERTEX_LIT
#endif
in vec2 vUv;
in vec4 vColor;
in vec2 vShade;
in vec3 vLook;
#ifdef GROUND
in vec3 vFill;
in vec2 vSun;
#else
in float vShadowDepth;
in vec3 vShaded;
in vec3 vSunlit;
#endif

uniform sampler2D uAlbedo;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uGroundMap;
uniform vec2 uShadowTexel;  // one filter step in shadow-map coordinates
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uShadowStrength;
uniform vec3 uFogColor;
uniform float uContactStrength;
uniform vec2 uViewport;

out vec4 fragColor;

// Keeps mid-tones as they are and rolls highlights off toward white instead of clipping, so a
// white plane in full sun still shows its shape.
vec3 shoulder(vec3 c) {
  const float knee = 0.72;
  vec3 t = clamp((c - knee) * (0.5 / (1.0 - knee)), 0.0, 1.0);
  return min(c, vec3(knee)) + (1.0 - knee) * t * (2.0 - t);
}

#ifdef TILES
// The "tiles" pattern (as its texture would hold it, 256 texels a repeat): two by two tiles,
// soft grout four texels wide, every other tile a shade darker. Edges soften with the pixel's
// footprint, so distant tiles blend to their mean instead of shimmering.
float tiles(vec2 uv) {
  vec2 t = uv * 256.0;
  vec2 f = mod(t, 128.0);
  vec2 footprint = fwidth(t);
  vec2 band = clamp(min(f - 2.0, 126.0 - f) / max(vec2(1.5), footprint) + 0.5, 0.0, 1.0);
  vec2 cell = floor(t / 128.0);
  float odd = mod(cell.x + cell.y, 2.0) * (1.0 - smoothstep(32.0, 96.0, max(footprint.x, footprint.y)));
  return 0.84 + 0.16 * band.x * band.y - 0.03 * odd;
}
#endif

#ifndef GROUND
// Four filtered compares on a rotated grid; each is a bilinear compare of four texels, so the
// edge fades over about four texels. ONE_SUN_TAP: a single one, for the half-size map.
float sunVisibility() {
  if (vShade.x <= 0.0 || vShade.x >= 1.0 || vShade.y <= 0.0 || vShade.y >= 1.0 || vShadowDepth >= 1.0) return 1.0;
  float z = vShadowDepth - 0.0008;
#ifdef ONE_SUN_TAP
  return texture(uShadowMap, vec3(vShade, z));
#else
  float sum = texture(uShadowMap, vec3(vShade + vec2(-0.25, -0.75) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(vShade + vec2(0.75, -0.25) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(vShade + vec2(0.25, 0.75) * uShadowTexel, z));
  sum += texture(uShadowMap, vec3(vShade + vec2(-0.75, 0.25) * uShadowTexel, z));
  return sum * 0.25;
#endif
}
#endif

void main() {
#ifdef VERTEX_LIT
  fragColor = vec4(mix(vShaded, vSunlit, sunVisibility()) * vignette(gl_FragCoord.xy / uViewport), vColor.a);
  return;
#else
#if defined(TEXTURED)
  vec3 base = vColor.rgb * texture(uAlbedo, vUv).rgb;
#elif defined(TILES)
  vec3 base = vColor.rgb * tiles(vUv);
#else
  vec3 base = vColor.rgb;
#endif
  vec3 albedo = base * base;  // to linear (gamma 2 is close enough and cheap)
#ifdef GROUND
  vec2 g = texture(uGroundMap, vShade).rg;
  vec3 light = (vFill + uLightColor * (vSun.x * (1.0 - uShadowStrength * g.g))) * (1.0 - uContactStrength * g.r * vSun.y);
#else
  vec3 light = mix(vShaded, vSunlit, sunVisibility());
#endif
  vec3 color = albedo * light;
  // A soft sky-tinted lift on silhouettes helps shapes read against the floor.
  color += vLook.x * (uSky * 0.6 + albedo * 0.4);
  color = mix(color, albedo, vLook.z);
  vec3 outColor = sqrt(shoulder(max(color, vec3(0.0))));
  fragColor = vec4(mix(outColor, uFogColor, vLook.y) * vignette(gl_FragCoord.xy / uViewport), vColor.a);
#endif
}
)";

// The depth pass of the sun's map, and the two passes of the ground map (CONTACT: the contact
// casters seen from below, a little fattened so their shade reaches past their feet;
// SUN_ON_GROUND: the sun's casters flattened onto the floor along the light).
const char* const kShadowVertex = AIRPORT_MESH_INPUTS R"(
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;
out float vHeight;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(localPosition(), 1.0);
  vHeight = world.y;
#ifdef CONTACT
  vec3 n = mat3(model) * aNormal;
  world.xz += normalize(n + vec3(0.0, 1e-4, 0.0)).xz * 0.1;
#endif
#ifdef SUN_ON_GROUND
  world.xyz -= uLightDir * (max(world.y, 0.0) / min(uLightDir.y, -0.05));
#endif
  gl_Position = uLightViewProj * world;
}
)";

// ShadowPass links this with kShadowVertex for the sun's depth map, whose framebuffer has its draw
// buffer set to GL_NONE, so the white written here lands nowhere and the depth comes from
// rasterisation alone. Keep gl_FragDepth out of this body: writing it would replace the depth that
// drawSun shifts with its polygon offset, and lit faces would start to shadow themselves. The
// vertex stage still writes vHeight, which this body leaves undeclared; GLSL allows an output that
// nobody reads, but not the reverse, so vHeight has to stay in kShadowVertex for
// kGroundMapFragment, which does read it.
const char* const kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The ground map's channels, picked by the colour mask: red, the contact shade of the lowest
// surface over a point, full when it rests on the floor and fading out as it hovers higher
// (gone at 0.7: kContactReach); green, the sun's shadow.
const char* const kGroundMapFragment = R"(
in float vHeight;
out vec4 fragColor;
void main() { fragColor = vec4(1.0 - smoothstep(0.1, 0.7, vHeight), 1.0, 0.0, 1.0); }
)";

// Only the position is transformed; the rest goes to kUiFragment through smooth interpolation,
// which sets rules for the vertex data. aLocal is measured from the sprite's centre with y up, in
// the same units as the half size in aParams.xy, so a sprite 40 by 20 runs from (-20, -10) to (20,
// 10) whatever uMatrix does to it. aParams must be equal on all vertices of one sprite, since the
// fragment stage treats it as constant and a difference would bend the shape across the triangles.
// Colours may differ from vertex to vertex and then blend into a gradient. The locations must
// agree with the attribute setup of the buffer being drawn.
const char* const kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aColor2;
layout(location = 5) in vec4 aParams;
layout(location = 6) in vec2 aExtra;

uniform mat4 uMatrix;

out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
out vec4 vColor2;
out vec4 vParams;

void main() {
  vUv = aUv;
  vLocal = aLocal;
  vColor = aColor;
  vColor2 = aColor2;
  vParams = aParams;
  gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Shapes are signed distances that cover() turns into alpha: 0.5 on the outline, reaching 1 half a
// pixel inside and 0 half a pixel outside. Dividing by fwidth keeps that edge a pixel wide at any
// scale, and the floor of 1e-5 guards against a zero derivative. vParams.z changes meaning with
// KIND: corner radius for 1; half the band's width for 3, so r = 10 and z = 1 paint from 8 to 10;
// the outline's threshold in the distance texture for the last branch, where a vColor2 alpha of 0
// turns the outline off. RADIAL reads vParams.w as the filled share: 0.25 fills the top right
// quarter, and scaling by the radius makes the cut an arc length, so its edge stays even.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec4 vColor2;
in vec4 vParams;

uniform sampler2D uTexture;

out vec4 fragColor;

const float kTau = 6.2831853;

// Anti-aliased coverage of a signed distance (negative inside), about one pixel wide.
float cover(float d) {
  float w = max(fwidth(d), 1e-5);
  return clamp(0.5 - d / w, 0.0, 1.0);
}

float roundRect(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Distance to the line through a with outward normal n (n normalised).
float halfPlane(vec2 p, vec2 a, vec2 n) { return dot(p - a, n); }

// An arrow pointing up: a triangular head over a rounded stem.
float arrow(vec2 p, vec2 h) {
  float headBase = h.y * 0.05;
  vec2 apex = vec2(0.0, h.y);
  vec2 left = normalize(vec2(-(h.y - headBase), h.x));
  vec2 right = vec2(-left.x, left.y);
  float head = max(max(halfPlane(p, apex, left), halfPlane(p, apex, right)), headBase - p.y);
  float stem = roundRect(p - vec2(0.0, -h.y * 0.45), vec2(h.x * 0.36, h.y * 0.55), h.x * 0.12);
  return min(head, stem);
}

// KIND is the sprite kind this build draws (ui_draw.h: SpriteKind); RADIAL adds the radial fill.
// One build per kind keeps each pixel's work to its own kind's.
void main() {
  vec2 h = vParams.xy;
  vec2 p = vLocal;
  float r = min(h.x, h.y);
  vec4 color = vColor;
  float a = 1.0;
#if KIND == 0
  color *= texture(uTexture, vUv);
#elif KIND == 1
  a = cover(roundRect(p, h, vParams.z));
#elif KIND == 2
  a = cover(length(p) - r);
#elif KIND == 3
  a = cover(abs(length(p) - (r - vParams.z)) - vParams.z);
#elif KIND == 4
  // A gold coin: darker rim, a face lit from the top, an engraved inner ring and a glint.
  float len = length(p);
  a = cover(len - r);
  float face = cover(len - r * 0.80);
  float groove = cover(abs(len - r * 0.56) - r * 0.045);
  vec3 gold = vColor.rgb;
  vec3 rim = gold * vec3(0.80, 0.70, 0.52);
  vec3 faceColor = gold * (1.02 + 0.14 * p.y / r);
  faceColor = mix(faceColor, gold * vec3(0.86, 0.74, 0.55), groove * 0.8);
  color.rgb = mix(rim, faceColor, face);
  float glint = cover(length(p - vec2(-0.32, 0.34) * r) - r * 0.13);
  color.rgb = mix(color.rgb, vec3(1.0, 0.98, 0.9), glint * 0.75);
#elif KIND == 5
  a = cover(arrow(p, h));
#elif KIND == 7
  // A soft glow: full in the middle, fading out to the rim.
  float g = clamp(1.0 - length(p) / r, 0.0, 1.0);
  a = g * g;
#elif KIND == 8
  // A four-pointed sparkle.
  vec2 q = abs(p) / r;
  a = cover((min(q.x * 4.0 + q.y, q.x + q.y * 4.0) - 1.0) * r * 0.24);
#else
  float d = texture(uTexture, vUv).r;
  float w = max(fwidth(d), 1e-4) * 0.75;
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  float edge = vParams.z;
  float outline = smoothstep(edge - w, edge + w, d);
  bool outlined = vColor2.a > 0.0;
  color.rgb = outlined ? mix(vColor2.rgb, vColor.rgb, fill) : vColor.rgb;
  color.a = outlined ? mix(outline * vColor2.a, vColor.a, fill) : fill * vColor.a;
#endif
#ifdef RADIAL
  // Radial fill from the top, clockwise.
  float angle = atan(p.x, p.y);
  float t = (angle < 0.0 ? angle + kTau : angle) / kTau;
  a *= cover((t - vParams.w) * kTau * max(length(p), 1e-3));
#endif
  fragColor = vec4(color.rgb, color.a * a);
}
)";

}  // namespace render::shaders
