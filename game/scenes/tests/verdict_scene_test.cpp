// The verdict as the player sees it: stars and a line on the mission
// complete dialog, kept as the level's best and shown on its tile.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/tests/test_session.hpp"
#include "game/state/game_manager.hpp"
#include "game/verdict/ride_watcher.hpp"
#include "game/verdict/star_row.hpp"

namespace {

using engine::GameObject;

class VerdictScene : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    session = scenes::Session::open(scenes_test::test_options(), &error);
    ASSERT_TRUE(session) << error;
  }
  engine::Runtime& rt() { return session->runtime(); }
  GameObject* find(const std::string& name) { return rt().scene()->find(name, true); }
  // How many of a row's stars are lit.
  int lit(GameObject& within, const std::string& prefix) {
    int n = 0;
    for (int k = 1; k <= 3; ++k) {
      GameObject* star = within.find_descendant(prefix + "Star" + std::to_string(k));
      EXPECT_NE(star, nullptr) << prefix << k;
      if (star && star->get_component<engine::Image>()->color == verdict::kStarLit) ++n;
    }
    return n;
  }
  std::unique_ptr<scenes::Session> session;
};

TEST_F(VerdictScene, TheCompleteDialogShowsTheStarsAndTheLineAndKeepsTheBest) {
  struct Case {
    int collisions;
    int stars, best;
  };
  // A later, worse drive leaves the best as it was.
  for (const Case c : {Case{1, 2, 2}, Case{0, 3, 3}, Case{2, 1, 3}}) {
    SCOPED_TRACE(c.collisions);
    GameManager::Instance().mission_no = 4;
    rt().load_scene_now(scenes::kGameplayScene);
    rt().step(1.0 / 60.0);
    auto* watcher = find("RideWatcher")->get_component<verdict::RideWatcher>();
    for (int k = 0; k < c.collisions; ++k) watcher->Struck(6.0f);
    GameObject* dialog = find("MissionCompleteDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->set_active(true);
    EXPECT_EQ(lit(*dialog, "Verdict"), c.stars);
    const std::string line =
        dialog->find_descendant("VerdictLine")->get_component<engine::Text>()->text;
    EXPECT_NE(line.find(c.collisions == 0 ? "smooth" : "collision"), std::string::npos) << line;
    EXPECT_EQ(rt().prefs().get_int("BestStars4"), c.best);
  }
  // The level screen shows the best on the level's tile, and nothing on others.
  rt().load_scene_now(scenes::kMenuScene);
  for (GameObject* o = find("Level5"); o; o = o->parent()) o->set_active(true);  // the screen up
  EXPECT_EQ(lit(*find("Level5"), "Level5"), 3);
  EXPECT_EQ(lit(*find("Level4"), "Level4"), 0);
}

}  // namespace
