// Mesh instances on their way to the GPU: the built-in shapes uploaded once per detail, one
// instance buffer refilled every frame, and batches (runs of instances of one shape and
// texture) that each pass draws with a single instanced call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/frame_stats.h"
#include "render/gl_objects.h"
#include "render/meshes.h"
#include "render/models.h"
#include "render/scene.h"

namespace render {

struct GpuMesh {
  gl::VertexArray vao;
  gl::Buffer vertices, indices;
  GLsizei indexCount = 0;
};

// One draw: a run of instances of the same mesh and texture in the instance buffer.
struct Batch {
  int mesh = 0;  // meshVariant(), or a model's MeshSet::modelMesh()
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

using ModelTable = std::map<std::string, ModelDef, std::less<>>;

// Where a model lies in its own units: its bounding sphere and the height it spans.
struct ModelBounds {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  float bottom = 0.0f, top = 0.0f;
};

// Every variant of the built-in shapes on the GPU (meshVariant()), then every model at each of
// its detail levels, wired to the instance buffer.
class MeshSet {
 public:
  static constexpr int kModelDetails = 3;  // 0 full, 1 half, 2 a quarter of the segments

  explicit MeshSet(const InstanceStream& instances, const ModelTable& models = {});
  const GpuMesh& operator[](int variant) const { return meshes_[static_cast<std::size_t>(variant)]; }

  // The model of that name (-1 when none is loaded), its bounds, and its mesh at `detail`.
  int model(std::string_view name) const;
  const ModelBounds& bounds(int model) const { return bounds_[static_cast<std::size_t>(model)]; }
  static int modelMesh(int model, int detail) { return kMeshVariants + model * kModelDetails + detail; }

 private:
  std::vector<GpuMesh> meshes_;
  std::vector<ModelBounds> bounds_;
  std::map<std::string, int, std::less<>> models_;
};

// Draws one batch of `mesh` (the program and textures are the caller's), adding its triangles
// to `triangles`.
void drawBatch(const GpuMesh& mesh, const InstanceStream& instances, const Batch& batch, FrameStats& stats,
               int& triangles);

}  // namespace render
