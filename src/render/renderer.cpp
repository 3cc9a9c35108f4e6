#include "render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/resources.h"
#include "platform/visual.h"
#include "render/font.h"
#include "render/gl.h"
#include "render/images.h"
#include "render/meshes.h"
#include "render/quality.h"
#include "render/scene.h"
#include "render/shaders.h"
#include "render/ui_draw.h"

namespace render {

ViewSetup viewFor(const glm::mat4& cameraWorld, float fovDegrees, float nearPlane, float farPlane, bool orthographic,
                  float orthographicSize, float aspect) {
  ViewSetup v;
  v.position = glm::vec3(cameraWorld[3]);
  v.forward = glm::normalize(glm::vec3(cameraWorld[2]));
  v.right = glm::normalize(glm::vec3(cameraWorld[0]) - v.forward * glm::dot(glm::vec3(cameraWorld[0]), v.forward));
  v.up = glm::cross(v.forward, v.right);
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = v.right[i];
    view[i][1] = v.up[i];
    view[i][2] = -v.forward[i];
  }
  view[3] = glm::vec4(-glm::dot(v.right, v.position), -glm::dot(v.up, v.position), glm::dot(v.forward, v.position), 1.0f);
  v.view = view;
  nearPlane = std::max(nearPlane, 0.01f);
  farPlane = std::max(farPlane, nearPlane + 0.01f);
  aspect = std::max(aspect, 0.01f);
  if (orthographic) {
    const float h = std::max(orthographicSize, 0.01f);
    v.projection = glm::ortho(-h * aspect, h * aspect, -h, h, nearPlane, farPlane);
  } else {
    v.projection = glm::perspective(glm::radians(std::clamp(fovDegrees, 1.0f, 179.0f)), aspect, nearPlane, farPlane);
  }
  return v;
}

namespace {

// Where the corner rays of the view meet the floor and the plane `height` above it, no farther
// than `maxDistance` along each ray.
std::vector<glm::vec3> groundFootprint(const ViewSetup& view, float height, float maxDistance) {
  const glm::mat4 inverse = glm::inverse(view.projection * view.view);
  std::vector<glm::vec3> points;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f);
    glm::vec4 a = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 origin = glm::vec3(a) / a.w;
    const glm::vec3 dir = glm::normalize(glm::vec3(b) / b.w - origin);
    for (float y : {0.0f, height}) {
      float t = maxDistance;
      if (dir.y < -1e-4f) t = std::min(t, std::max((y - origin.y) / dir.y, 0.0f));
      points.push_back(origin + dir * t);
    }
  }
  return points;
}

}  // namespace

