#pragma once
// A small gameplay scene built in code for the dialog components: a canvas,
// an inactive gameplay controller with level objects, and the runtime on an
// in-memory store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"

namespace dialog_test {

// The game state is process-wide; every test starts from its initial values.
inline void ResetGameState() {
  GameManager::ResetToInitialValues();
}

class DialogTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.01;

  DialogTest() {
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    rt.application().set_network_override(engine::NetworkOverride::Offline);
    ResetGameState();
    rt.register_scene("GamePlay", [this](engine::Scene& s) { Build(s); });
    rt.register_scene("NewMenu", [](engine::Scene&) {});
    rt.load_scene_now("GamePlay");
  }
  ~DialogTest() override { ResetGameState(); }

  void Build(engine::Scene& s) {
    canvas = &s.create("Canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectTransform>().stretch();
    // Inactive, so its own start-up (bus, route, camera) stays out of these tests.
    controller_object = &s.create("GameController");
    controller_object->set_active(false);
    controller = &controller_object->add_component<GameController>();
    adspanel = &s.create("AdsPanel");
    adspanel->set_active(false);
    controller->adspanel = adspanel;
    levels.clear();
    for (int i = 0; i < level_count; ++i) {
      engine::GameObject& level = s.create("Level" + std::to_string(i + 1));
      level.set_active(false);
      levels.push_back(&level);
      controller->levels.push_back(level.ref());
    }
  }

  engine::GameObject& Ui(const std::string& name, engine::GameObject* parent = nullptr,
                         bool active = true) {
    engine::GameObject& o = rt.scene()->create(name, parent ? parent : canvas);
    o.add_component<engine::RectTransform>();
    o.set_active(active);
    return o;
  }

  void RunFor(double seconds) {
    const double until = rt.time() + seconds;
    while (rt.time() < until - 1e-9) rt.step(kFrame);
  }

  engine::Runtime rt;
  int level_count = 15;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* controller_object = nullptr;
  GameController* controller = nullptr;
  engine::GameObject* adspanel = nullptr;
  std::vector<engine::GameObject*> levels;
};

}  // namespace dialog_test
