/*
 * Holds the GL function pointers and the helpers that build programs and create or delete objects
 * through them. One macro list drives both the definitions and the loading, so a function added to
 * it gets both. Everything below load calls through these pointers, which are null until it has
 * run, so load has to succeed first. Shader and link errors come back as text, with 0 in place of
 * an object name.
 */
#include "render/gl.h"

#include "render/gl_objects.h"

#include <vector>

namespace render::gl {

#define AIRPORT_GL_DEFINE(type, name) type name = nullptr;
AIRPORT_GL_FUNCTIONS(AIRPORT_GL_DEFINE)
#undef AIRPORT_GL_DEFINE

bool load(ProcLookup lookup, std::string* error) {
// The name is turned into a string and joined to the prefix, so BindBuffer is looked up as
// glBindBuffer. The return leaves load itself at the first missing function; pointers set before
// it keep their values.
#define AIRPORT_GL_LOAD(type, name)                                              \
  name = reinterpret_cast<type>(lookup("gl" #name));                             \
  if (!name) {                                                                   \
    if (error) *error = "the GL driver has no gl" #name;                         \
    return false;                                                                \
  }
  AIRPORT_GL_FUNCTIONS(AIRPORT_GL_LOAD)
#undef AIRPORT_GL_LOAD
  return true;
}

namespace {

GLuint compile(GLenum kind, const char* body, const char* defines, bool desktop, std::string* error) {
  // Precision statements are legal in GLSL 3.30 as well, but only needed on ES.
  const char* header = desktop ? "#version 330 core\n"
                               : "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 "precision highp sampler2DShadow;\n";
  // The order matters: #version must come before everything else, and the defines must precede the
  // body that tests them.
  const char* sources[] = {header, defines, body};
  GLuint shader = CreateShader(kind);
  ShaderSource(shader, 3, sources, nullptr);
  CompileShader(shader);
  GLint ok = 0;
  GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so that the log reads as an empty string when the driver has none.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
    GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint buildProgram(const char* vertexBody, const char* fragmentBody, bool desktop, std::string* error,
                    const char* defines) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, defines, desktop, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, defines, desktop, error);
  if (!fs) {
    // The vertex shader has no program to own it yet, so it is deleted by hand.
    DeleteShader(vs);
    return 0;
  }
  GLuint program = CreateProgram();
  AttachShader(program, vs);
  AttachShader(program, fs);
  LinkProgram(program);
  // GL only marks an attached shader for deletion and frees it with the program, so the caller has
  // just the program to delete, whether or not the link succeeds.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
    GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string("link: ") + log.data();
    DeleteProgram(program);
    return 0;
  }
  return program;
}

GLuint generate(ObjectKind kind) {
  GLuint id = 0;
  switch (kind) {
    case ObjectKind::Buffer: GenBuffers(1, &id); break;
    case ObjectKind::VertexArray: GenVertexArrays(1, &id); break;
    case ObjectKind::Texture: GenTextures(1, &id); break;
    case ObjectKind::Framebuffer: GenFramebuffers(1, &id); break;
    case ObjectKind::Renderbuffer: GenRenderbuffers(1, &id); break;
    // Programs have no Gen call that fills an array; the name is returned directly.
    case ObjectKind::Program: id = CreateProgram(); break;
  }
  return id;
}

// The kind must be the one the name was generated with, since GL numbers each kind separately:
// buffer 3 and texture 3 can both exist. GL ignores a name of 0.
void destroy(ObjectKind kind, GLuint id) {
  switch (kind) {
    case ObjectKind::Buffer: DeleteBuffers(1, &id); break;
    case ObjectKind::VertexArray: DeleteVertexArrays(1, &id); break;
    case ObjectKind::Texture: DeleteTextures(1, &id); break;
    case ObjectKind::Framebuffer: DeleteFramebuffers(1, &id); break;
    case ObjectKind::Renderbuffer: DeleteRenderbuffers(1, &id); break;
    case ObjectKind::Program: DeleteProgram(id); break;
  }
}

}  // namespace render::gl
