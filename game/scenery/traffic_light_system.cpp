/*
 * Runs the cycle as a chain: each run waits, calls Step and starts its successor, until one finds
 * no sets.
 */
#include "game/scenery/traffic_light_system.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"

void TrafficLightSystem::Start() {
  start_sequence("Lights", Lights(kLongWait));
}

engine::Sequence TrafficLightSystem::Lights(int waitTime) {
  co_await engine::wait_seconds(static_cast<float>(waitTime));
  const int sets = std::min(static_cast<int>(trafficLights.size()), kSets);
  if (sets == 0) {
    engine::warn_once("TrafficLightSystem.empty", "TrafficLightSystem: no light sets to cycle");
    co_return;
  }
  Step();
  // Step has already advanced count, so this wait belongs to the set now lit: set 1 gets 2 s, set
  // 2 gets 10 s.
  start_sequence("Lights", Lights(count % 2 == 1 ? kShortWait : kLongWait));
}

void TrafficLightSystem::Step() {
  const int sets = std::min(static_cast<int>(trafficLights.size()), kSets);
  count = count >= sets - 1 ? 0 : count + 1;
  const int before = count == 0 ? sets - 1 : count - 1;
  if (auto& off = trafficLights[before]) off->set_active(false);
  if (auto& on = trafficLights[count]) on->set_active(true);
}