glm::mat4 fitShadow(const ViewSetup& view, glm::vec3 lightDirection, float height, float maxDistance, int resolution) {
  const std::vector<glm::vec3> points = groundFootprint(view, height, maxDistance);
  glm::vec3 center(0.0f);
  for (const auto& p : points) center += p;
  center /= static_cast<float>(points.size());
  const glm::vec3 up = std::abs(lightDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(center - lightDirection * 100.0f, center, up);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const auto& p : points) {
    const glm::vec3 q(lightView * glm::vec4(p, 1.0f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  lo -= glm::vec3(1.0f);
  hi += glm::vec3(1.0f);
  // Whole texels and a size that moves in steps: the shadow edges stay put as the camera pans.
  float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  extent = std::ceil(extent / 2.0f) * 2.0f;
  const float texel = extent / static_cast<float>(std::max(resolution, 1));
  const glm::vec2 mid = glm::floor(glm::vec2(lo.x + hi.x, lo.y + hi.y) * 0.5f / texel) * texel;
  const glm::mat4 projection = glm::ortho(mid.x - extent * 0.5f, mid.x + extent * 0.5f, mid.y - extent * 0.5f,
                                          mid.y + extent * 0.5f, -hi.z - 60.0f, -lo.z + 1.0f);
  return projection * lightView;
}

ContactView fitContact(const ViewSetup& view, float maxDistance, int resolution) {
  const std::vector<glm::vec3> points = groundFootprint(view, 0.0f, maxDistance);
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const auto& p : points) {
    lo = glm::min(lo, glm::vec2(p.x, p.z));
    hi = glm::max(hi, glm::vec2(p.x, p.z));
  }
  ContactView c;
  c.extent = std::ceil((std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f) / 2.0f) * 2.0f;
  const float texel = c.extent / static_cast<float>(std::max(resolution, 1));
  const glm::vec2 mid = glm::floor((lo + hi) * 0.5f / texel) * texel;
  c.bottom = -1.0f;
  c.depth = 12.0f;
  // Looking up +y with +z as the map's up; x runs the other way in this view, which the
  // lookup in the shader goes through the same matrix and never notices.
  const glm::mat4 look = glm::lookAt(glm::vec3(mid.x, c.bottom, mid.y), glm::vec3(mid.x, c.bottom + 1.0f, mid.y),
                                     glm::vec3(0, 0, 1));
  const float h = c.extent * 0.5f;
  c.viewProj = glm::ortho(-h, h, -h, h, 0.0f, c.depth) * look;
  return c;
}

namespace {

// The sun's depth map, for shadows on objects, covers the ground the camera sees (fitShadow):
// at the game camera about a texel per 2-3 cm, which the four-tap filter softens. Frames drawn
// at the lowest level use a map of half the size read with one filtered tap, about as soft and
// a good part of the frame cheaper on a weak GPU.
constexpr int kShadowSize = 1024;
// The ground map covers the same ground from straight above: for every point of the floor how
// much it is shaded by what rests on it (contact, red) and by the sun's shadows (green). Flat
// things on the floor read both in one lookup of its half-size level, which gives the soft edge.
constexpr int kGroundSize = 512;
constexpr int kInstanceFloats = 28;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
  GLint at(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    const GLint loc = gl::GetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

// What colours a lit surface besides its instance colour: nothing, its texture, or the tile
// pattern the shader works out itself.
enum Pattern { kPlain, kTextured, kTiles, kPatternCount };

// One draw: a run of instances of the same shape and texture in the instance buffer.
struct Batch {
  int shape = 0;
  GLuint texture = 0;
  bool ground = false;
  GLsizei first = 0, count = 0;
};

// The world is drawn at this share of the window's resolution on the lowest quality.
constexpr float kLowScale = 0.75f;

// Six frustum planes (a, b, c, d) with the inside where a*x + b*y + c*z + d >= 0.
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
  std::array<glm::vec4, 6> planes;
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (auto& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-8f);
  return planes;
}

bool sphereVisible(const std::array<glm::vec4, 6>& planes, glm::vec3 c, float r) {
  for (const auto& p : planes) {
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

glm::vec3 toLinear(glm::vec3 c) { return c * c; }

// What a pass drew last time. The pass is skipped while it would draw exactly the same: the
// same views and the same instances in the same order.
class PassMemo {
 public:
  // True, and remembered, when `views` or the instance floats in [begin, end) differ from the
  // last call's.
  bool changed(std::initializer_list<glm::mat4> views, const std::vector<float>& data, std::size_t begin,
               std::size_t end) {
    key_.clear();
    for (const glm::mat4& m : views) key_.insert(key_.end(), glm::value_ptr(m), glm::value_ptr(m) + 16);
    key_.insert(key_.end(), data.begin() + static_cast<std::ptrdiff_t>(begin),
                data.begin() + static_cast<std::ptrdiff_t>(end));
    if (key_ == last_) return false;
    std::swap(key_, last_);
    return true;
  }

 private:
  std::vector<float> key_, last_;
};

// A colour and depth target to draw into offscreen, multisampled or not.
struct Offscreen {
  GLuint fbo = 0, color = 0, depth = 0;
  glm::ivec2 size{0};
  int samples = 0;

  // Makes it `wanted` pixels with `wantedSamples` (0: none). False when this GPU cannot.
  bool ensure(glm::ivec2 wanted, int wantedSamples, GLenum colorFormat) {
    if (fbo && size == wanted && samples == wantedSamples) return true;
    if (!fbo) {
      gl::GenFramebuffers(1, &fbo);
      gl::GenRenderbuffers(1, &color);
      gl::GenRenderbuffers(1, &depth);
    }
    gl::BindRenderbuffer(GL_RENDERBUFFER, color);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, colorFormat, wanted.x, wanted.y);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth);
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, GL_DEPTH_COMPONENT24, wanted.x, wanted.y);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    size = wanted;
    samples = wantedSamples;
    if (!ok) release();
    return ok;
  }

  void release() {
    if (fbo) gl::DeleteFramebuffers(1, &fbo);
    for (GLuint r : {color, depth}) {
      if (r) gl::DeleteRenderbuffers(1, &r);
    }
    *this = {};
  }
};

// Flat things lying on the floor that cast nothing (the floor itself, lane markings, pads):
// they take their shadows from the ground map.
bool isGround(const MeshInstance& m) {
  if (m.renderer->castShadows) return false;
  const glm::mat4& w = m.model;
  const float up = m.renderer->shape == engine::Shape::Plane ? 0.0f : std::abs(w[1].y);
  const float halfHeight = 0.5f * (std::abs(w[0].y) + up + std::abs(w[2].y));
  const float top = w[3].y + halfHeight;
  return halfHeight <= 0.1f && top > -0.05f && top < 0.06f;
}

}  // namespace

struct Renderer::Impl {
  bool desktop = false;
  std::filesystem::path resourceDir;
  std::filesystem::path cacheDir;
  std::array<GpuMesh, kShapeCount> meshes, coarseMeshes;
  // The lit programs by [ground][pattern].
  Program lit[2][kPatternCount];
  Program shadow, contact, sunOnGround, ui;
  GLuint instanceBuffer = 0;
  std::size_t instanceCapacity = 0;
  GLuint shadowFbo = 0, shadowDepth = 0;
  GLuint groundFbo = 0, groundColor = 0;
  PassMemo shadowMemo, groundMemo;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint white = 0, fontTexture = 0;
  GLuint tilesTexture = 0;  // the built-in "tiles", drawn by the shader; 0 until first asked for
  std::map<std::string, GLuint, std::less<>> textures;  // by name; 0 = known missing
  std::optional<Font> font;
  Poser poser;
  ButtonSprings springs;
  SceneView scene;
  UiDrawList labelList, canvasList;
  std::vector<float> instanceData;
  std::vector<std::uint8_t> groundFlags;  // per scene mesh, this frame
  // How frames are drawn, and the offscreen targets for multisampling (the drawable's size)
  // and for the scaled-down world.
  QualityGovernor quality;
  Offscreen msaa, scaled;
  GLenum windowFormat = 0;
  bool leanShadows = false, leanUnavailable = false;
  int sunSize = kShadowSize;
  std::chrono::steady_clock::time_point lastFrame;
  GLuint target = 0;  // this frame's framebuffer for the world
  glm::ivec2 lastDrawable{0};
  bool saidNoCamera = false, saidNoLight = false;  // each said once until it changes

  ~Impl() {
    for (auto* set : {&meshes, &coarseMeshes}) {
      for (auto& m : *set) {
        if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
      if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
      if (m.ibo) gl::DeleteBuffers(1, &m.ibo);
      }
    }
    for (auto& row : lit) {
      for (Program& p : row) {
        if (p.id) gl::DeleteProgram(p.id);
      }
    }
    for (GLuint p : {shadow.id, contact.id, sunOnGround.id, ui.id}) {
      if (p) gl::DeleteProgram(p);
    }
    if (instanceBuffer) gl::DeleteBuffers(1, &instanceBuffer);
    for (GLuint f : {shadowFbo, groundFbo}) {
      if (f) gl::DeleteFramebuffers(1, &f);
    }
    msaa.release();
    scaled.release();
    if (uiVao) gl::DeleteVertexArrays(1, &uiVao);
    if (uiVbo) gl::DeleteBuffers(1, &uiVbo);
    if (uiIbo) gl::DeleteBuffers(1, &uiIbo);
    std::vector<GLuint> all{shadowDepth, groundColor, white, fontTexture};
    for (const auto& [name, id] : textures) all.push_back(id);
    for (GLuint t : all) {
      if (t) gl::DeleteTextures(1, &t);
    }
  }

  bool init(std::string* error) {
    std::string why;
    const struct {
      Program* program;
      const char *vertex, *fragment, *defines, *name;
    } programs[] = {
        {&shadow, shaders::kShadowVertex, shaders::kShadowFragment, "", "shadow"},
        {&contact, shaders::kShadowVertex, shaders::kGroundMapFragment, "#define CONTACT\n", "contact"},
        {&sunOnGround, shaders::kShadowVertex, shaders::kGroundMapFragment, "#define SUN_ON_GROUND\n", "ground shadow"},
        {&ui, shaders::kUiVertex, shaders::kUiFragment, "", "ui"},
    };
    for (const auto& p : programs) {
      p.program->id = gl::buildProgram(p.vertex, p.fragment, desktop, &why, p.defines);
      if (!p.program->id) return fail(error, std::string(p.name) + " program: " + why);
    }
    if (!buildLitPrograms(false, &why)) return fail(error, why);

    gl::GenBuffers(1, &instanceBuffer);
    for (int s = 0; s < kShapeCount; ++s) {
      uploadMesh(s, Detail::Full, meshes[static_cast<std::size_t>(s)]);
      uploadMesh(s, Detail::Coarse, coarseMeshes[static_cast<std::size_t>(s)]);
    }
    initUi();
    if (!depthTarget(sunSize, shadowDepth, shadowFbo)) {
      return fail(error, "a depth-only framebuffer is not complete on this GPU");
    }
    if (!groundTarget()) {
      return fail(error, "a colour framebuffer is not complete on this GPU");
    }

    const Image8 whiteImage = *builtinPattern("white");
    white = upload(whiteImage, false);
    font = Font::load(Font::defaultPath(resourceDir), &why, cacheDir);
    if (!font) return fail(error, why);
    gl::GenTextures(1, &fontTexture);
    gl::BindTexture(GL_TEXTURE_2D, fontTexture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                   font->atlas().data());
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
  }

  // The lit programs, every variant; `oneSunTap` for the lean sun shadows.
  bool buildLitPrograms(bool oneSunTap, std::string* why) {
    static constexpr const char* kGround[2] = {"", "#define GROUND\n"};
    static constexpr const char* kPatterns[kPatternCount] = {"", "#define TEXTURED\n", "#define TILES\n"};
    for (int g = 0; g < 2; ++g) {
      for (int p = 0; p < kPatternCount; ++p) {
        const std::string defines = std::string(kGround[g]) + kPatterns[p] + (oneSunTap ? "#define ONE_SUN_TAP\n" : "");
        Program& program = lit[g][p];
        if (program.id) gl::DeleteProgram(program.id);
        program = {};
        program.id = gl::buildProgram(shaders::kMeshVertex, shaders::kMeshFragment, desktop, why, defines.c_str());
        if (!program.id) {
          *why = "lit program (" + defines + "): " + *why;
          return false;
        }
      }
    }
    return true;
  }

  // Lean sun shadows for the lowest level: the half-size map, one tap.
  // A GPU that cannot build them keeps the full ones (said once).
  void setLeanShadows(engine::World& world, bool on) {
    std::string why;
    if (!buildLitPrograms(on, &why)) {
      world.log().write("renderer: " + why + "; keeping the full sun shadows");
      leanUnavailable = true;
      if (on && !buildLitPrograms(false, &why)) world.log().write("renderer: " + why);
      return;
    }
    leanShadows = on;
    gl::DeleteFramebuffers(1, &shadowFbo);
    gl::DeleteTextures(1, &shadowDepth);
    sunSize = on ? kShadowSize / 2 : kShadowSize;
    depthTarget(sunSize, shadowDepth, shadowFbo);
    shadowMemo = {};
  }

  static bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
  }

  void uploadMesh(int shape, Detail detail, GpuMesh& m) {
    const MeshData data = buildMesh(static_cast<engine::Shape>(shape), detail);
    gl::GenVertexArrays(1, &m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::GenBuffers(1, &m.ibo);
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    const auto attrib = [](GLuint loc, GLint n, std::size_t offset) {
      gl::EnableVertexAttribArray(loc);
      gl::VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(2, 2, offsetof(MeshVertex, uv));
    attrib(3, 3, offsetof(MeshVertex, corner));
    attrib(4, 3, offsetof(MeshVertex, face));
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < 7; ++i) {
      gl::EnableVertexAttribArray(5 + i);
      gl::VertexAttribDivisor(5 + i, 1);
    }
    gl::BindVertexArray(0);
  }

  void initUi() {
    gl::GenVertexArrays(1, &uiVao);
    gl::GenBuffers(1, &uiVbo);
    gl::GenBuffers(1, &uiIbo);
    gl::BindVertexArray(uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const auto attrib = [](GLuint loc, GLint n, std::size_t offset) {
      gl::EnableVertexAttribArray(loc);
      gl::VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(UiVertex, position));
    attrib(1, 2, offsetof(UiVertex, uv));
    attrib(2, 2, offsetof(UiVertex, local));
    attrib(3, 4, offsetof(UiVertex, color));
    attrib(4, 4, offsetof(UiVertex, color2));
    attrib(5, 4, offsetof(UiVertex, params));
    attrib(6, 2, offsetof(UiVertex, extra));
    gl::BindVertexArray(0);
  }

  // A depth texture for filtered compares (sampler2DShadow) and its framebuffer.
  static bool depthTarget(int size, GLuint& texture, GLuint& fbo) {
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
  }

  // The ground map: an RGBA8 texture with one half-size level below it, which is what the lit
  // pass reads.
  bool groundTarget() {
    gl::GenTextures(1, &groundColor);
    gl::BindTexture(GL_TEXTURE_2D, groundColor);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kGroundSize, kGroundSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexImage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kGroundSize / 2, kGroundSize / 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenFramebuffers(1, &groundFbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, groundFbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, groundColor, 0);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
  }

  // The next mip level: each texel the mean of the (up to) 2 x 2 it covers.
  static Image8 halve(const Image8& img) {
    Image8 out;
    out.width = std::max(1, img.width / 2);
    out.height = std::max(1, img.height / 2);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const int x0 = std::min(2 * x, img.width - 1), x1 = std::min(2 * x + 1, img.width - 1);
        const int y0 = std::min(2 * y, img.height - 1), y1 = std::min(2 * y + 1, img.height - 1);
        for (int c = 0; c < 4; ++c) {
          const auto at = [&](int px, int py) {
            return static_cast<int>(img.rgba[(static_cast<std::size_t>(py) * img.width + px) * 4 + c]);
          };
          out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
              static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
      }
    }
    return out;
  }

  static GLuint upload(const Image8& img, bool repeat) {
    GLuint id = 0;
    gl::GenTextures(1, &id);
    gl::BindTexture(GL_TEXTURE_2D, id);
    // The mip levels are averaged here rather than by the driver: a software driver compiles a
    // blit program for that on first use, a good part of the time to the first frame.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    Image8 level = img;
    for (int l = 1; level.width > 1 || level.height > 1; ++l) {
      level = halve(level);
      gl::TexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.rgba.data());
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return id;
  }

  // A texture by name: resources/textures/<name>.png first, then the built-in patterns. A name
  // that is neither is logged once and drawn white.
  GLuint texture(const std::string& name, engine::World& world, bool repeat) {
    if (name.empty()) return white;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second ? it->second : white;
    GLuint id = 0;
    const auto file = resourceDir / "textures" / (name + ".png");
    std::string error;
    if (engine::Resources::validTemplateName(name) && std::filesystem::exists(file)) {
      if (auto img = loadImage(file, &error)) id = upload(*img, repeat);
      else world.log().write("renderer: " + error);
    } else if (auto pattern = builtinPattern(name)) {
      id = upload(*pattern, true);
      if (name == "tiles") tilesTexture = id;
    } else {
      world.log().write("renderer: no texture \"" + name + "\" (no " + file.string() + " and no built-in pattern); drawn plain");
    }
    textures.emplace(name, id);
    return id ? id : white;
  }

  void writeInstance(const MeshInstance& m) {
    const float* model = glm::value_ptr(m.model);
    instanceData.insert(instanceData.end(), model, model + 16);
    instanceData.insert(instanceData.end(), {m.color.r, m.color.g, m.color.b, m.color.a});
    instanceData.insert(instanceData.end(), {m.uvTransform.x, m.uvTransform.y, m.uvTransform.z, m.uvTransform.w});
    instanceData.insert(instanceData.end(), {m.shape.x, m.shape.y, m.shape.z, m.shape.w});
  }

  // Appends the instances in `indices` (already in drawing order) and groups runs of the same
  // shape, texture and program into batches.
  void appendBatches(const std::vector<std::uint32_t>& indices, const std::vector<GLuint>& tex,
                     std::vector<Batch>& out) {
    for (std::uint32_t i : indices) {
      const MeshInstance& m = scene.meshes[i];
      const int shape = shapeIndex(m.renderer->shape);
      const bool ground = groundFlags[i] != 0;
      const auto first = static_cast<GLsizei>(instanceData.size() / kInstanceFloats);
      writeInstance(m);
      if (!out.empty() && out.back().shape == shape && out.back().texture == tex[i] && out.back().ground == ground &&
          out.back().first + out.back().count == first) {
        ++out.back().count;
      } else {
        out.push_back({shape, tex[i], ground, first, 1});
      }
    }
  }

  // Lit passes bind each batch's texture and program and use the full meshes; the others the
  // coarse meshes with the program already bound.
  void drawBatches(const std::vector<Batch>& batches, bool litPass, Stats& stats) {
    const auto& set = litPass ? meshes : coarseMeshes;
    GLuint bound = 0;
    for (const Batch& b : batches) {
      const Pattern pattern = b.texture == white ? kPlain : b.texture == tilesTexture ? kTiles : kTextured;
      const GLuint program = lit[b.ground ? 1 : 0][pattern].id;
      if (litPass && program != bound) {
        gl::UseProgram(program);
        bound = program;
      }
      const GpuMesh& mesh = set[static_cast<std::size_t>(b.shape)];
      gl::BindVertexArray(mesh.vao);
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      const std::size_t base = static_cast<std::size_t>(b.first) * kInstanceFloats * sizeof(float);
      const GLsizei stride = kInstanceFloats * sizeof(float);
      for (GLuint i = 0; i < 7; ++i) {
        gl::VertexAttribPointer(5 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + i * 16));
      }
      if (litPass && pattern == kTextured) {
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, b.texture);
      }
      gl::DrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, b.count);
      ++stats.drawCalls;
    }
  }

  // The ground map: what rests on the floor, seen from below (each point takes the strongest
  // contact shade over it), and every sun-shadow caster flattened onto the floor along the
  // light. Its half-size level is the soft version the lit pass reads.
  void drawGroundMap(const ContactView& view, glm::vec3 lightDir, const std::vector<Batch>& contactBatches,
                     const std::vector<Batch>& sunBatches, Stats& stats) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, groundFbo);
    gl::Viewport(0, 0, kGroundSize, kGroundSize);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    gl::Disable(GL_DEPTH_TEST);
    gl::Enable(GL_BLEND);
    gl::BlendEquation(GL_MAX);
    gl::ColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::UseProgram(contact.id);
    gl::UniformMatrix4fv(contact.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
    drawBatches(contactBatches, false, stats);
    gl::ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    gl::UseProgram(sunOnGround.id);
    gl::UniformMatrix4fv(sunOnGround.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
    gl::Uniform3f(sunOnGround.at("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
    drawBatches(sunBatches, false, stats);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::BlendEquation(GL_FUNC_ADD);
    gl::Disable(GL_BLEND);

    gl::BindTexture(GL_TEXTURE_2D, groundColor);
    gl::GenerateMipmap(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::Enable(GL_DEPTH_TEST);
  }

  // The lit programs' uniforms for this frame; every variant takes the same set.
  void setLitUniforms(Program& p, const glm::mat4& viewProj, const glm::mat4& lightViewProj,
                      const glm::mat4& groundMatrix, const ViewSetup& view, glm::vec3 lightDir,
                      const engine::Camera& cam, glm::vec4 clear) {
    gl::UseProgram(p.id);
    const engine::Light* light = scene.light;
    const glm::vec3 sunColor = light ? toLinear(light->color) * light->intensity : glm::vec3(1.0f, 0.93f, 0.8f);
    const glm::vec3 sky = toLinear(light ? light->ambient : glm::vec3(0.55f, 0.63f, 0.75f));
    const float shadowStrength = light ? light->shadowStrength : 0.55f;
    gl::UniformMatrix4fv(p.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::UniformMatrix4fv(p.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    gl::UniformMatrix4fv(p.at("uGroundMatrix"), 1, GL_FALSE, glm::value_ptr(groundMatrix));
    gl::Uniform1f(p.at("uNormalOffset"), 0.02f);
    gl::Uniform1i(p.at("uAlbedo"), 0);
    gl::Uniform1i(p.at("uShadowMap"), 1);
    gl::Uniform1i(p.at("uGroundMap"), 2);
    const float shadowStep = 1.8f / static_cast<float>(sunSize);
    gl::Uniform2f(p.at("uShadowTexel"), shadowStep, shadowStep);
    gl::Uniform3f(p.at("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
    // Balanced so a lit floor shows about its own colour and shadowed parts turn sky blue.
    const glm::vec3 sun = sunColor * 0.95f;
    gl::Uniform3f(p.at("uLightColor"), sun.x, sun.y, sun.z);
    const glm::vec3 skyFill = sky * 1.05f;
    const glm::vec3 groundFill = sky * 1.05f * glm::vec3(0.80f, 0.76f, 0.72f);
    gl::Uniform3f(p.at("uSky"), skyFill.x, skyFill.y, skyFill.z);
    gl::Uniform3f(p.at("uGround"), groundFill.x, groundFill.y, groundFill.z);
    // Faces turned away are in shadow anyway; the shadow term fades in with the light so the
    // terminator stays soft.
    gl::Uniform1f(p.at("uShadowStrength"), std::clamp(shadowStrength * 1.6f, 0.0f, 1.0f));
    gl::Uniform3f(p.at("uCameraPos"), view.position.x, view.position.y, view.position.z);
    gl::Uniform3f(p.at("uFogColor"), clear.r, clear.g, clear.b);
    const float fogEnd = std::max(cam.farPlane, 1.0f);
    gl::Uniform2f(p.at("uFog"), fogEnd * 0.55f, fogEnd * 1.05f);
    gl::Uniform1f(p.at("uContactStrength"), 0.5f);
  }

  void drawUi(const UiDrawList& list, const glm::mat4& matrix, engine::World& world, Stats& stats) {
    if (list.indices.empty()) return;
    gl::UseProgram(ui.id);
    gl::UniformMatrix4fv(ui.at("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
    gl::Uniform1i(ui.at("uTexture"), 0);
    gl::BindVertexArray(uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                   list.vertices.data(), GL_STREAM_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                   list.indices.data(), GL_STREAM_DRAW);
    gl::ActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : list.batches) {
      const GLuint tex = b.texture == "@font" ? fontTexture : texture(b.texture, world, false);
      gl::BindTexture(GL_TEXTURE_2D, tex);
      gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)));
      ++stats.drawCalls;
    }
    stats.uiQuads += static_cast<int>(list.indices.size() / 6);
    gl::BindVertexArray(0);
  }

  void watchFrameTime(engine::World& world) {
    const auto now = std::chrono::steady_clock::now();
    const float seconds = std::chrono::duration<float>(now - lastFrame).count();
    lastFrame = now;
    if (auto change = quality.frame(seconds)) world.log().write(*change);
  }

  // The framebuffer the world is drawn into and its size: the window's, the multisampled one
  // of the same size, or the scaled-down one. A GPU that cannot make the one asked for draws
  // into the window.
  GLuint frameTarget(engine::World& world, glm::ivec2 drawable, glm::ivec2& size) {
    size = drawable;
    if (quality.level() == Level::Multisampled) {
      GLint maxSamples = 0;
      gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
      if (maxSamples >= 2 && msaa.ensure(drawable, std::min(4, static_cast<int>(maxSamples)), colorFormat())) {
        return msaa.fbo;
      }
      world.log().write("renderer: no multisampled framebuffer on this GPU; drawing without");
      quality.noMultisampling();
      return 0;
    }
    if (quality.level() == Level::Scaled) {
      const glm::ivec2 small = glm::max(glm::ivec2(glm::vec2(drawable) * kLowScale + 0.5f), glm::ivec2(1));
      if (scaled.ensure(small, 0, colorFormat())) {
        size = small;
        return scaled.fbo;
      }
      world.log().write("renderer: no offscreen framebuffer on this GPU; drawing the world at full resolution");
      quality = QualityGovernor(Quality::Medium);
    }
    return 0;
  }

  // GLES blits only between the same colour formats: the window's, with or without alpha.
  GLenum colorFormat() {
    if (windowFormat) return windowFormat;
    GLint alphaBits = 8;
    if (!desktop) {
      gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
      gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    }
    windowFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
    return windowFormat;
  }

  // Copies the offscreen target into the window: a resolve, or a filtered scale-up.
  void present(engine::World& world, const Offscreen& from, glm::ivec2 drawable) {
    for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
    }
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::BlitFramebuffer(0, 0, from.size.x, from.size.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                        from.size == drawable ? GL_NEAREST : GL_LINEAR);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (gl::GetError() != GL_NO_ERROR) {
      world.log().write("renderer: this GPU cannot copy an offscreen frame into the window; drawing without");
      if (&from == &msaa) quality.noMultisampling();
      else quality = QualityGovernor(Quality::Medium);
    }
  }

  void draw(engine::World& world, glm::ivec2 drawable, float dt, Stats& stats) {
    stats = {};
    drawable = glm::max(drawable, glm::ivec2(1));
    watchFrameTime(world);
    gatherScene(world, poser, dt, scene);

    glm::ivec2 worldSize = drawable;
    target = frameTarget(world, drawable, worldSize);
    const bool lean = quality.level() == Level::Scaled && !leanUnavailable;
    if (lean != leanShadows) setLeanShadows(world, lean);
    gl::BindFramebuffer(GL_FRAMEBUFFER, target);
    gl::Viewport(0, 0, worldSize.x, worldSize.y);
    const engine::Camera* cam = scene.camera;
    const glm::vec4 clear = cam ? cam->clearColor : glm::vec4(0.62f, 0.80f, 0.93f, 1.0f);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    gl::ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (!cam && !saidNoCamera) world.log().write("renderer: no active camera in the scene; drawing only the canvases");
    saidNoCamera = !cam;
    if (cam) {
      if (!scene.light && !saidNoLight) world.log().write("renderer: no Light in the scene; lighting with a default sun");
      saidNoLight = !scene.light;
      drawWorld(world, *cam, worldSize, clear, stats);
    }
    // The scaled-down world goes into the window before the canvases, which stay sharp.
    const bool scaledWorld = target != 0 && target == scaled.fbo;
    if (scaledWorld) {
      present(world, scaled, drawable);
      gl::Viewport(0, 0, drawable.x, drawable.y);
    }

    // Canvases: screen pixels, y down, drawn in order over everything.
    canvasList.clear();
    buildCanvasList(world, *font, springs, dt, canvasList);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::vec2 screen(world.screenSize());
    drawUi(canvasList, glm::ortho(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f), world, stats);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
    if (target != 0 && !scaledWorld) present(world, msaa, drawable);
  }

  void drawWorld(engine::World& world, const engine::Camera& cam, glm::ivec2 drawable, glm::vec4 clear, Stats& stats) {
    const float aspect = static_cast<float>(drawable.x) / static_cast<float>(drawable.y);
    const ViewSetup view = viewFor(scene.cameraWorld, cam.fieldOfView, cam.nearPlane, cam.farPlane, cam.orthographic,
                                   cam.orthographicSize, aspect);
    const glm::mat4 viewProj = view.projection * view.view;
    const glm::vec3 lightDir = scene.lightDirection;
    const float shadowReach = std::min(cam.farPlane, 60.0f);
    const glm::mat4 lightViewProj = fitShadow(view, lightDir, 4.0f, shadowReach, sunSize);
    const ContactView ground = fitContact(view, shadowReach, kGroundSize);

    // Sort and cull. Textures are looked up once per instance and compared by id.
    const std::size_t n = scene.meshes.size();
    std::vector<GLuint> tex(n);
    groundFlags.assign(n, 0);
    const auto camPlanes = frustumPlanes(viewProj);
    const auto lightPlanes = frustumPlanes(lightViewProj);
    const auto groundPlanes = frustumPlanes(ground.viewProj);
    std::vector<std::uint32_t> opaque, transparent, casters, contactCasters;
    std::vector<float> depth(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const MeshInstance& m = scene.meshes[i];
      tex[i] = texture(m.renderer->material.texture, world, true);
      groundFlags[i] = isGround(m);
      const glm::vec3 c(m.model[3]);
      const float r = 0.5f * glm::length(glm::vec3(glm::length(glm::vec3(m.model[0])), glm::length(glm::vec3(m.model[1])),
                                                    glm::length(glm::vec3(m.model[2]))));
      const bool inView = sphereVisible(camPlanes, c, r);
      if (inView) {
        if (m.transparent()) {
          transparent.push_back(i);
          depth[i] = glm::dot(c - view.position, view.forward);
        } else {
          opaque.push_back(i);
        }
      }
      if (m.renderer->castShadows && !m.transparent()) {
        if (sphereVisible(lightPlanes, c, r)) casters.push_back(i);
        if (sphereVisible(groundPlanes, c, r)) contactCasters.push_back(i);
      }
    }
    const auto byKey = [&](std::uint32_t a, std::uint32_t b) {
      const int sa = shapeIndex(scene.meshes[a].renderer->shape), sb = shapeIndex(scene.meshes[b].renderer->shape);
      if (sa != sb) return sa < sb;
      if (tex[a] != tex[b]) return tex[a] < tex[b];
      return a < b;
    };
    // Objects before the ground, so the floor under them is never shaded.
    const auto objectsFirst = [&](std::uint32_t a, std::uint32_t b) {
      if (groundFlags[a] != groundFlags[b]) return groundFlags[b] != 0;
      return byKey(a, b);
    };
    std::sort(opaque.begin(), opaque.end(), objectsFirst);
    std::sort(casters.begin(), casters.end(), byKey);
    std::sort(contactCasters.begin(), contactCasters.end(), byKey);
    std::stable_sort(transparent.begin(), transparent.end(), [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });

    instanceData.clear();
    std::vector<Batch> opaqueBatches, transparentBatches, casterBatches, contactBatches;
    appendBatches(opaque, tex, opaqueBatches);
    appendBatches(transparent, tex, transparentBatches);
    const std::size_t castersBegin = instanceData.size();
    appendBatches(casters, tex, casterBatches);
    const std::size_t contactBegin = instanceData.size();
    appendBatches(contactCasters, tex, contactBatches);
    stats.meshInstances = static_cast<int>(opaque.size() + transparent.size());
    stats.shadowCasters = static_cast<int>(casters.size());
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t bytes = instanceData.size() * sizeof(float);
    if (bytes > instanceCapacity) instanceCapacity = std::max<std::size_t>(bytes * 3 / 2, 64 * 1024);
    // Fresh storage every frame (orphaning): the driver need not wait for last frame's draws.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());

    // The sun's depth map and the ground map, each redrawn only when something in it moved.
    // Both faces draw, so open shapes (planes) cast too; the offset fights acne.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_CULL_FACE);
    if (shadowMemo.changed({lightViewProj}, instanceData, castersBegin, contactBegin)) {
      gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      gl::Viewport(0, 0, sunSize, sunSize);
      gl::Enable(GL_DEPTH_TEST);
      gl::Clear(GL_DEPTH_BUFFER_BIT);
      gl::DepthFunc(GL_LEQUAL);
      gl::Enable(GL_POLYGON_OFFSET_FILL);
      gl::PolygonOffset(1.5f, 3.0f);
      gl::UseProgram(shadow.id);
      gl::UniformMatrix4fv(shadow.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
      drawBatches(casterBatches, false, stats);
      gl::Disable(GL_POLYGON_OFFSET_FILL);
    }
    if (groundMemo.changed({ground.viewProj, lightViewProj}, instanceData, castersBegin, instanceData.size())) {
      drawGroundMap(ground, lightDir, contactBatches, casterBatches, stats);
    }

    // Lit pass.
    gl::BindFramebuffer(GL_FRAMEBUFFER, target);
    gl::Viewport(0, 0, drawable.x, drawable.y);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // the view mirrors (see viewFor)
    for (auto& row : lit) {
      for (Program& p : row) setLitUniforms(p, viewProj, lightViewProj, ground.viewProj, view, lightDir, cam, clear);
    }
    gl::ActiveTexture(GL_TEXTURE2);
    gl::BindTexture(GL_TEXTURE_2D, groundColor);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, shadowDepth);
    drawBatches(opaqueBatches, true, stats);

    if (!transparentBatches.empty()) {
      gl::Enable(GL_BLEND);
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gl::DepthMask(GL_FALSE);
      drawBatches(transparentBatches, true, stats);
      gl::DepthMask(GL_TRUE);
      gl::Disable(GL_BLEND);
    }
    gl::ActiveTexture(GL_TEXTURE2);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE0);

    // World labels: over the geometry in front of them, never writing depth.
    labelList.clear();
    buildLabelList(scene.labels, *font, view.position, view.right, view.up, labelList);
    if (!labelList.indices.empty()) {
      gl::Disable(GL_CULL_FACE);
      gl::Enable(GL_BLEND);
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gl::DepthMask(GL_FALSE);
      drawUi(labelList, viewProj, world, stats);
      gl::DepthMask(GL_TRUE);
      gl::Disable(GL_BLEND);
    }
    gl::FrontFace(GL_CCW);
  }
};

std::unique_ptr<Renderer> Renderer::create(const std::filesystem::path& resourceDir, bool desktopGl, std::string* error,
                                           const std::filesystem::path& cacheDir) {
  auto impl = std::make_unique<Impl>();
  impl->desktop = desktopGl;
  impl->resourceDir = resourceDir;
  impl->cacheDir = cacheDir;
  if (!impl->init(error)) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

void Renderer::draw(engine::World& world, glm::ivec2 drawable, float dt) {
  impl_->lastDrawable = drawable;
  impl_->draw(world, drawable, dt, stats_);
}

void Renderer::setQuality(Quality quality) { impl_->quality = QualityGovernor(quality); }

Level Renderer::level() const { return impl_->quality.level(); }

bool Renderer::capture(const std::filesystem::path& png, std::string* error) const {
  const glm::ivec2 size = impl_->lastDrawable;
  if (size.x <= 0 || size.y <= 0) {
    if (error) *error = "nothing drawn yet";
    return false;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * size.y * 4);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run bottom to top; PNG rows top to bottom. The alpha channel is dropped: the
  // screen is opaque.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.x) * size.y * 3);
  for (int y = 0; y < size.y; ++y) {
    const std::uint8_t* src = &rgba[static_cast<std::size_t>(size.y - 1 - y) * size.x * 4];
    std::uint8_t* dst = &rgb[static_cast<std::size_t>(y) * size.x * 3];
    for (int x = 0; x < size.x; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return writePng(png, size.x, size.y, rgb, error);
}

}  // namespace render
