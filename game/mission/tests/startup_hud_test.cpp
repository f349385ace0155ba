// Scene start of the gameplay controller, the door and headlight buttons and
// the parking blackout.

#include <string>

#include "game/mission/tests/gameplay_fixture.hpp"

namespace gameplay_test {
namespace {

using StartUp = GameplayTest;

// mission_no counts from 0, so 4 picks the fifth level, whose start point lies at x = 10 * 4 = 40
// and is turned 90 degrees.
TEST_F(StartUp, CreatesTheBusAtTheLevelStartAndPointsEverythingAtIt) {
  GameManager::Instance().mission_no = 4;
  level_data[4].minutes = 7;
  level_data[4].seconds = 15;
  // Set away from 1 so that the check below proves start-up restores the normal scale.
  rt.set_time_scale(0.25);
  Start();

  EXPECT_DOUBLE_EQ(rt.time_scale(), 1.0);
  engine::GameObject* bus = BusObject();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->name(), "KivBus1(Clone)");
  EXPECT_EQ(bus->parent(), nullptr);
  EXPECT_NEAR(bus->position().x, 40.0f, 1e-3f);
  EXPECT_NEAR(bus->euler_angles().y, 90.0f, 1e-2f);
  EXPECT_EQ(gc->rigid.get(), bus->get_component<engine::Rigidbody>());
  EXPECT_EQ(gc->busController.get(), bus->get_component<BusController>());
  EXPECT_EQ(camera->target.get(), bus);
  EXPECT_EQ(map->player_transform.get(), bus);
  EXPECT_EQ(spawner->parent(), bus);
  EXPECT_NEAR(glm::length(spawner->position() - bus->position()), 0.0f, 1e-3f);

