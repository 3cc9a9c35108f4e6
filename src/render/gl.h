// The OpenGL ES 3.0 functions the renderer uses, loaded at run time through the host's lookup
// (SDL on the desktop, the browser's WebGL 2 on the web) so one renderer works on a GLES 3.0
// context, a desktop 3.3 core context and WebGL 2 (same function set). Only
// the types and enums come from the Khronos header; no prototypes are linked.
//
// The function table is process-wide on purpose: GL entry points belong to the process (and
// the one context), not to any world.
#pragma once

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <string>

namespace render::gl {

#define AIRPORT_GL_FUNCTIONS(X)                                        \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                             \
  X(PFNGLATTACHSHADERPROC, AttachShader)                               \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                         \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                       \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                 \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                         \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                             \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                     \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                         \
  X(PFNGLBUFFERDATAPROC, BufferData)                                   \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                             \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)           \
  X(PFNGLCLEARPROC, Clear)                                             \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                   \
  X(PFNGLCOLORMASKPROC, ColorMask)                                     \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                             \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                             \
  X(PFNGLCREATESHADERPROC, CreateShader)                               \
  X(PFNGLCULLFACEPROC, CullFace)                                       \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                             \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                   \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                             \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                 \
  X(PFNGLDELETESHADERPROC, DeleteShader)                               \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                           \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                   \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                     \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                     \
  X(PFNGLDISABLEPROC, Disable)                                         \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                   \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                 \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                               \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)             \
  X(PFNGLENABLEPROC, Enable)                                           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)         \
  X(PFNGLFINISHPROC, Finish)                                           \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)         \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)               \
  X(PFNGLFRONTFACEPROC, FrontFace)                                     \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                   \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                         \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                       \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                 \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                         \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                           \
  X(PFNGLGETERRORPROC, GetError)                                       \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv) \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                 \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                     \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                               \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                       \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                 \
  X(PFNGLGETSTRINGPROC, GetString)                                     \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                   \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                 \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                 \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                             \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                   \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                   \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                               \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                   \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                             \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                     \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                     \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                     \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                     \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                     \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                   \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                       \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                   \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                 \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                 \
  X(PFNGLVIEWPORTPROC, Viewport)

#define AIRPORT_GL_DECLARE(type, name) extern type name;
AIRPORT_GL_FUNCTIONS(AIRPORT_GL_DECLARE)
#undef AIRPORT_GL_DECLARE

// The host's function lookup for the current context (SDL_GL_GetProcAddress and the like).
using ProcLookup = void* (*)(const char* name);

// Loads every function through `lookup`. On failure returns false and names the first missing
// function in `error`.
bool load(ProcLookup lookup, std::string* error);

// Compiles and links a program from GLSL ES 3.00 bodies (without the #version line), with
// `defines` (lines of #define) after the header. On a desktop core context the header becomes
// "#version 330 core"; the bodies are written to the common subset. Returns 0 and fills `error`
// on failure.
GLuint buildProgram(const char* vertexBody, const char* fragmentBody, bool desktop, std::string* error,
                    const char* defines = "");

}  // namespace render::gl
