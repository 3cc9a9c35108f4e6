// Owning handles for GL objects: each deletes its object when it goes, moves but never copies,
// so a renderer torn down (or rebuilt on a new context) leaves nothing behind in the old one.
// Needs a current context for make() and for the destructor of a live handle.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "render/gl.h"

namespace render::gl {

enum class ObjectKind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Program };

GLuint generate(ObjectKind kind);
void destroy(ObjectKind kind, GLuint id);

template <ObjectKind K>
class Object {
 public:
  Object() = default;
  explicit Object(GLuint id) : id_(id) {}
  ~Object() { reset(); }
  Object(Object&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  Object& operator=(Object&& other) noexcept {
    if (this != &other) reset(std::exchange(other.id_, 0));
    return *this;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // A new object of this kind (not for programs: those come from buildProgram).
  static Object make() { return Object(generate(K)); }

  GLuint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset(GLuint id = 0) {
    if (id_) destroy(K, id_);
    id_ = id;
  }

 private:
  GLuint id_ = 0;
};

using Buffer = Object<ObjectKind::Buffer>;
using VertexArray = Object<ObjectKind::VertexArray>;
using Texture = Object<ObjectKind::Texture>;
using Framebuffer = Object<ObjectKind::Framebuffer>;
using Renderbuffer = Object<ObjectKind::Renderbuffer>;

// A linked program and the locations of its uniforms, looked up once each.
class Program {
 public:
  Program() = default;
  explicit Program(GLuint id) : id_(id) {}

  GLuint id() const { return id_.get(); }
  explicit operator bool() const { return static_cast<bool>(id_); }
  GLint at(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const GLint loc = GetUniformLocation(id_.get(), name);
    uniforms_.emplace(name, loc);
    return loc;
  }

 private:
  Object<ObjectKind::Program> id_;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace render::gl
