#pragma once
// What the front end draws of a scene object. Pure data: the game and the
// scenes set it, the renderer reads it.

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace engine {

enum class MeshShape { Box, Cylinder, Sphere, Plane, Capsule, Cone, Wedge };

struct Material {
  glm::vec4 color{1.0f};
  std::string texture;  // a procedural texture name the front end knows, or empty
  glm::vec2 texture_offset{0.0f};
  glm::vec2 texture_scale{1.0f};
  float emissive = 0.0f;
  // What `emissive` becomes at night (lamps, lit windows, tail lights);
  // below 0 it stays as by day.
  float night_emissive = -1.0f;
  bool unlit = false;
};

// A primitive mesh, scaled by `size` in the object's local frame and drawn
// with one material.
class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  glm::vec3 size{1.0f};
  glm::vec3 offset{0.0f};  // centre in the object's local frame
  Material material;
  bool cast_shadow = true;
  // Texture offset of the main texture ("_MainTex").
  void set_texture_offset(const glm::vec2& o) { material.texture_offset = o; }
  const glm::vec2& texture_offset() const { return material.texture_offset; }
};

enum class CameraClear { Skybox, SolidColor };

class Camera : public Component {
 public:
  float field_of_view = 60.0f;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 500.0f;
  CameraClear clear = CameraClear::Skybox;
  glm::vec4 background{0.19f, 0.3f, 0.47f, 1.0f};
  int depth = 0;  // highest enabled camera draws last, on top
  bool is_main = false;
  // Seen only through a CameraImage (a mirror), never as the screen's view.
  bool offscreen = false;
};

// A point or spot light (headlights, street lamps). The sun is scene-wide.
class Light : public Component {
 public:
  glm::vec3 color{1.0f, 0.95f, 0.8f};
  float intensity = 1.0f;
  float range = 25.0f;
  float spot_angle = 0.0f;  // 0: point light; otherwise cone angle, degrees
};

}  // namespace engine
