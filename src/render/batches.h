// Mesh instances on their way to the GPU: the built-in shapes uploaded once per detail, one
// instance buffer refilled every frame, and batches (runs of instances of one shape and
// texture) that each pass draws with a single instanced call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/frame_stats.h"
#include "render/gl_objects.h"
#include "render/meshes.h"
#include "render/scene.h"

namespace render {

struct GpuMesh {
  gl::VertexArray vao;
  gl::Buffer vertices, indices;
  GLsizei indexCount = 0;
};

// One draw: a run of instances of the same mesh and texture in the instance buffer.
struct Batch {
  int mesh = 0;  // meshVariant()
  GLuint texture = 0;
  bool ground = false;
  GLsizei first = 0, count = 0;
};

// Every frame's instances (world matrix, colour, uv transform, shape parameters), written in
// drawing order, pass after pass.
class InstanceStream {
 public:
  static constexpr int kFloats = 28;

  InstanceStream() : buffer_(gl::Buffer::make()) {}
  GLuint buffer() const { return buffer_.get(); }

  void clear() { data_.clear(); }
  const std::vector<float>& data() const { return data_; }
  // Appends the instances `indices` of `instances` (already in drawing order), drawn with the
  // mesh variants `meshIds`, and groups runs of the same mesh, texture and ground flag into
  // batches.
  void append(const std::vector<std::uint32_t>& indices, const std::vector<MeshInstance>& instances,
              const std::vector<int>& meshIds, const std::vector<GLuint>& textures,
              const std::vector<std::uint8_t>& groundFlags, std::vector<Batch>& out);
  // Sends this frame's instances to the GPU.
  void upload();
  // Points the bound mesh's instance attributes at `batch`.
  void bind(const Batch& batch) const;

 private:
  gl::Buffer buffer_;
  std::size_t capacity_ = 0;
  std::vector<float> data_;
};

// Every variant of the built-in shapes on the GPU (meshVariant()), wired to the instance buffer.
class MeshSet {
 public:
  explicit MeshSet(const InstanceStream& instances);
  const GpuMesh& operator[](int variant) const { return meshes_[static_cast<std::size_t>(variant)]; }

 private:
  std::array<GpuMesh, kMeshVariants> meshes_;
};

// Draws one batch of `mesh` (the program and textures are the caller's), adding its triangles
// to `triangles`.
void drawBatch(const GpuMesh& mesh, const InstanceStream& instances, const Batch& batch, FrameStats& stats,
               int& triangles);

}  // namespace render
