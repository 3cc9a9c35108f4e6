/*
 * Turns sorted lists of mesh instances into instanced draws. The stream expects clear, append and
 * upload in that order before drawing; append also yields the batches, and drawBatch then binds a
 * mesh's vertex array and points its instance attributes at the batch's part of the shared buffer.
 * MeshSet builds the meshes once and enables those attributes, locations 5 to 11, in each vertex
 * array, so the stream's buffer has to exist first.
 */
#include "render/batches.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

namespace render {

void InstanceStream::append(const std::vector<std::uint32_t>& indices, const std::vector<MeshInstance>& instances,
                            const std::vector<int>& meshIds, const std::vector<GLuint>& textures,
                            const std::vector<std::uint8_t>& groundFlags, std::vector<Batch>& out) {
  for (std::uint32_t i : indices) {
    const MeshInstance& m = instances[i];
    const int mesh = meshIds[i];
    const bool ground = groundFlags[i] != 0;
    // The instance's index in the whole stream, not in this call: with 56 floats already stored it
    // is 2.
    const auto first = static_cast<GLsizei>(data_.size() / kFloats);
    const float* model = glm::value_ptr(m.model);
    // Seven vec4s follow one another: four matrix columns, colour, uv transform, shape. bind()
    // relies on this order and on the total of 28 floats.
    data_.insert(data_.end(), model, model + 16);
    data_.insert(data_.end(), {m.color.r, m.color.g, m.color.b, m.color.a});
    data_.insert(data_.end(), {m.uvTransform.x, m.uvTransform.y, m.uvTransform.z, m.uvTransform.w});
    data_.insert(data_.end(), {m.shape.x, m.shape.y, m.shape.z, m.shape.w});
    // The last test demands that the run is unbroken in the buffer: a batch with first 4 and count
    // 3 takes in only instance 7. Without it, a list reused after another list was appended to
    // would swallow instances that are not its own.
    if (!out.empty() && out.back().mesh == mesh && out.back().texture == textures[i] &&
        out.back().ground == ground && out.back().first + out.back().count == first) {
      ++out.back().count;
    } else {
      out.push_back({mesh, textures[i], ground, first, 1});
    }
  }
}

void InstanceStream::upload() {
  gl::BindBuffer(GL_ARRAY_BUFFER, buffer_.get());
  const std::size_t bytes = data_.size() * sizeof(float);
  // Grows with half as much again to spare and does not shrink: 100000 bytes reserve 150000, while
  // 10000 reserve the minimum of 65536.
  if (bytes > capacity_) capacity_ = std::max<std::size_t>(bytes * 3 / 2, 64 * 1024);
  // Fresh storage every frame (orphaning): the driver need not wait for last frame's draws.
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data_.data());
}

// The mesh's vertex array must be bound already, since it is what stores these pointers.
void InstanceStream::bind(const Batch& batch) const {
  gl::BindBuffer(GL_ARRAY_BUFFER, buffer_.get());
  // The draw call takes no first instance, so the offset goes into the pointers: a batch starting
  // at instance 10 begins at byte 10 * 28 * 4 = 1120.
  const std::size_t base = static_cast<std::size_t>(batch.first) * kFloats * sizeof(float);
  const GLsizei stride = kFloats * sizeof(float);
  for (GLuint i = 0; i < 7; ++i) {
    gl::VertexAttribPointer(5 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + i * 16));
  }
}

namespace {

void upload(const MeshData& data, const InstanceStream& instances, GpuMesh& m) {
  m.vao = gl::VertexArray::make();
  m.vertices = gl::Buffer::make();
  m.indices = gl::Buffer::make();
  gl::BindVertexArray(m.vao.get());
  gl::BindBuffer(GL_ARRAY_BUFFER, m.vertices.get());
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
  gl::EnableVertexAttribArray(12);
  // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
  gl::VertexAttribPointer(12, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
  // The vertex array records this binding, so it has to be made while the array is bound.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.get());
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  gl::BindBuffer(GL_ARRAY_BUFFER, instances.buffer());
  for (GLuint i = 0; i < 7; ++i) {
    gl::EnableVertexAttribArray(5 + i);
    // Advances once per instance instead of once per vertex. The pointers themselves are left to
    // bind(), which sets them for each batch.
    gl::VertexAttribDivisor(5 + i, 1);
  }
  gl::BindVertexArray(0);
}

}  // namespace

MeshSet::MeshSet(const InstanceStream& instances, const ModelTable& models) {
  meshes_.resize(kMeshVariants + models.size() * kModelDetails);
  for (int v = 0; v < kMeshVariants; ++v) {
    const auto shape = static_cast<engine::Shape>(v / (2 * kDetailSteps));
    const int step = v / 2 % kDetailSteps;
    // Undoes the variant numbering: the lowest bit is the flag, then the step, then the shape. A
    // skipped slot stays an empty mesh, so the numbering has no shifts.
    if (meshVariant(shape, step, v % 2 != 0) != v) continue;  // a step the shape does not have
    upload(buildMesh(shape, step, v % 2 != 0), instances, meshes_[static_cast<std::size_t>(v)]);
  }
  for (const auto& [name, def] : models) {
    // The same number indexes bounds_ and, through modelMesh(), the three meshes of the model.
    const int index = static_cast<int>(models_.size());
    models_.emplace(name, index);
    ModelBounds b;
    for (int detail = 0; detail < kModelDetails; ++detail) {
      const MeshData data = buildModel(def, detail);
      if (detail == 0 && !data.vertices.empty()) {
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (const MeshVertex& v : data.vertices) {
          lo = glm::min(lo, v.position);
          hi = glm::max(hi, v.position);
        }
        // The sphere goes round the bounding box at full detail: a box of 2 by 2 by 1 has a
        // diagonal of 3, hence radius 1.5. A model without vertices keeps zero bounds.
        b = {0.5f * (lo + hi), 0.5f * glm::length(hi - lo), lo.y, hi.y};
      }
      upload(data, instances, meshes_[static_cast<std::size_t>(modelMesh(index, detail))]);
    }
    bounds_.push_back(b);
  }
}

int MeshSet::model(std::string_view name) const {
  const auto it = models_.find(name);
  return it == models_.end() ? -1 : it->second;
}

void drawBatch(const GpuMesh& mesh, const InstanceStream& instances, const Batch& batch, FrameStats& stats,
               int& triangles) {
  gl::BindVertexArray(mesh.vao.get());
  instances.bind(batch);
  // Indices are 16 bits wide, which limits a mesh to 65536 vertices.
  gl::DrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, batch.count);
  ++stats.drawCalls;
  triangles += mesh.indexCount / 3 * batch.count;
}

}  // namespace render
