#include "game/scenes/traffic_setup.hpp"

namespace scenes {

engine::GameObject& build_traffic_spawner(engine::Scene& scene,
                                          const content::Content& /*content*/) {
  // The traffic package's spawner component joins this object once the
  // package is part of the build.
  return scene.create("TrafficSpawner");
}

}  // namespace scenes
