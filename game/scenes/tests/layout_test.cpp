// Where the screens put things: what a player must be able to see and tap
// is not hidden under something else, and labels stay inside their panels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/dialogs/mission_complete_dialog.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/templates.hpp"
#include "game/scenes/tests/test_session.hpp"

namespace {

using engine::GameObject;
using engine::Rect;

bool overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x && inner.max.x <= outer.max.x && inner.min.y >= outer.min.y &&
         inner.max.y <= outer.max.y;
}

class Layout : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    session = scenes::Session::open(scenes_test::test_options(), &error);
    ASSERT_TRUE(session) << error;
  }
  void load(const char* name) { session->runtime().load_scene_now(name); }
  // The rect the player sees, whether or not the object is shown right now.
  Rect rect_of(const std::string& name) {
    GameObject* o = session->runtime().scene()->find(name, true);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {};
    auto* r = o->get_component<engine::RectTransform>();
    EXPECT_NE(r, nullptr) << name;
    return r ? r->screen_rect() : Rect{};
  }
  std::unique_ptr<scenes::Session> session;
};

TEST_F(Layout, TutorialHintsLeaveTheHudUncovered) {
  load(scenes::kGameplayScene);
  const char* hints[] = {"IntroLabel", "TapOnDoorLabel", "TapOnDoorAgainLabel", "FollowTheMapLabel",
                         "CoachHint"};
  const char* hud[] = {"ClockPanel", "FuelBarFrame", "HealthBarFrame", "CoinsPanel",
                       "HeadLights", "Pause",        "OpenDoor",       "Minimap",
                       "MapButton",  "RoutePanel",   "Speedometer",    "BoardingPanel"};
  for (const char* h : hints) {
    const Rect hint = rect_of(h);
    EXPECT_GT(hint.size().x, 0.0f) << h;
    for (const char* item : hud)
      EXPECT_FALSE(overlap(hint, rect_of(item))) << h << " over " << item;
  }
}

