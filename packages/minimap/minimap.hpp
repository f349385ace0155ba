#pragma once
// The minimap overlay: a controller that tracks the player's transform and
// projects world positions onto the map, and markers the front end draws.
//
// Map coordinates are pixels of the map widget with the origin at its centre,
// x to the right and y up. The player sits at the centre; with
// rotate_with_player the player's heading points up, otherwise world +z does.
// World: y up, +z forward, +x right.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace minimap {

class MapCanvasController;

// Keeps a second map (the full-screen one) on the player the first one
// follows, whoever sets that player and whenever.
class SamePlayer : public engine::Component {
 public:
  engine::Ref<MapCanvasController> from;
  engine::Ref<MapCanvasController> to;
  void LateUpdate() override;
};

// A point of interest on the map (a stop, a fuel station). The game switches
// a stop's marker off with `active`; an inactive marker, or one on an inactive
// object, is not drawn.
class MapMarker : public engine::Component {
 public:
  std::string icon = "dot";  // a sprite name the front end knows
  glm::vec4 color{1.0f};
  bool active = true;
  float size = 1.0f;  // relative icon size
  // Keep the marker on the map's rim when it is farther than the map shows.
  bool clamp_to_edge = false;
};

// A line on the map along world points (the way to the next goal). An
// inactive route, or one on an inactive object, is not drawn.
class MapRoute : public engine::Component {
 public:
  std::vector<glm::vec3> points;
  glm::vec4 color{0.2f, 0.75f, 1.0f, 1.0f};
  float width = 5.0f;  // map pixels
  bool active = true;
};

struct MarkerView {
  const MapMarker* marker = nullptr;
  glm::vec2 position{0.0f};  // map pixels from the centre
  bool on_edge = false;      // clamped to the rim
};

class MapCanvasController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> player_transform;
  glm::vec2 map_size{256.0f, 256.0f};  // pixels of the map widget
  float view_radius = 150.0f;          // world units from the centre to the map's side
  bool rotate_with_player = true;
  bool circular = true;  // the map is a disc of diameter map_size.x

  // Map pixels of a world position (its height is ignored). Without a player
  // the map is centred on the world origin.
  glm::vec2 world_to_map(const glm::vec3& world) const;
  // World (x, 0, z) under a map pixel; the inverse of world_to_map.
  glm::vec3 map_to_world(const glm::vec2& map) const;
  // Pixels per world unit.
  float scale() const;
  // Player heading in degrees about +y (0 faces +z, 90 faces +x).
  float player_heading() const;
  // Rotation of the map picture in degrees (counter-clockwise on screen).
  float map_rotation() const { return rotate_with_player ? player_heading() : 0.0f; }
  bool inside(const glm::vec2& map) const;
  // Active markers of the scene that fall on the map (or on its rim).
  std::vector<MarkerView> visible_markers() const;
  // The part of a route's line that falls on the map, as map-pixel segments.
  std::vector<std::pair<glm::vec2, glm::vec2>> visible_route(const MapRoute& route) const;
};

// The piece of the segment a-b inside the map's disc (diameter map_size.x,
// centred on the origin) or rectangle; nullopt when none of it is.
std::optional<std::pair<glm::vec2, glm::vec2>> clip_to_map(glm::vec2 a, glm::vec2 b,
                                                           glm::vec2 map_size, bool circular);

}  // namespace minimap
