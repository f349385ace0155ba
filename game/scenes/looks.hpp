#pragma once
// What the game's vehicles and people look like, built from primitives in
// code: a bus from its content entry (body kind and livery), the traffic's
// car kinds and the walking figures. The renderer animates parts by name:
// "Wheel..." objects turn with the vehicle's speed ("WheelFront..." also
// steer), "BrakeLight..." glow while the brakes are on, "...Leg..." and
// "...Arm..." swing with the walk.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

namespace scenes {

// The door leaves of a bus: each turns about its hinge (its own origin) by
// `swing` radians and moves out by `slide` when fully open.
struct BusDoorLeaves {
  std::vector<engine::GameObject*> leaves;
  std::vector<glm::vec3> closed;  // local positions
  std::vector<glm::vec3> slides;
  std::vector<float> swings;
};

// Centres of the bus's doors along its length, front first, all on the
// kerb side (+x).
std::vector<float> door_centres(const content::Bus& bus);

// The bus's body, glazing, doors, wheels, mirrors, lights and signs under
// `root` (the bus's frame: origin on the road, +z forward).
BusDoorLeaves build_bus_look(engine::Scene& scene, engine::GameObject& root,
                             const content::Bus& bus);

// The driver's corner of a bus under `root`: the dashboard, the windscreen's
// frame seen from the seat, and the marks the camera views stand at (the
// driver's eye "CockpitEye", the mirrors "MirrorLeftEye" and
// "MirrorRightEye", looking back, and "DoorsEye" over the front door).
void build_bus_cockpit(engine::Scene& scene, engine::GameObject& root, const content::Bus& bus);
// The parts of build_bus_look's shell at the windscreen's corners, which
// fill the view from the driver's seat: the cockpit's own posts stand in.
inline const std::vector<std::string> kWindscreenCornerParts = {
    "WindowsPost2", "WindowsPost4", "RoofBandCorner2", "RoofBandCorner4"};

// The traffic's car kinds: hatchback, saloon, van and taxi.
inline constexpr int kCarKinds = 4;
// A car of kind `variant % kCarKinds` painted after `variant / kCarKinds`,
// under `root`, filling a collider of `size` (width, height, length).
void build_car_look(engine::Scene& scene, engine::GameObject& root, int variant,
                    const glm::vec3& size);

// A person under `root` (the feet at its origin, facing +z): head, hair,
// torso, arms and legs. `seed` picks the build and the clothes.
void build_figure_look(engine::Scene& scene, engine::GameObject& root, bool female, unsigned seed);

// A soft round shadow on the ground under an object, `size` across.
engine::GameObject& blob_shadow(engine::Scene& scene, engine::GameObject& parent, glm::vec2 size,
                                float y = 0.04f);

// A small stable hash of a name, for choosing looks that stay put from run
// to run.
unsigned look_seed(const std::string& name);

}  // namespace scenes