// Parked at a stop the view is the stop's own camera, looking across the bus
// at the shelter: the hints there (open the doors, wait, close them) must
// leave both in sight, for every stop's camera and every bus in its bay.
// The bus is taken as its box up to the tutorial's arrow over the roof; the
// shelter as its roof's box.
TEST_F(Layout, TutorialHintsLeaveTheParkedBusAndTheShelterInSight) {
  load(scenes::kGameplayScene);
  const float fov = glm::radians(60.0f);  // the driving camera's, also used at stops
  const glm::vec2 screen{1280.0f, 720.0f};
  // A world box's picture, in canvas pixels (y up), as the renderer draws it
  // (+x of a view along +z is to the right).
  auto picture = [&](const content::Pose& eye, const glm::mat3& basis, glm::vec3 centre,
                     glm::vec3 half) {
    const glm::quat look = glm::angleAxis(glm::radians(eye.yaw), glm::vec3(0, 1, 0)) *
                           glm::angleAxis(glm::radians(eye.pitch), glm::vec3(1, 0, 0));
    const glm::vec3 f = look * glm::vec3(0, 0, 1), up = look * glm::vec3(0, 1, 0);
    const glm::vec3 right = glm::cross(up, f);
    Rect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner =
          centre + basis * (half * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
      const glm::vec3 d = corner - eye.position;
      const float z = std::max(glm::dot(d, f), 0.1f);
      const glm::vec2 ndc{glm::dot(d, right) / z / (std::tan(fov * 0.5f) * screen.x / screen.y),
                          glm::dot(d, up) / z / std::tan(fov * 0.5f)};
      const glm::vec2 px = (ndc * 0.5f + 0.5f) * screen;
      r.min = glm::min(r.min, px);
      r.max = glm::max(r.max, px);
    }
    r.min = glm::max(r.min, glm::vec2(0.0f));
    r.max = glm::min(r.max, screen);
    return r;
  };
  auto yawed = [](float degrees) {
    return glm::mat3_cast(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
  };
  const char* hints[] = {"TapOnDoorLabel", "TapOnDoorAgainLabel", "CoachHint"};
  const auto& buses = session->content().buses;
  for (const auto& stop : session->content().stops) {
    const glm::vec3 s = stop.shelter_size;
    const Rect shelter =
        picture(stop.camera, glm::mat3(1.0f), stop.shelter_center + glm::vec3(0, s.y * 0.5f, 0),
                glm::vec3(s.x + 0.3f, s.y + 0.2f, s.z + 0.3f) * 0.5f);
    EXPECT_GT(shelter.size().x, 20.0f) << stop.name << ": the camera sees the shelter";
    for (std::size_t k = 0; k < buses.size() && k < stop.bays.size(); ++k) {
      const content::Pose& bay = stop.bays[k];
      const glm::vec3 size = buses[k].size;
      const float top = std::max(size.y, buses[k].guide_arrow_height + 0.5f);
      const Rect bus =
          picture(stop.camera, yawed(bay.yaw), bay.position + glm::vec3(0, top * 0.5f, 0),
                  glm::vec3(size.x, top, size.z) * 0.5f);
      EXPECT_GT(bus.size().x, 100.0f) << stop.name << ": the camera sees the bus";
      for (const char* h : hints) {
        const Rect hint = rect_of(h);
        EXPECT_FALSE(overlap(hint, bus)) << h << " over " << buses[k].name << " at " << stop.name;
        EXPECT_FALSE(overlap(hint, shelter)) << h << " over the shelter at " << stop.name;
      }
    }
  }
}

// Unchosen options all show the same ring, so each one needs its caption,
// under its tile, inside the panel and clear of the OK button.
TEST_F(Layout, ControlsOptionsAreCaptioned) {
  struct Case {
    const char* scene;
    const char* panel;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {scenes::kMenuScene, "ControlsSelectorPanel", {"Buttons", "Steer", "Tilt"}},
      {scenes::kGameplayScene, "SettingsDialogPanel", {"Buttons", "Steering", "Accelerometer"}},
  };
  for (const auto& c : cases) {
    load(c.scene);
    GameObject* panel = session->runtime().scene()->find(c.panel, true);
    ASSERT_NE(panel, nullptr) << c.panel;
    const Rect panel_rect = panel->get_component<engine::RectTransform>()->screen_rect();
    GameObject* ok = panel->find_descendant("OK");
    ASSERT_NE(ok, nullptr) << c.panel;
    const Rect ok_rect = ok->get_component<engine::RectTransform>()->screen_rect();
    std::vector<std::string> seen;
    for (const auto& option : c.options) {
      GameObject* tile = panel->find_descendant(option);
      GameObject* caption = panel->find_descendant(option + "Caption");
      ASSERT_NE(tile, nullptr) << c.panel << " / " << option;
      ASSERT_NE(caption, nullptr) << c.panel << " / " << option;
      auto* text = caption->get_component<engine::Text>();
      ASSERT_NE(text, nullptr) << option;
      EXPECT_FALSE(text->text.empty()) << option;
      for (const auto& other : seen) EXPECT_NE(text->text, other) << c.panel;
      seen.push_back(text->text);
      const Rect cap = caption->get_component<engine::RectTransform>()->screen_rect();
      const Rect t = tile->get_component<engine::RectTransform>()->screen_rect();
      EXPECT_TRUE(inside(cap, panel_rect)) << option;
      EXPECT_FALSE(overlap(cap, t)) << option << " caption over its tile";
      EXPECT_FALSE(overlap(cap, ok_rect)) << option << " caption over OK";
    }
  }
}

TEST_F(Layout, GarageAndLevelLabelsStayInPlace) {
  load(scenes::kMenuScene);
  // Each bus's stat captions inside its stats panel.
  for (const auto& bus : session->content().buses)
    for (const char* bar : {"SpeedBar", "HandlingBar", "BrakesBar"}) {
      const Rect panel = rect_of(bus.name);
      EXPECT_TRUE(inside(rect_of(bus.name + bar + "Caption"), panel)) << bus.name << bar;
      EXPECT_TRUE(inside(rect_of(bus.name + bar + "Frame"), panel)) << bus.name << bar;
    }
  // A locked level's padlock sits beside its number, not over it; the
  // tile's number, title, clock, fare and best stars each in the tile and
  // apart.
  const Rect notice = rect_of("LevelLockNotice");
  for (int i = 1; i <= static_cast<int>(session->content().levels.size()); ++i) {
    const std::string n = std::to_string(i);
    const Rect button = rect_of("Level" + n);
    if (i > 1) {
      const Rect lock = rect_of("Level" + n + "LockIcon");
      EXPECT_TRUE(inside(lock, button)) << n;
      EXPECT_FALSE(lock.contains(button.center())) << n;
      EXPECT_FALSE(overlap(lock, rect_of("Level" + n + "Stars"))) << n;
    }
    const char* parts[] = {"Number", "Title", "Clock", "CoinIcon", "Fare", "Stars"};
    for (std::size_t a = 0; a < std::size(parts); ++a) {
      const Rect ra = rect_of("Level" + n + parts[a]);
      EXPECT_TRUE(inside(ra, button)) << n << parts[a];
      for (std::size_t b = a + 1; b < std::size(parts); ++b)
        EXPECT_FALSE(overlap(ra, rect_of("Level" + n + parts[b]))) << n << parts[a] << parts[b];
    }
    EXPECT_FALSE(overlap(notice, button)) << n;
  }
  for (const char* b : {"LoadGameButton", "LevelBackButton", "LevelsTitle"})
    EXPECT_FALSE(overlap(notice, rect_of(b))) << b;
}

// The stop's own object is put away while the bus is served there, so the
// shelter the riders wait at belongs to the level: it stands at every stop of
// the route, and the stop object keeps only the bay marking.
TEST_F(Layout, StopSheltersStayInTheStreet) {
  load(scenes::kGameplayScene);
  engine::Runtime& rt = session->runtime();
  const auto& levels = session->content().levels;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    GameObject* level = rt.scene()->find("Level" + std::to_string(l + 1), true);
    ASSERT_NE(level, nullptr);
    for (std::size_t k = 0; k < levels[l].stops.size(); ++k) {
      const auto& stop = levels[l].stops[k];
      GameObject* furniture = level->find_descendant("StopFurniture" + std::to_string(k + 1));
      ASSERT_NE(furniture, nullptr) << "level " << l + 1 << " stop " << k + 1;
      EXPECT_EQ(furniture->parent(), level);
      EXPECT_LT(glm::distance(furniture->position(), stop.placeholder.position), 0.01f);
      EXPECT_NE(furniture->find_descendant("Shelter"), nullptr);
      EXPECT_NE(furniture->find_descendant("SignPlate"), nullptr);
      // The placeholder's children are its standing spots, nothing else.
      GameObject* holder = level->find_descendant("StopPlace" + std::to_string(k + 1));
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->child_count(), stop.spots.size());
    }
  }
  for (const auto& t : session->content().stops) {
    GameObject& stop = rt.instantiate(*rt.find_template(scenes::stop_template_path(t.name)),
                                      glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(stop.find_descendant("Shelter"), nullptr) << t.name;
    EXPECT_NE(stop.find_descendant("BayMarking"), nullptr) << t.name;
  }
}