  EXPECT_TRUE(levels[4]->active_self());
  EXPECT_FALSE(levels[3]->active_self());
  EXPECT_EQ(gc->missionHandler.get(), handlers[4]);
  EXPECT_EQ(gc->minutes, 7);
  // Only one frame of 1/64 s has run, so no whole second has been taken off yet.
  EXPECT_EQ(clock->text, "07:15");
}

// The first level opens with the tutorial and no banner animation, later ones with the objective
// and one trigger. The banner counts from 1, so level 4 reads Level - 5.
TEST_F(StartUp, IntroAndBannerDependOnTheLevel) {
  struct Case {
    int level;
    bool tutorial;
    bool objective;
    const char* banner;
    int triggers;
  };
  for (const Case& c : {Case{0, true, false, "Level - 1", 0}, Case{4, false, true, "Level - 5", 1},
                        Case{14, false, true, "Level - 15", 1}}) {
    SCOPED_TRACE(c.level);
    GameManager::Instance().mission_no = c.level;
    // Each case reloads the scene, so the animator is a new one and its trigger count starts from
    // 0.
    StartUnderIntro();
    EXPECT_EQ(tutorial->active_self(), c.tutorial);
    EXPECT_EQ(objective->active_self(), c.objective);
    EXPECT_EQ(banner->text, c.banner);
    EXPECT_EQ(banner_anim->trigger_count("NextLevel"), c.triggers);
  }
}

// Off Android the configured mode is kept, even when it is Mobile.
TEST_F(StartUp, OnlyAndroidSwitchesToOnScreenControls) {
  using vehicle::ControlsMode;
  struct Case {
    engine::Platform platform;
    ControlsMode configured;
    ControlsMode expected;
  };
  for (const Case& c :
       {Case{engine::Platform::Android, ControlsMode::Desktop, ControlsMode::Mobile},
        Case{engine::Platform::Linux, ControlsMode::Desktop, ControlsMode::Desktop},
        Case{engine::Platform::Linux, ControlsMode::Mobile, ControlsMode::Mobile}}) {
    rt.application().set_platform(c.platform);
    // The settings outlive a scene load, so each case must write its own mode over the last
    // result.
    vehicle::ControlsSettings::instance().mode = c.configured;
    Start();
    EXPECT_EQ(vehicle::ControlsSettings::instance().mode, c.expected);
  }
}

// A level index past the scene's levels (the next level after the last one,
// then "Restart"), or a level the scene cannot run, goes back to the menu
// instead of reading past the arrays or running a level without a route.
TEST_F(StartUp, WithoutALevelToRunItReturnsToTheMenu) {
  struct Case {
    const char* what;
    int mission_no;
    // -1 means that no level object is left out.
    int missing_level;
    bool no_start;
    const char* bus;
  };
  const Case cases[] = {
      {"past the last level", 15, -1, false, "KivBus1"},
      {"negative level", -1, -1, false, "KivBus1"},
      {"no level object", 3, 3, false, "KivBus1"},
      {"no start position", 2, -1, true, "KivBus1"},
      {"no bus template", 1, -1, false, "KivBus9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the missing level of an earlier case.
    level_data = std::vector<LevelData>(15);
    if (c.missing_level >= 0) level_data[c.missing_level].exists = false;
    GameManager::Instance().mission_no = c.mission_no;
    GameManager::Instance().bus_name = c.bus;
    Load();
    // Build() fills this list during Load(), and the controller needs it in the first frame, so
    // the cut has to fall between the two. Two entries leave indices 0 and 1, and mission 2 has
    // none.
    if (c.no_start) gc->busStartingPosition.resize(2);
    Step();
    EXPECT_EQ(BusObject(), nullptr);
    EXPECT_FALSE(failed_dialog->active_self()) << "no clock ran out";
    // The first frame only requests the menu; the scene changes in the next step.
    EXPECT_TRUE(rt.scene_load_pending());
    Step();
    EXPECT_EQ(rt.active_scene_name(), "NewMenu");
  }
}

using Hud = GameplayTest;

// The doors start open, so the first press closes them with clip10, the second opens them with
// clip11 and the third closes them again.
TEST_F(Hud, DoorButtonAlternatesOpenAndCloseWithTheirSounds) {
  GameManager::Instance().mission_no = 4;
  Start();
  const char* expected_clips[] = {"clip10", "clip11", "clip10"};
  for (int press = 0; press < 3; ++press) {
    SCOPED_TRACE(press);
    // Each press hides the button, so it is shown again to let the next pass check the hiding.
    door_button->set_active(true);
    gc->Buttons("OpenDoor");
    EXPECT_FALSE(door_button->active_self());
    EXPECT_EQ(hud_audio->clip.name, expected_clips[press]);
    EXPECT_EQ(hud_audio->play_count(), press + 1);
    EXPECT_EQ(gc->isDoorOpen, press % 2 == 1);
    Step();
  }
  EXPECT_EQ(how_to_play->count, 0) << "only level 0 drives the tutorial";
}

TEST_F(Hud, DoorPressesAdvanceTheTutorialOnTheFirstLevel) {
  Start();
  // Dismissing the intro may already have moved the count, so only the difference is checked.
  const int before = how_to_play->count;
  gc->Buttons("OpenDoor");
  gc->Buttons("OpenDoor");
  EXPECT_EQ(how_to_play->count, before + 2);
}

// With fewer clips than the two door sounds, the doors still work; they are
// only silent.
TEST_F(Hud, DoorsWorkWithoutTheirSoundClips) {
  // Leaves clip0 to clip9, and must be set before Start() because Build() fills the list.
  clip_count = 10;
  GameManager::Instance().mission_no = 2;
  Start();
  door_button->set_active(true);
  gc->Buttons("OpenDoor");
  EXPECT_FALSE(gc->isDoorOpen);
  EXPECT_FALSE(door_button->active_self());
  EXPECT_EQ(hud_audio->play_count(), 0);
  gc->Buttons("OpenDoor");
  EXPECT_TRUE(gc->isDoorOpen);
}

TEST_F(Hud, HeadlightsToggleAndOtherNamesDoNothing) {
  GameManager::Instance().mission_no = 1;
  Start();
  engine::GameObject* lights = gc->busController->headsLight.get();
  ASSERT_NE(lights, nullptr);
  gc->Buttons("HeadLights");
  EXPECT_TRUE(lights->active_self());
  EXPECT_TRUE(gc->isHeadLightOn);
  gc->Buttons("HeadLights");
  EXPECT_FALSE(lights->active_self());

  // Names must match exactly, including case. The door state and play count below show that
  // neither these names nor the headlights touched the door or played a sound.
  for (const char* name : {"", "openDoor", "Headlights", "Pause"}) gc->Buttons(name);
  EXPECT_TRUE(gc->isDoorOpen);
  EXPECT_FALSE(gc->isHeadLightOn);
  EXPECT_EQ(hud_audio->play_count(), 0);
}

TEST_F(Hud, BlackoutLastsTwoSeconds) {
  GameManager::Instance().mission_no = 1;
  Start();
  gc->SetScreenBlack();
  EXPECT_TRUE(black->active_self());
  // The two checks fall on either side of two seconds: after whole-frame rounding they come at
  // about 1.906 s and 2.109 s.
  RunFor(1.9);
  EXPECT_TRUE(black->active_self());
  RunFor(0.2);
  EXPECT_FALSE(black->active_self());
}

}  // namespace
}  // namespace gameplay_test
