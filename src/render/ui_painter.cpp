/*
 * Uploads a UI draw list into one shared pair of buffers and draws it batch by batch, picking a
 * shader build and a texture for each. Builds are compiled on first use and kept, failures
 * included, so init must run first: it sets the shader flavour, the vertex layout and the font
 * atlas that drawing relies on. The over-world path only wraps the plain draw in blend and depth
 * state.
 */
#include "render/ui_painter.h"

#include <glm/gtc/type_ptr.hpp>

#include "render/shaders.h"

namespace render {

gl::Program* UiPainter::program(int variant, engine::World* world, std::string* why) {
  gl::Program& p = programs_[variant];
  // A failed build is remembered, so it is neither compiled nor logged again on every frame that
  // wants it.
  if (p || failed_[variant]) return p ? &p : nullptr;
  // Variant 3 gives kind 3 / 2 = 1 with an odd remainder, so the defines are KIND 1 and RADIAL.
  const std::string defines = "#define KIND " + std::to_string(static_cast<int>(UiVariant::kind(variant))) + "\n" +
                              (UiVariant::radial(variant) ? "#define RADIAL\n" : "");
  std::string error;
  p = gl::Program(gl::buildProgram(shaders::kUiVertex, shaders::kUiFragment, desktop_, &error, defines.c_str()));
  if (p) {
    gl::UseProgram(p.id());
    // A uniform stays with its program, so the sampler is pointed at unit 0 just once, here.
    gl::Uniform1i(p.at("uTexture"), 0);
    return &p;
  }
  failed_[variant] = true;
  error = "ui program (" + defines + "): " + error;
  if (world) world->log().write("renderer: " + error + "; what it draws is left out");
  if (why) *why = error;
  return nullptr;
}

bool UiPainter::init(const Font& font, bool desktop, std::string* error) {
  desktop_ = desktop;
  std::string why;
  // Doubling the kind gives its non-radial variant: 12 for text, 0 for textures. With no world
  // passed, a failure comes back through `why` instead of the log.
  for (const SpriteKind kind : {SpriteKind::Text, SpriteKind::Texture}) {
    if (!program(static_cast<int>(kind) * 2, nullptr, &why)) {
      if (error) *error = why;
      return false;
    }
  }
  vao_ = gl::VertexArray::make();
  vertices_ = gl::Buffer::make();
  indices_ = gl::Buffer::make();
  gl::BindVertexArray(vao_.get());
  gl::BindBuffer(GL_ARRAY_BUFFER, vertices_.get());
  // The vertex array records this binding, so it must be made while vao_ is bound.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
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

  font_ = gl::Texture::make();
  gl::BindTexture(GL_TEXTURE_2D, font_.get());
  // Atlas rows are tightly packed single bytes; under the default alignment of 4, a row 510 wide
  // would be read as 512 and the glyphs would shear.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.atlas().data());
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void UiPainter::draw(const UiDrawList& list, const glm::mat4& matrix, TextureCache& textures, engine::World& world,
                     FrameStats& stats) {
  if (list.indices.empty()) return;
  gl::BindVertexArray(vao_.get());
  gl::BindBuffer(GL_ARRAY_BUFFER, vertices_.get());
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
  gl::ActiveTexture(GL_TEXTURE0);
  // Starts null on each call, so the first batch always sets this call's matrix, even if its
  // program last drew with another.
  gl::Program* bound = nullptr;
  for (const UiBatch& b : list.batches) {
    gl::Program* p = program(b.variant, &world);
    if (!p) continue;
    if (p != bound) {
      gl::UseProgram(p->id());
      gl::UniformMatrix4fv(p->at("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
      bound = p;
    }
    const GLuint tex = b.texture == "@font" ? font_.get() : textures.get(b.texture, world, false);
    gl::BindTexture(GL_TEXTURE_2D, tex);
    // The offset is in bytes: a firstIndex of 12 becomes 48.
    gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)));
    ++stats.drawCalls;
  }
  stats.uiQuads += static_cast<int>(list.indices.size() / 6);
  gl::BindVertexArray(0);
}

void UiPainter::drawOverWorld(const UiDrawList& list, const glm::mat4& viewProj, TextureCache& textures,
                              engine::World& world, FrameStats& stats) {
  if (list.indices.empty()) return;
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  // Alpha adds up as coverage: 0.5 over 0.5 leaves 0.75, where the colour factors would leave 0.5.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  draw(list, viewProj, textures, world, stats);
  // Depth clears obey this mask too, so it must be back on before the next one.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
}

}  // namespace render