// A dialog opened from another one comes up on top of it and takes the taps.
TEST_F(Layout, DialogsOpenedFromDialogsComeOnTop) {
  struct Case {
    const char* under;
    const char* opener;  // a button of `under`
    const char* over;
    const char* target;  // a button of `over` the player then taps
  };
  const Case cases[] = {
      {"PauseDialog", "Controls", "SettingsDialog", "Steering"},
      {"FuelDialog", "FreeCash", "RewardedAdDialog", "WatchVideo"},
  };
  for (const auto& c : cases) {
    load(scenes::kGameplayScene);
    engine::Scene& scene = *session->runtime().scene();
    GameObject* under = scene.find(c.under, true);
    GameObject* over = scene.find(c.over, true);
    ASSERT_NE(under, nullptr) << c.under;
    ASSERT_NE(over, nullptr) << c.over;
    under->set_active(true);
    auto& events = scene.service<engine::EventSystem>();
    ASSERT_TRUE(events.tap(c.opener)) << c.opener;
    session->runtime().step(1.0 / 60.0);
    ASSERT_TRUE(over->active_in_hierarchy()) << c.over;
    GameObject* target = over->find_descendant(c.target);
    ASSERT_NE(target, nullptr) << c.target;
    const glm::vec2 centre = target->get_component<engine::RectTransform>()->screen_rect().center();
    EXPECT_EQ(events.hit_test(centre), target->get_component<engine::Button>())
        << c.over << " is under " << c.under;
  }
}

