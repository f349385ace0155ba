/*
 * Converts between world positions on the x/z plane and map positions measured from the map's
 * centre, which is where the player sits. Markers and route points pass through world_to_map first
 * and are then tested, clamped or clipped in map units. The scale and the heading are worked out
 * afresh on each call, so results follow the player and the settings of the moment. Without a
 * player the map centres on the world origin with heading 0.
 */
#include "packages/minimap/minimap.hpp"

#include <cmath>

#include "engine/core/scene.hpp"

namespace minimap {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Map units per world unit. A map 200 wide with a view radius of 50 gives 0.5 * 200 / 50 = 2; a
// radius of zero or less falls back to 1, avoiding the division.
float MapCanvasController::scale() const {
  return view_radius > 0.0f ? 0.5f * map_size.x / view_radius : 1.0f;
}

float MapCanvasController::player_heading() const {
  const engine::GameObject* p = player_transform.get();
  if (!p) return 0.0f;
  const glm::vec3 f = p->forward();
  // Looking straight up or down leaves no direction on the ground, so the heading falls back to 0.
  if (f.x * f.x + f.z * f.z < 1e-8f) return 0.0f;
  // With x first, 0 degrees is +z and 90 degrees is +x.
  return std::atan2(f.x, f.z) * 180.0f / kPi;
}

glm::vec2 MapCanvasController::world_to_map(const glm::vec3& world) const {
  const engine::GameObject* p = player_transform.get();
  const glm::vec3 centre = p ? p->position() : glm::vec3(0.0f);
  const float dx = world.x - centre.x;
  const float dz = world.z - centre.z;
  float x = dx, y = dz;
  if (rotate_with_player) {
    // Turn the world so that the player's forward points up the map.
    const float h = player_heading() * kPi / 180.0f;
    // With heading 90, c = 0 and s = 1, so a point 10 ahead at dx = 10, dz = 0 lands at (0, 10),
    // straight up the map.
    const float c = std::cos(h), s = std::sin(h);
    x = dx * c - dz * s;
    y = dx * s + dz * c;
  }
  return glm::vec2(x, y) * scale();
}

glm::vec3 MapCanvasController::map_to_world(const glm::vec2& map) const {
  const engine::GameObject* p = player_transform.get();
  const glm::vec3 centre = p ? p->position() : glm::vec3(0.0f);
  const glm::vec2 m = map / scale();
  float dx = m.x, dz = m.y;
  if (rotate_with_player) {
    const float h = player_heading() * kPi / 180.0f;
    const float c = std::cos(h), s = std::sin(h);
    // The opposite turn to world_to_map, so the signs of s are swapped; the two must change
    // together. Height is lost on the map, so the result has y = 0.
    dx = m.x * c + m.y * s;
    dz = -m.x * s + m.y * c;
  }
  return glm::vec3(centre.x + dx, 0.0f, centre.z + dz);
}

bool MapCanvasController::inside(const glm::vec2& map) const {
  // A round map takes its radius from the width alone; the height plays no part.
  if (circular) return glm::length(map) <= 0.5f * map_size.x;
  return std::abs(map.x) <= 0.5f * map_size.x && std::abs(map.y) <= 0.5f * map_size.y;
}

void SamePlayer::LateUpdate() {
  // Copied every late update, so a change of player on `from` reaches `to` without further calls.
  if (from && to) to->player_transform = from->player_transform;
}

std::vector<MarkerView> MapCanvasController::visible_markers() const {
  std::vector<MarkerView> out;
  for (MapMarker* m : scene().find_components<MapMarker>()) {
    if (!m->active || !m->enabled()) continue;
    MarkerView v;
    v.marker = m;
    v.position = world_to_map(m->game_object().position());
    if (!inside(v.position)) {
      if (!m->clamp_to_edge) continue;
      if (circular) {
        const float len = glm::length(v.position);
        // Shortens the offset to the radius and keeps its direction, so the marker still points
        // the right way.
        if (len > 0.0f) v.position *= 0.5f * map_size.x / len;
      } else {
        v.position = glm::clamp(v.position, -0.5f * map_size, 0.5f * map_size);
      }
      v.on_edge = true;
    }
    out.push_back(v);
  }
  return out;
}

std::vector<std::pair<glm::vec2, glm::vec2>> MapCanvasController::visible_route(
    const MapRoute& route) const {
  std::vector<std::pair<glm::vec2, glm::vec2>> out;
  if (!route.active || !route.enabled()) return out;
  // Starting at 1 pairs each point with the one before it, and a route of fewer than two points
  // yields nothing.
  for (std::size_t i = 1; i < route.points.size(); ++i) {
    if (auto piece = clip_to_map(world_to_map(route.points[i - 1]), world_to_map(route.points[i]),
                                 map_size, circular))
      out.push_back(*piece);
  }
  return out;
}

std::optional<std::pair<glm::vec2, glm::vec2>> clip_to_map(glm::vec2 a, glm::vec2 b,
                                                           glm::vec2 map_size, bool circular) {
  const glm::vec2 d = b - a;
  // The kept part of the segment is t0 to t1 along a + d * t; each boundary can only narrow it.
  float t0 = 0.0f, t1 = 1.0f;
  if (circular) {
    // |a + t d|^2 = r^2
    const float r = 0.5f * map_size.x;
    const float qa = glm::dot(d, d);
    const float qb = 2.0f * glm::dot(a, d);
    const float qc = glm::dot(a, a) - r * r;
    // A segment of almost no length would divide by nearly zero below, so it is kept or dropped
    // whole by where `a` lies.
    if (qa <= 1e-12f) {
      if (qc > 0.0f) return std::nullopt;
      return std::make_pair(a, b);
    }
    const float disc = qb * qb - 4.0f * qa * qc;
    // No crossing, or a mere touch, leaves nothing to draw.
    if (disc <= 0.0f) return std::nullopt;
    const float root = std::sqrt(disc);
    t0 = std::max(t0, (-qb - root) / (2.0f * qa));
    t1 = std::min(t1, (-qb + root) / (2.0f * qa));
  } else {
    // Liang-Barsky against the half-size box.
    const glm::vec2 h = 0.5f * map_size;
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x + h.x, h.x - a.x, a.y + h.y, h.y - a.y};
    for (int k = 0; k < 4; ++k) {
      // Parallel to this side: the segment is either wholly beyond it or not limited by it.
      if (std::fabs(p[k]) < 1e-12f) {
        if (q[k] < 0.0f) return std::nullopt;
        continue;
      }
      const float t = q[k] / p[k];
      // Negative p enters through the side, positive p leaves. On a 100 by 100 map, (0, 0) to
      // (100, 0) leaves on the right at t = 50 / 100, so the piece ends at (50, 0).
      if (p[k] < 0.0f)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 >= t1) return std::nullopt;
  return std::make_pair(a + d * t0, a + d * t1);
}

}  // namespace minimap
