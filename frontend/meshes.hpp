#pragma once
// The primitive shapes of engine::MeshShape as low-poly, flat-shaded meshes.
// Every shape fits the unit box centred on the origin (a plane is the unit
// square at y = 0, facing up), so a renderer's `size` is its extent in metres.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/render_model.hpp"

namespace frontend {

struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
};

inline constexpr int kShapeCount = 7;
// The meshes the renderer holds: every shape at full detail (its shape's
// number), then the round shapes again with fewer facets, for when they are
// only a few pixels across and the facets cannot be told apart.
inline constexpr int kMeshCount = kShapeCount + 4;

// The mesh of a shape. Faces are flat: each triangle's vertices share its
// normal, which gives the faceted look and lets lighting run per vertex.
MeshData make_mesh(engine::MeshShape shape);
// A mesh by its number, 0 to kMeshCount - 1.
MeshData make_mesh(int mesh);
// The number of a shape's coarse mesh; the shape's own for flat-faced ones.
int coarse_mesh(engine::MeshShape shape);

}  // namespace frontend