// The "new bus" notice inside the mission complete dialog: wired, so that it
// can show, and laid out with its text clear of its buttons.
TEST_F(Layout, NewBusNoticeIsWiredAndClear) {
  load(scenes::kGameplayScene);
  GameObject* done = session->runtime().scene()->find("MissionCompleteDialog", true);
  ASSERT_NE(done, nullptr);
  auto* dialog = done->get_component<MissionCompleteDialog>();
  ASSERT_NE(dialog, nullptr);
  GameObject* notice = done->find_descendant("NewBusNotification");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(dialog->newBusUnlockNotification.get(), notice);
  const Rect panel = rect_of("NewBusNotification");
  const Rect text = rect_of("NewBusText");
  EXPECT_TRUE(inside(text, panel));
  for (const char* b : {"UnLockBus", "Close"}) {
    GameObject* button = notice->find_descendant(b);
    ASSERT_NE(button, nullptr) << b;
    const Rect r = button->get_component<engine::RectTransform>()->screen_rect();
    EXPECT_TRUE(inside(r, panel)) << b;
    EXPECT_FALSE(overlap(r, text)) << b;
  }
}

// Every dialog's own widgets lie inside its panel and none covers another,
// so nothing is cut off or tapped by mistake. (Notices that open over a
// dialog's content, inactive until then, are left out.)
TEST_F(Layout, DialogWidgetsStayInsideTheirPanelsApart) {
  struct Case {
    const char* scene;
    std::vector<std::string> panels;
  };
  const Case cases[] = {
      {scenes::kGameplayScene,
       {"ObjectiveDialogPanel", "MissionCompleteDialogPanel", "MissionFailedDialogPanel",
        "FuelDialogPanel", "RewardedAdDialogPanel", "RefillTankDialogPanel", "RepairBusDialogPanel",
        "SettingsDialogPanel", "PauseDialogPanel", "TutorialCompleteDialogPanel",
        "NewBusNotification"}},
      {scenes::kMenuScene,
       {"RewardedAdDialogPanel", "InsufficientCashDialogPanel", "ControlsSelectorPanel",
        "ExitDialog"}},
  };
  for (const auto& c : cases) {
    load(c.scene);
    for (const auto& name : c.panels) {
      GameObject* panel = session->runtime().scene()->find(name, true);
      ASSERT_NE(panel, nullptr) << name;
      const Rect outer = panel->get_component<engine::RectTransform>()->screen_rect();
      std::vector<std::pair<std::string, Rect>> parts;
      for (GameObject* child : panel->children()) {
        if (!child->active_self() || child->name() == "Highlighter") continue;
        auto* r = child->get_component<engine::RectTransform>();
        if (!r) continue;
        const Rect rect = r->screen_rect();
        EXPECT_TRUE(inside(rect, outer)) << name << " / " << child->name();
        for (const auto& [other, other_rect] : parts)
          EXPECT_FALSE(overlap(rect, other_rect))
              << name << ": " << child->name() << " over " << other;
        parts.emplace_back(child->name(), rect);
      }
    }
  }
}

}  // namespace
