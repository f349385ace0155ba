// What the assembled scenes and templates hold: the objects, widgets and
// references the game's components expect to find.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/bus/signal_lamps.hpp"
#include "game/content/road_graph.hpp"
#include "game/dialogs/controller_selection.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/menu/main_menu.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/scenery/door_motion.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/templates.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_settings.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/traffic/road_graph.hpp"
#include "packages/traffic/traffic_spawner.hpp"
#include "packages/vehicle/camera_views.hpp"
#include "packages/vehicle/vehicle_controller.hpp"
#include "packages/vehicle/wipers.hpp"

#include <tuple>

#include "game/scenes/tests/test_session.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

using engine::GameObject;

// Each test gets a new fixture and so a new session. SetUp opens it, load switches the scene,
// frames moves time on, and find, tap, press and shown work on the current scene by object name.
// Objects belong to the scene they were found in, so a test that loads again, or restarts a level,
// has to look up its components again.
class Scenes : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use session without
  // checking it for null.
  void SetUp() override {
    std::string error;
    session = scenes::Session::open(scenes_test::test_options(), &error);
    ASSERT_TRUE(session) << error;
  }
  engine::Runtime& rt() { return session->runtime(); }
  const content::Content& content() { return session->content(); }
  engine::Scene& load(const char* name) { return rt().load_scene_now(name); }
  // Steps the runtime at a fixed sixtieth of a second: 60 frames are one second for the player,
  // 150 are two and a half. Game time can be slower than that, since a pause lowers time_scale
  // while the frames go on.
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt().step(1.0 / 60.0);
  }
  // The true lets the search reach inactive objects too. The tests depend on this to get hold of a
  // dialog while it is still hidden and then check that it opens.
  GameObject* find(const std::string& name) { return rt().scene()->find(name, true); }
  // Clicks a button by name, with no screen position, so unlike press it does not show that a
  // finger could reach the button. The effect can be there as soon as it returns: the tutorial
  // test checks the closed dialog with no frame between.
  bool tap(const std::string& button) {
    return rt().scene()->service<engine::EventSystem>().tap(button);
  }
  // A new session whose advertising services give this answer to every ask.
  void reopen(scenes::AdsMode ads) {
    // Ends the old session before the new one opens. Without this line both would be alive during
    // open, because the assignment below destroys the old one only after open has returned.
    // Preferences and the mission number are set after reopen, so that they land in the session
    // the test goes on to use.
    session.reset();
    scenes::SessionOptions o = scenes_test::test_options();
    o.ads = ads;
    std::string error;
    session = scenes::Session::open(o, &error);
    ASSERT_TRUE(session) << error;
  }
  // A finger on the centre of `dialog`'s button: false when something drawn
  // above it takes the touch instead. The click lands in the next frame.
  bool press(const std::string& dialog, const std::string& button) {
    // The button is searched for below its dialog, because names such as Restart are used in
    // several dialogs of one scene.
    GameObject* d = find(dialog);
    GameObject* b = d ? d->find_descendant(button) : nullptr;
    // A missing button is reported as a failure of its own. A covered one only returns false, so
    // the caller's EXPECT_TRUE tells the two cases apart in the test output.
    if (!b || !b->get_component<engine::Button>()) {
      ADD_FAILURE() << dialog << " has no button " << button;
      return false;
    }
    // The centre is worked out at the time of the press from the button's current screen
    // rectangle, so the touch follows the layout and no coordinates are written into the tests.
    const glm::vec2 at = b->get_component<engine::RectTransform>()->screen_rect().center();
    if (rt().scene()->service<engine::EventSystem>().hit_test(at) !=
        b->get_component<engine::Button>())
      return false;
    // Down and Up are queued at the same point before one frame runs, so that single frame sees
    // the whole click.
    rt().input().push_pointer({engine::PointerEvent::Kind::Down, at, 0});
    rt().input().push_pointer({engine::PointerEvent::Kind::Up, at, 0});
    frames(1);
    return true;
  }
  // True only if the object and all its parents are active. A name that is not in the scene also
  // gives false, so an EXPECT_FALSE on this cannot tell a hidden object from a misspelt one.
  bool shown(const std::string& name) {
    GameObject* o = find(name);
    return o && o->active_in_hierarchy();
  }
  std::unique_ptr<scenes::Session> session;
};

// No video can be had (offline, or the advert fails): a dry tank must still
// leave the player a way on, through what a finger can reach.
TEST_F(Scenes, ADryTankWithoutAVideoLeavesAWayOut) {
  reopen(scenes::AdsMode::NotReady);
  // Coins for the purchase at the pump later in this test.
  rt().prefs().set_int("UserEarning", 1000);
  // mission_no is an index from zero, so 2 is the third level. It is set before the load, so the
  // scene starts on that level, and it avoids level 0, which opens with the tutorial instead of
  // the objective dialog.
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  // The drive is held until the objective is confirmed, so the tests that need a running level
  // close this dialog first.
  rt().input().tap("ObjectiveOk");
  frames(2);
  auto* gc = rt().scene()->find_component<GameController>();
  ASSERT_NE(gc, nullptr);
  gc->fuel = 0.0f;  // the last drop burnt
  frames(2);
  ASSERT_TRUE(shown("RefillTankDialog"));
  EXPECT_TRUE(press("RefillTankDialog", "WatchAdToRefill"));
  // Leaves a few frames in which the failed request could still close the dialog or fill the tank.
  // The offer has to survive them.
  frames(5);
  EXPECT_TRUE(shown("RefillTankDialog")) << "no video came";

  // The back key pauses a halted drive.
  rt().input().press_back();
  // The refill offer is still open here, so the pause dialog must both open over it and have a
  // Resume button that a touch can reach.
  frames(1);
  EXPECT_TRUE(shown("PauseDialog"));
  EXPECT_TRUE(press("PauseDialog", "Resume"));
  EXPECT_FALSE(shown("PauseDialog"));

  // At a pump, the station's dialog comes up above the offer and sells fuel.
  gc->fuelDialog->set_active(true);
  frames(1);
  for (const char* b : {"Fill", "Cancel", "FreeCash", "Plus"}) {
    const glm::vec2 at = find("FuelDialog")
                             ->find_descendant(b)
                             ->get_component<engine::RectTransform>()
                             ->screen_rect()
                             .center();
    // Compares the button hit with the button meant, for each of the four in turn. Checking before
    // any press means a covered button is named in the output, not just seen as a later step that
    // failed.
    EXPECT_EQ(rt().scene()->service<engine::EventSystem>().hit_test(at),
              find("FuelDialog")->find_descendant(b)->get_component<engine::Button>())
        << b << " is covered";
  }
  EXPECT_TRUE(press("FuelDialog", "Plus"));
  EXPECT_TRUE(press("FuelDialog", "Fill"));
  frames(2);
  // One Plus and one Fill take the tank from 0 to 5. The comparison is all but exact, so it also
  // holds that the standing bus burns nothing in the two frames before it.
  EXPECT_FLOAT_EQ(gc->fuel, 5.0f);
  EXPECT_FALSE(shown("FuelDialog"));
  EXPECT_FALSE(shown("RefillTankDialog")) << "the tank is no longer dry";
  EXPECT_FALSE(gc->isMissionFailed);

  // Dry again, and this time the player gives the level up.
  gc->fuel = 0.0f;
  frames(2);
  ASSERT_TRUE(shown("RefillTankDialog"));
  EXPECT_TRUE(press("RefillTankDialog", "GiveUp"));
  frames(1);
  EXPECT_FALSE(shown("RefillTankDialog"));
  ASSERT_TRUE(shown("MissionFailedDialog"));
  EXPECT_EQ(find("FailedReason")->get_component<engine::Text>()->text, "Out of fuel");
  EXPECT_TRUE(press("MissionFailedDialog", "Restart"));
  frames(2);
  // Restart loads the scene again and the old controller went with the old scene, so the pointer
  // is fetched anew before fuel is read. A full tank is 100.
  gc = rt().scene()->find_component<GameController>();
  ASSERT_NE(gc, nullptr);
  EXPECT_FLOAT_EQ(gc->fuel, 100.0f) << "the level starts again";
}

// Driving into the harbour loses the level: the failed dialog says why, the
// clock stands still, and the underwater tint lies under the dialogs (a
// player must read them), above the HUD.
TEST_F(Scenes, IntoTheWaterTheLevelIsLostAndTheDialogReadsClear) {
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  rt().input().tap("ObjectiveOk");
  frames(2);
  GameController* gc = rt().scene()->find_component<GameController>();
  ASSERT_TRUE(gc && gc->bus);
  const auto& water = content().city.water.front();
  // The water's area is a flat rectangle whose second axis is the world's z. That is why mid.y
  // goes into the third coordinate below, and the height comes from water.surface.
  const glm::vec2 mid = (water.area.min + water.area.max) * 0.5f;
  // Starts the bus two units above the surface so that it falls in and enters the water by its own
  // motion, as a bus driven off the quay would.
  gc->bus->set_position({mid.x, water.surface + 2.0f, mid.y});
  // Waits for the dialog for at most 600 frames, ten seconds, and stops at the first frame that
  // shows it. A loss that never comes ends in the assertion below, not in an endless loop.
  for (int i = 0; i < 600 && !shown("MissionFailedDialog"); ++i) frames(1);
  ASSERT_TRUE(shown("MissionFailedDialog"));
  EXPECT_TRUE(gc->isMissionFailed);
  EXPECT_EQ(find("FailedReason")->get_component<engine::Text>()->text, "Into the water");
  const std::string clock = gc->mission_time_text->text;
  // Two and a half seconds. The clock shows whole seconds, so the wait has to be longer than one
  // second for a clock that still runs to show another text.
  frames(150);
  EXPECT_EQ(gc->mission_time_text->text, clock) << "the clock stands still";

  // Finds the layer an object is drawn in: it climbs from the object itself through its parents
  // and takes the sort order of the first canvas it meets. Something on no canvas adds a failure,
  // and the 0 returned then is only there to let the test go on.
  auto order = [&](const std::string& name) {
    for (GameObject* o = find(name); o; o = o->parent())
      if (auto* c = o->get_component<engine::Canvas>()) return c->sort_order;
    ADD_FAILURE() << name << " is on no canvas";
    return 0;
  };
  // A higher sort order is drawn later and so on top. The order wanted is HUD, then tint, then
  // dialog, and the two comparisons pin the tint from both sides.
  EXPECT_LT(order("UnderWaterLook"), order("MissionFailedDialog"));
  EXPECT_GT(order("UnderWaterLook"), order("MissionTime")) << "the HUD is under water too";
  EXPECT_TRUE(press("MissionFailedDialog", "Restart"));
}

TEST_F(Scenes, TheSavedSteeringChoiceAppliesWhenTheGameStarts) {
  auto& controls = vehicle::ControlsSettings::instance();
  // The saved number picks the steering: 0 is the buttons, 1 the wheel, 2 tilt. The 9 stands for a
  // value no choice has, and it must fall back to the buttons with both flags false.
  for (const auto& [saved, wheel, tilt] :
       {std::tuple{0, false, false}, std::tuple{1, true, false}, std::tuple{2, false, true},
        std::tuple{9, false, false}}) {
    SCOPED_TRACE(saved);
    // Puts the shared settings back to their defaults before each case. Otherwise the 9 would
    // follow the tilt case, and a flag left over from there could not be told from one that start
    // had set.
    controls.reset();
    rt().prefs().set_int("ControllerType", saved);
    session->start();
    EXPECT_EQ(controls.steering_wheel, wheel);
    EXPECT_EQ(controls.tilt, tilt);
  }
  // The settings are a single instance shared by the whole process, so they are put back for the
  // tests that run after this one.
  controls.reset();
}

TEST_F(Scenes, NightLevelsAreDarkAndTheLookFollowsTheLevel) {
  // The level count serves as the mark for none found. The loop keeps the last night level it
  // meets, and if there is none the value stays at the count and the assertion stops the test
  // before it is used as an index.
  std::size_t night = content().levels.size();
  for (std::size_t i = 0; i < content().levels.size(); ++i)
    if (content().levels[i].night) night = i;
  ASSERT_LT(night, content().levels.size()) << "the content has a night level";
  GameManager::Instance().mission_no = static_cast<int>(night);
  load(scenes::kGameplayScene);
  frames(2);
  EXPECT_TRUE(rt().scene()->render_settings().night);
  GameManager::Instance().mission_no = 0;  // as the complete dialog's Next moves the level on
  // Only one frame and no new load: the look has to be brought in line with mission_no while the
  // scene runs, not just when it is built.
  frames(1);
  EXPECT_FALSE(rt().scene()->render_settings().night);
}

TEST_F(Scenes, RainyLevelsWetTheRoadAndTheBusAndTheLookFollowsTheLevel) {
  std::size_t rainy = content().levels.size();
  for (std::size_t i = 0; i < content().levels.size(); ++i)
    if (content().levels[i].rain > 0.0f) rainy = i;
  ASSERT_LT(rainy, content().levels.size()) << "the content has a rainy level";
  // The second half of this test switches to level 0 and expects a dry road, so that level must
  // have no rain for the test to mean anything.
  ASSERT_EQ(content().levels[0].rain, 0.0f) << "the tutorial is dry";
  GameManager::Instance().mission_no = static_cast<int>(rainy);
  load(scenes::kGameplayScene);
  frames(2);
  auto* gc = rt().scene()->find_component<GameController>();
  ASSERT_TRUE(gc && gc->bus.get());
  auto* drive = gc->bus->get_component<vehicle::VehicleController>();
  auto* wipers = gc->bus->get_component<vehicle::Wipers>();
  ASSERT_TRUE(drive && wipers);
  // The rain of the level reaches the scene unchanged, hence the exact comparison. Grip and wipers
  // are derived from it, so for these only the direction is checked: grip below 1, wipers above 0.
  EXPECT_EQ(rt().scene()->render_settings().rain, content().levels[rainy].rain);
  EXPECT_LT(drive->road_grip, 1.0f);
  EXPECT_GT(wipers->rain, 0.0f);
  GameManager::Instance().mission_no = 0;
  frames(1);
  // All three must return exactly to their dry values in one frame. A grip left slightly below 1
  // would make each later dry level slippery.
  EXPECT_EQ(rt().scene()->render_settings().rain, 0.0f);
  EXPECT_EQ(drive->road_grip, 1.0f);
  EXPECT_EQ(wipers->rain, 0.0f);
}

TEST_F(Scenes, BackKeyPausesTheDriveAndTheLightsButtonShowsItsState) {
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  tap("ObjectiveOk");
  frames(2);
  GameObject* pause = find("PauseDialog");
  ASSERT_NE(pause, nullptr);
  EXPECT_FALSE(pause->active_self());
  rt().input().press_back();
  frames(1);
  EXPECT_TRUE(pause->active_self());
  // A pause slows game time to a ten-thousandth and does not stop it: a minute of frames moves the
  // game on by 0.006 seconds. The dialogs still answer in this state, as the Resume tap shows.
  EXPECT_DOUBLE_EQ(rt().time_scale(), 0.0001);
  tap("Resume");
  frames(1);
  EXPECT_DOUBLE_EQ(rt().time_scale(), 1.0);

  // The key that paused resumes: back, or the pause key; a dialog opened
  // from the pause dialog is closed first.
  for (const bool with_back : {true, false}) {
    SCOPED_TRACE(with_back ? "back key" : "pause key");
    // Inside this loop the name hides the fixture's press. This one sends a key and runs the frame
    // that handles it.
    auto press = [&] {
      if (with_back)
        rt().input().press_back();
      else
        rt().input().press_key("pause");
      frames(1);
    };
    press();
    ASSERT_TRUE(pause->active_self());
    tap("Controls");
    frames(1);
    GameObject* controls = find("SettingsDialog");
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->active_in_hierarchy());
    press();
    EXPECT_FALSE(controls->active_in_hierarchy());
    EXPECT_TRUE(pause->active_self());
    press();
    EXPECT_FALSE(pause->active_self());
    EXPECT_DOUBLE_EQ(rt().time_scale(), 1.0);
  }

  auto* icon = find("HeadLightsIcon")->get_component<engine::Image>();
  // The colour before the first tap is the reference for off, so the test depends on no particular
  // colours. The second tap has to bring back exactly this one.
  const glm::vec4 off = icon->color;
  tap("HeadLights");
  frames(1);
  EXPECT_NE(icon->color, off) << "lights on";
  tap("HeadLights");
  frames(1);
  EXPECT_EQ(icon->color, off) << "lights off";
}

// Free coins at the fuel station when no video can be had: the rewarded
// dialog says so, and the coins stay as they were.
TEST_F(Scenes, FreeCoinsAtTheStationWithoutAVideoSayNoVideoIsAvailable) {
  reopen(scenes::AdsMode::NotReady);
  rt().prefs().set_int("UserEarning", 300);
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  rt().input().tap("ObjectiveOk");
  frames(2);
  auto* gc = rt().scene()->find_component<GameController>();
  ASSERT_NE(gc, nullptr);
  // The dialog is opened by hand here, in place of the wait at the pump.
  gc->fuelDialog->set_active(true);  // three seconds at the pump
  frames(1);
  EXPECT_TRUE(press("FuelDialog", "FreeCash"));
  ASSERT_TRUE(shown("RewardedAdDialog"));
  EXPECT_TRUE(press("RewardedAdDialog", "WatchVideo"));
  frames(1);
  EXPECT_TRUE(shown("AdNotAvailable"));
  // Both saved values are checked after the failed request: no reward is noted and the purse still
  // holds 300.
  EXPECT_EQ(rt().prefs().get_int("rewardvdo"), 0);
  EXPECT_EQ(rt().prefs().get_int("UserEarning"), 300);
  EXPECT_TRUE(press("RewardedAdDialog", "CloseRewarded"));
  EXPECT_FALSE(shown("RewardedAdDialog"));
  // The rewarded dialog was opened from the fuel dialog, and closing it must lead back there, not
  // out of the station.
  EXPECT_TRUE(shown("FuelDialog"));
}

// The parking cut's blackout lifts on a timer in game time, which a pause all
// but stops. However the pause is asked for during the cut, the cut ends
// first and the pause follows, above a screen that is no longer black.
TEST_F(Scenes, APauseDuringTheParkingBlackoutWaitsForTheCutToEnd) {
  for (const char* how : {"back key", "focus lost", "pause button"}) {
    SCOPED_TRACE(how);
    GameManager::Instance().mission_no = 2;
    load(scenes::kGameplayScene);
    frames(2);
    rt().input().tap("ObjectiveOk");
    frames(2);
    auto* gc = rt().scene()->find_component<GameController>();
    ASSERT_TRUE(gc && gc->bus);
    // The bus rolls into the first stop's bay and waits there.
    GameObject* stop = GameManager::Instance().bus_stops.at(0).get();
    ASSERT_NE(stop, nullptr);
    // Put down 0.3 above the bay so that the bus settles onto the ground instead of starting
    // inside it.
    gc->bus->set_position(stop->find_child("BusPos1")->position() + glm::vec3(0, 0.3f, 0));
    GameObject* black = find("BlackImage");
    // The cut begins only after the bus has stood in the bay for a while, so this waits up to 400
    // frames, nearly seven seconds, for the black image.
    for (int i = 0; i < 400 && !black->active_self(); ++i) frames(1);
    ASSERT_TRUE(black->active_self()) << "the cut began";

    // The three ways to ask for a pause enter the input differently: the back key has its own
    // call, while the other two arrive as taps on the targets FocusPause and Pause.
    if (std::string(how) == "back key")
      rt().input().press_back();
    else
      rt().input().tap(std::string(how) == "focus lost" ? "FocusPause" : "Pause");
    frames(1);
    // Two seconds of the player's time is all the cut takes.
    for (int i = 0; i < 150 && black->active_self(); ++i) frames(1);
    EXPECT_FALSE(black->active_self()) << "the screen stays black";
    frames(1);
    EXPECT_TRUE(shown("PauseDialog")) << "the pause came after the cut";
    EXPECT_DOUBLE_EQ(rt().time_scale(), 0.0001);
    EXPECT_TRUE(shown("OpenDoor")) << "the bus was parked under the cut";
    // Besides checking Resume, this brings time back to full speed before the next round loads the
    // scene again.
    rt().input().tap("Resume");
    frames(1);
    EXPECT_DOUBLE_EQ(rt().time_scale(), 1.0);
  }
}

// The full map shows the bus where it is and holds the drive while a player
// reads it; the back key closes it without opening the pause dialog.
TEST_F(Scenes, TheLargeMapFollowsTheBusAndPausesTheDrive) {
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  tap("ObjectiveOk");
  frames(2);
  auto* gc = rt().scene()->find_component<GameController>(true);
  ASSERT_TRUE(gc && gc->bus);
  GameObject* big = find("LargeMap");
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(tap("MapButton"));
  frames(1);
  EXPECT_TRUE(big->active_self());
  EXPECT_DOUBLE_EQ(rt().time_scale(), 0.0001);
  auto* map = big->get_component<minimap::MapCanvasController>();
  ASSERT_NE(map, nullptr);
  // The map must point at the very bus the controller drives. A reference to another object would
  // still draw an arrow, but in the wrong place.
  EXPECT_EQ(map->player_transform.get(), gc->bus.get()) << "the arrow is drawn at the bus";
  rt().input().press_back();
  frames(1);
  // One press has to be used up by the map. If it also reached the pause handling, the pause
  // dialog would open and the time scale would stay low, which the next two checks would show.
  EXPECT_FALSE(big->active_self());
  EXPECT_FALSE(find("PauseDialog")->active_self());
  EXPECT_DOUBLE_EQ(rt().time_scale(), 1.0);
  ASSERT_TRUE(tap("MapButton"));
  frames(1);
  ASSERT_TRUE(tap("CloseMap"));
  frames(1);
  EXPECT_FALSE(big->active_self());
  EXPECT_DOUBLE_EQ(rt().time_scale(), 1.0);
  // The map key taps the map button: once opens the map, again closes it.
  const engine::KeyAction* key = rt().key_bindings().find("Map");
  // The binding holds the name of a button and not an action of its own, so the key does whatever
  // that button does. Renaming MapButton means changing the binding as well.
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->target, "MapButton");
  EXPECT_EQ(key->defaults[0], engine::keys::letter('m'));
  // The same tap has to open the map first and close it the second time. In this loop shown is the
  // expected state and hides the fixture's helper of that name.
  for (const bool shown : {true, false}) {
    rt().input().tap(key->target);
    frames(1);
    EXPECT_EQ(big->active_self(), shown);
    EXPECT_DOUBLE_EQ(rt().time_scale(), shown ? 0.0001 : 1.0);
  }
}

// From the driver's seat the dashboard shows the speed, the fuel and the
// health: the HUD's own speedometer and bars step aside, and come back with
// the chase view.
TEST_F(Scenes, TheDashboardTakesOverTheHudsGaugesInTheDriversSeat) {
  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  tap("ObjectiveOk");
  frames(2);
  auto* views = rt().scene()->find_component<vehicle::CameraViews>(true);
  ASSERT_NE(views, nullptr);
  const char* gauges[] = {"Speedometer", "FuelBarFrame", "HealthBarFrame"};
  // The cockpit comes first and the chase view last, so the second round also proves that the
  // gauges come back after having been hidden.
  for (const auto view : {vehicle::CameraView::Cockpit, vehicle::CameraView::Chase}) {
    views->view = view;
    // Sets the view on the component directly and gives the HUD two frames to notice.
    frames(2);
    for (const char* g : gauges) {
      ASSERT_TRUE(find(g)) << g;
      EXPECT_EQ(find(g)->active_self(), view == vehicle::CameraView::Chase) << g;
    }
  }
}

TEST_F(Scenes, GameplayControllerHasEveryReference) {
  load(scenes::kGameplayScene);
  auto* gc = rt().scene()->find_component<GameController>(true);
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(gc->game_object().name(), "GameController");
  // Each reference is turned into a flag beside its name, so that one run lists all the unset ones
  // by name instead of stopping at the first.
  const std::pair<const char*, bool> refs[] = {
      {"adspanel", bool(gc->adspanel)},
      {"trafficSpwaner", bool(gc->trafficSpwaner)},
      {"blackImage", bool(gc->blackImage)},
      {"carCamera", bool(gc->carCamera)},
      {"missionCompleteDialog", bool(gc->missionCompleteDialog)},
      {"missionFailedDialog", bool(gc->missionFailedDialog)},
      {"mapCanvasController", bool(gc->mapCanvasController)},
      {"kivCam", bool(gc->kivCam)},
      {"mission_time_text", bool(gc->mission_time_text)},
      {"beepAudioSource", bool(gc->beepAudioSource)},
      {"openDoorButton", bool(gc->openDoorButton)},
      {"healthBar", bool(gc->healthBar)},
      {"audioSource", bool(gc->audioSource)},
      {"fuel_bar", bool(gc->fuel_bar)},
      {"fuelFillingAudioSourc", bool(gc->fuelFillingAudioSourc)},
      {"fuelDialog", bool(gc->fuelDialog)},
      {"levelNumberAnimator", bool(gc->levelNumberAnimator)},
      {"levelNumberText", bool(gc->levelNumberText)},
      {"howToPlay", bool(gc->howToPlay)},
      {"watchAdToRefillTankDialog", bool(gc->watchAdToRefillTankDialog)},
      {"repairBusDialog", bool(gc->repairBusDialog)},
      {"missionCompleteTimeText", bool(gc->missionCompleteTimeText)},
      {"objectiveDialog", bool(gc->objectiveDialog)},
  };
  for (const auto& [name, set] : refs) EXPECT_TRUE(set) << name;
  // At least twelve clips, not exactly twelve: more may be added, but a shorter list fails.
  EXPECT_GE(gc->audioClips.size(), 12u);
  EXPECT_TRUE(gc->fuelEnd.valid());
  EXPECT_TRUE(gc->fuelWarning.valid());
  // The tutorial's container is the parent of the tutorial's object.
  ASSERT_TRUE(gc->howToPlay);
  ASSERT_NE(gc->howToPlay->game_object().parent(), nullptr);
  EXPECT_EQ(gc->howToPlay->game_object().parent()->name(), "Tutorial");
}

TEST_F(Scenes, LevelsCarryTheirRoutes) {
  load(scenes::kGameplayScene);
  auto* gc = rt().scene()->find_component<GameController>(true);
  ASSERT_NE(gc, nullptr);
  ASSERT_EQ(gc->levels.size(), 15u);
  ASSERT_EQ(gc->busStartingPosition.size(), 15u);
  // Level i of the scene is checked against level i of the content, so both lists must keep the
  // same order. No frame is run after the load, so this sees the levels as assembled, all of them
  // still switched off.
  for (std::size_t i = 0; i < 15; ++i) {
    SCOPED_TRACE("level index " + std::to_string(i));
    const content::Level& l = content().levels[i];
    GameObject* level = gc->levels[i].get();
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->active_self());
    auto* route = level->get_component<MissionHandler>();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->passanger.size(), l.passengers.size());
    EXPECT_EQ(route->passanger_pos.size(), l.passengers.size());
    // These sizes are asserted, not just expected, because the loop below indexes the lists with
    // the content's stop count.
    ASSERT_EQ(route->busstops.size(), l.stops.size());
    ASSERT_EQ(route->busstops_pos.size(), l.stops.size());
    ASSERT_EQ(route->stopTimer.size(), l.stops.size());
    for (std::size_t k = 0; k < l.stops.size(); ++k) {
      ASSERT_NE(route->busstops[k], nullptr);
      EXPECT_EQ(route->busstops[k]->name, l.stops[k].template_name);
      EXPECT_EQ(route->busstops_pos[k]->child_count(), 5u);
    }
    EXPECT_EQ(route->last_stop, l.last_stop);
    EXPECT_EQ(route->fair, l.fair);
    EXPECT_EQ(route->missionMinutes, l.minutes);
    EXPECT_EQ(route->missionSeconds, l.seconds);
    // The first two children mark the first two stops (the tutorial's arrow).
    for (std::size_t k = 0; k < 2; ++k) {
      GameObject* marker = level->child(k);
      ASSERT_NE(marker, nullptr);
      // A level with a single stop has both markers on it: for k = 1 and one stop, min(1, 0) gives
      // 0. With two or more stops marker k sits at stop k.
      const glm::vec3 stop = l.stops[std::min(k, l.stops.size() - 1)].placeholder.position;
      // Only x and z are compared, so a marker may hang at any height above its stop.
      EXPECT_LT(glm::distance(glm::vec2(marker->position().x, marker->position().z),
                              glm::vec2(stop.x, stop.z)),
                0.01f);
    }
    EXPECT_LT(glm::distance(gc->busStartingPosition[i]->position(), l.start.position), 0.01f);
  }
}

// Dialog buttons are named as the dialogs' handlers expect them.
TEST_F(Scenes, DialogButtonsCarryTheirHandlersNames) {
  struct Case {
    const char* scene;
    const char* dialog;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {scenes::kGameplayScene, "MissionCompleteDialog", {"Restart", "Menu", "Garage", "Next"}},
      {scenes::kGameplayScene, "MissionFailedDialog", {"Restart", "Menu", "RateUs"}},
      {scenes::kGameplayScene, "FuelDialog", {"Plus", "Minus", "Fill", "Cancel", "FreeCash"}},
      {scenes::kGameplayScene, "PauseDialog", {"Resume", "Restart", "Home"}},
      {scenes::kGameplayScene, "SettingsDialog", {"Steering", "Buttons", "Accelerometer", "OK"}},
      {scenes::kGameplayScene, "NewBusNotification", {"UnLockBus", "Close"}},
      {scenes::kGameplayScene, "RewardedAdDialog", {"WatchVideo", "CloseRewarded"}},
      {scenes::kGameplayScene, "HUD", {"OpenDoor", "HeadLights", "Pause", "MapButton"}},
      {scenes::kMenuScene, "ControlsSelector", {"Tilt", "Steer", "Buttons", "OK"}},
      {scenes::kMenuScene,
       "MenuButtons",
       {"PlayButton", "FreeCashButton", "RateUsButton", "MoreAppsButton", "PrivacyPolicyButton"}},
      {scenes::kMenuScene,
       "BusSelection",
       {"NextBusButton", "LastBusButton", "BuyButton", "SelectButton", "GarageBackButton"}},
      {scenes::kMenuScene,
       "LevelSelection",
       {"LoadGameButton", "LevelBackButton", "Level1", "Level15"}},
      {scenes::kMenuScene, "ExitDialog", {"YesButton", "NoButton"}},
  };
  for (const auto& c : cases) {
    // Loads the scene again for each case, so that every dialog is looked up in a fresh scene and
    // no case depends on the one before.
    load(c.scene);
    GameObject* dialog = find(c.dialog);
    ASSERT_NE(dialog, nullptr) << c.dialog;
    for (const auto& b : c.buttons) {
      // Searched below the dialog and not in the whole scene, because Restart, Menu and others
      // occur more than once and a match in another dialog would hide a missing button here.
      GameObject* button = dialog->find_descendant(b);
      ASSERT_NE(button, nullptr) << c.dialog << " / " << b;
      EXPECT_NE(button->get_component<engine::Button>(), nullptr) << c.dialog << " / " << b;
    }
  }
}

TEST_F(Scenes, BothScenesShowTheCoinLabel) {
  // The menu is loaded by its alias as well as by its own name, so both names must lead to a scene
  // with a working label.
  for (const char* name : {scenes::kMenuScene, scenes::kMenuAlias, scenes::kGameplayScene}) {
    load(name);
    // The label's text is written while the scene runs, so the saved amount is compared only after
    // two frames.
    frames(2);
    GameObject* label = find("UserEarningText");
    ASSERT_NE(label, nullptr) << name;
    auto* text = label->get_component<engine::Text>();
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(text->text, std::to_string(rt().prefs().get_int("UserEarning"))) << name;
  }
}

TEST_F(Scenes, MenuHoldsTheGarageAndTheLevels) {
  load(scenes::kMenuScene);
  auto* menu = rt().scene()->find_component<MainMenu>(true);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->menu_buses.size(), 6u);
  ASSERT_EQ(menu->bus_prizes.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    // The names count from one and the list from zero: entry 0 is KivBus1 and entry 5 is KivBus6.
    // The prices follow the order of the content's buses.
    EXPECT_EQ(menu->menu_buses[k]->name(), "KivBus" + std::to_string(k + 1));
    EXPECT_EQ(menu->bus_prizes[k], content().buses[k].price);
  }
  ASSERT_EQ(menu->game_levels.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    GameObject* lock = menu->game_levels[i]->find_child("Locked");
    ASSERT_NE(lock, nullptr);
    // This test saves no progress, so only the first level is open. The lock picture and the
    // button's enabled state have to agree, or a tile would look open and not react, or the other
    // way round.
    EXPECT_EQ(lock->active_self(), i > 0);
    EXPECT_EQ(menu->game_levels[i]->get_component<engine::Button>()->enabled(), i == 0);
  }
  const std::pair<const char*, bool> refs[] = {
      {"level_selection", bool(menu->level_selection)},
      {"bus_selection", bool(menu->bus_selection)},
      {"buy_bus_button", bool(menu->buy_bus_button)},
      {"black_image", bool(menu->black_image)},
      {"menu_buttons", bool(menu->menu_buttons)},
      {"locked_label", bool(menu->locked_label)},
      {"select_bus_button", bool(menu->select_bus_button)},
      {"loading_screen", bool(menu->loading_screen)},
      {"exit_dialog", bool(menu->exit_dialog)},
      {"earning_text", bool(menu->earning_text)},
      {"bus_prize_text", bool(menu->bus_prize_text)},
      {"exitBackground", bool(menu->exitBackground)},
      {"audio_source", bool(menu->audio_source)},
      {"mainBackGround", bool(menu->mainBackGround)},
      {"veltoRewadedAdDialog", bool(menu->veltoRewadedAdDialog)},
      {"inSufficientCashDialog", bool(menu->inSufficientCashDialog)},
  };
  for (const auto& [name, set] : refs) EXPECT_TRUE(set) << name;
}

TEST_F(Scenes, ATapOnALockedLevelSaysWhatUnlocksIt) {
  load(scenes::kMenuScene);
  frames(2);
  ASSERT_TRUE(tap("PlayButton"));
  // A little over a second for the bus selection to come up before its button is tapped. The next
  // wait does the same for the level selection.
  frames(80);
  ASSERT_TRUE(tap("SelectButton"));
  frames(80);
  // Sends the touch without the fixture's check that the hit button is the one meant. A locked
  // tile's button is disabled, so the touch has to be answered by something other than that
  // button's click.
  auto press = [&](const std::string& tile) {
    auto* r = find(tile)->get_component<engine::RectTransform>();
    const glm::vec2 at = r->screen_rect().center();
    rt().input().push_pointer({engine::PointerEvent::Kind::Down, at, 0});
    rt().input().push_pointer({engine::PointerEvent::Kind::Up, at, 0});
    frames(1);
  };
  GameObject* notice = find("LevelLockNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->active_self());
  press("Level5");
  EXPECT_TRUE(notice->active_self());
  // The text names the level just before the tile tapped: level 5 is opened by finishing level 4.
  EXPECT_EQ(find("LevelLockNoticeText")->get_component<engine::Text>()->text,
            "Finish level 4 to unlock level 5.");
  // More than three seconds, by which time the notice must have hidden itself without another
  // touch.
  frames(200);
  EXPECT_FALSE(notice->active_self()) << "the notice goes away by itself";
  press("Level1");  // an open level is chosen, not explained
  EXPECT_FALSE(notice->active_self());
}

TEST_F(Scenes, BusTemplatesFollowTheContent) {
  load(scenes::kGameplayScene);
  for (const auto& bus : content().buses) {
    SCOPED_TRACE(bus.name);
    const engine::Template* t = rt().find_template(scenes::bus_template_path(bus.name));
    ASSERT_NE(t, nullptr);
    GameObject* o;
    {
      auto guard = rt().scene()->building();
      o = &rt().instantiate(*t, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    }
    EXPECT_EQ(o->name(), bus.name + "(Clone)");
    EXPECT_EQ(o->tag(), "Bus");
    auto* ctl = o->get_component<BusController>();
    ASSERT_NE(ctl, nullptr);
    // The seats come from the content's number for this bus, so changing that number without the
    // template following is caught here.
    EXPECT_EQ(ctl->seats.size(), static_cast<std::size_t>(bus.seats));
    EXPECT_TRUE(ctl->anim);
    ASSERT_TRUE(ctl->headsLight);
    // The head lights and the guide arrow are present but start switched off. Play turns them on
    // later: the button does it for the lights, the tutorial for the arrow.
    EXPECT_FALSE(ctl->headsLight->active_self());
    GameObject* arrow = o->find_child("GuideArrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->active_self());
    EXPECT_NE(o->get_component<engine::Rigidbody>(), nullptr);
    auto* drive = o->get_component<vehicle::VehicleController>();
    ASSERT_NE(drive, nullptr);
    EXPECT_FLOAT_EQ(drive->stats.max_speed, bus.driving.top_speed);
    for (const auto& seat : ctl->seats) EXPECT_TRUE(seat->is_descendant_of(*o));
    // The signals answer the window's keys and light the look's amber lamps,
    // front and back, each on its own side (the bus's left is -x).
    auto* signals = o->get_component<BusSignals>();
    ASSERT_NE(signals, nullptr);
    EXPECT_EQ(signals->left_key, scenes::keys::kIndicatorLeft);
    EXPECT_EQ(signals->horn_key, scenes::keys::kHorn);
    ASSERT_TRUE(signals->horn_audio);
    EXPECT_EQ(signals->horn_audio->clip.name, scenes::clips::kHorn);
    auto* lamps = o->get_component<SignalLamps>();
    ASSERT_NE(lamps, nullptr);
    // The lamps have to watch the signals component of this same bus. A reference to another copy
    // would make them blink with the wrong vehicle.
    EXPECT_EQ(lamps->signals.get(), signals);
    ASSERT_EQ(lamps->left.size(), 2u);
    ASSERT_EQ(lamps->right.size(), 2u);
    for (const auto& lamp : lamps->left) EXPECT_LT(lamp->game_object().local_position().x, 0.0f);
    for (const auto& lamp : lamps->right) EXPECT_GT(lamp->game_object().local_position().x, 0.0f);
    // Every template is built at the same origin, so each copy is given up before the next one is
    // made.
    rt().scene()->destroy(*o);
  }
}

TEST_F(Scenes, StopTemplatesHaveZoneBaysCameraAndMarker) {
  load(scenes::kGameplayScene);
  for (const auto& stop : content().stops) {
    SCOPED_TRACE(stop.name);
    const engine::Template* t = rt().find_template(scenes::stop_template_path(stop.name));
    ASSERT_NE(t, nullptr);
    GameObject* o;
    {
      auto guard = rt().scene()->building();
      o = &rt().instantiate(*t, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    }
    EXPECT_EQ(o->name(), stop.name + "(Clone)");
    EXPECT_EQ(o->tag(), "BusStation");
    auto* zone = o->get_component<engine::BoxCollider>();
    ASSERT_NE(zone, nullptr);
    // The zone has to be a trigger so that a bus can drive into it and be noticed; a solid
    // collider would block the way.
    EXPECT_TRUE(zone->is_trigger);
    EXPECT_NE(o->get_component<minimap::MapMarker>(), nullptr);
    // The bays count from BusPos1 to BusPos6. They are direct children of the stop, which is also
    // how the parking test reaches BusPos1.
    for (int k = 1; k <= 6; ++k)
      EXPECT_NE(o->find_child("BusPos" + std::to_string(k)), nullptr) << k;
    EXPECT_NE(o->find_child("CameraPosition"), nullptr);
    rt().scene()->destroy(*o);
  }
}

TEST_F(Scenes, CityHasItsVolumesLightsAndTraffic) {
  load(scenes::kGameplayScene);
  engine::Scene& s = *rt().scene();
  EXPECT_EQ(s.find_all_with_tag("FuelStation").size(), content().city.fuel_stations.size());
  EXPECT_EQ(s.find_all_with_tag("Water").size(), content().city.water.size());
  for (GameObject* o : s.find_all_with_tag("FuelStation")) {
    auto* c = o->get_component<engine::BoxCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_trigger);
  }
  std::size_t walkers = 0;
  for (GameObject* o : s.find_all_with_tag("Pedestrain"))
    walkers += o->get_component<engine::Collider>() != nullptr;
  for (GameObject* o : s.find_all_with_tag("FemalePedestrain"))
    walkers += o->get_component<engine::Collider>() != nullptr;
  EXPECT_GE(walkers, content().city.walkers.size());
  auto* spawner = s.find_component<traffic::TrafficSpawner>(true);
  ASSERT_NE(spawner, nullptr);
  ASSERT_TRUE(spawner->roads);
  // Every set of lights gives two signals to the traffic, one for each pair of opposing roads that
  // go together.
  EXPECT_EQ(spawner->roads->signals.size(), 2 * content().city.traffic_lights.size());
  // Two lanes per road would cover just the two directions. Strictly more are required, so ten
  // roads need at least 21 lanes.
  EXPECT_GT(spawner->roads->lanes.size(), 2 * content().city.roads.edges.size());
}

// A driver sees the signal meant for them: each road arriving at a crossing
// has a head facing it with its lamps on the front, and every light set
// lights exactly one lamp per head, red for the roads it holds.
TEST_F(Scenes, EachApproachSeesOneLitLampOfItsOwnSignal) {
  load(scenes::kGameplayScene);
  const content::RoadGraph graph(content().city.roads);
  ASSERT_FALSE(content().city.traffic_lights.empty());
  for (const auto& group : content().city.traffic_lights) {
    SCOPED_TRACE(group.name);
    GameObject* root = find(group.name);
    ASSERT_NE(root, nullptr);
    auto* cycle = root->get_component<TrafficLightSystem>();
    ASSERT_EQ(cycle->trafficLights.size(), 8u);
    const int node = graph.node_index(group.node);
    std::vector<const content::RoadGraph::Lane*> arriving;
    for (const auto& l : graph.lanes())
      if (l.to == node) arriving.push_back(&l);
    for (std::size_t k = 0; k < arriving.size(); ++k) {
      const std::string head_name = group.name + "Head" + std::to_string(k);
      GameObject* head = find(head_name);
      ASSERT_NE(head, nullptr) << head_name;
      const glm::vec3 f = head->forward();
      const glm::vec2 facing = glm::normalize(glm::vec2(f.x, f.z));
      // A head looks against the direction of travel, towards the driver. A dot product above 0.99
      // allows it to be turned by about eight degrees at most.
      EXPECT_GT(glm::dot(facing, -arriving[k]->dir), 0.99f) << head_name << " faces its road";
      // The lane direction is flat and its y is the world's z. The larger component decides which
      // of the two crossing roads the lane belongs to.
      const bool along_z = std::fabs(arriving[k]->dir.y) > std::fabs(arriving[k]->dir.x);
      for (int set = 0; set < 8; ++set) {
        GameObject* lamps = cycle->trafficLights[static_cast<std::size_t>(set)].get();
        GameObject* lamp = lamps->find_child(lamps->name() + "Lamp" + std::to_string(k));
        ASSERT_NE(lamp, nullptr) << set;
        const glm::vec3 d = lamp->position() - head->position();
        // The offset from head to lamp must point the same way as the head faces; a negative
        // product would mean a lamp on the back, out of the driver's sight.
        EXPECT_GT(glm::dot(glm::vec2(d.x, d.z), facing), 0.0f) << "the lamp is on the front";
        const glm::vec4 c = lamp->get_component<engine::MeshRenderer>()->material.color;
        const bool red = c.r > 0.9f && c.g < 0.3f;
        // The sets change over in pairs: 0 and 1 let the z road go, 2 and 3 hold it, 4 and 5 let
        // it go, 6 and 7 hold it. In set 0 a z lane is therefore not red while an x lane is, and
        // in set 2 it is the reverse.
        const bool z_go = (set / 2) % 2 == 0;
        EXPECT_EQ(red, along_z != z_go) << "set " << set << " head " << k;
      }
      // One lamp of each head per set, nothing else lit.
      for (const auto& set : cycle->trafficLights) EXPECT_EQ(set->child_count(), arriving.size());
    }
  }
}

// Passengers can walk from where they wait to the bus in the bay and from
// the bus to where they stand at their drop stop.
TEST_F(Scenes, WalkableGroundJoinsWaitingPointsBaysAndSpots) {
  load(scenes::kGameplayScene);
  auto& nav = rt().scene()->service<engine::NavMeshWorld>();
  // Indices from zero: the first, the tenth and the last of the fifteen levels.
  for (const int index : {0, 9, 14}) {
    const content::Level& l = content().levels[static_cast<std::size_t>(index)];
    SCOPED_TRACE(l.file);
    const content::Passenger& p = l.passengers.front();
    const content::LevelStop* pick = nullptr;
    for (const auto& stop : l.stops)
      if (stop.instance_name() == p.pickStop) pick = &stop;
    ASSERT_NE(pick, nullptr);
    auto to_bay = nav.find_path(p.waiting.position, pick->placeholder.position);
    ASSERT_TRUE(to_bay);
    // A path can be returned that ends short of its goal, so finding one is not enough: it also
    // has to be complete.
    EXPECT_TRUE(to_bay->complete);
    const content::LevelStop& last = l.stops.back();
    // The spot is stored relative to the stop, so it is turned by the stop's yaw and then moved to
    // its position. With a yaw of 90 degrees and a stop at (10, 0, 5), a spot of (0, 0, 2) becomes
    // (2, 0, 0) and lands at (12, 0, 5).
    const glm::vec3 spot =
        last.placeholder.position +
        glm::vec3(glm::angleAxis(glm::radians(last.placeholder.yaw), glm::vec3(0, 1, 0)) *
                  last.spots[0]);
    auto to_spot = nav.find_path(last.placeholder.position, spot);
    ASSERT_TRUE(to_spot);
    EXPECT_TRUE(to_spot->complete);
  }
}

TEST_F(Scenes, TutorialOpensTheControlsThenTurnsTheArrowOn) {
  GameManager::Instance().mission_no = 0;
  load(scenes::kGameplayScene);
  frames(2);
  GameObject* settings = find("SettingsDialog");
  ASSERT_NE(settings, nullptr);
  // Still closed after two frames: the tutorial's animation opens this dialog, not the start of
  // the level.
  EXPECT_FALSE(settings->active_self());
  frames(120);  // the first part of the animation
  ASSERT_TRUE(settings->active_in_hierarchy());
  auto* gc = rt().scene()->find_component<GameController>();
  ASSERT_TRUE(gc && gc->bus);
  GameObject* arrow = gc->bus->find_child("GuideArrow");
  ASSERT_NE(arrow, nullptr);
  // Two more seconds with the dialog open and no choice made. An animation that ran on behind it
  // would have turned the arrow on by now.
  frames(120);  // the animation waits for the dialog
  EXPECT_FALSE(arrow->active_self());
  EXPECT_TRUE(tap("Buttons"));
  EXPECT_TRUE(tap("OK"));
  // No frame lies between the tap and this check, so OK has to close the dialog within the click
  // itself.
  EXPECT_FALSE(settings->active_self());
  frames(60);
  EXPECT_TRUE(arrow->active_self());
  EXPECT_TRUE(GameManager::Instance().isHowToPlay);
}

// A level's intro costs the player no time and cannot be driven under: with
// the throttle held the clock keeps the level's full limit and the bus its
// place until the intro's OK, and from then on both go.
TEST_F(Scenes, TheClockAndTheBusWaitForTheLevelsIntro) {
  // One kind of intro to run through: the level that shows it, the dialog it waits in, and the
  // buttons that end it, in the order they are tapped.
  struct Case {
    const char* name;
    int level;
    const char* dialog;
    std::vector<std::string> ok;
  };
  for (const Case& c : {Case{"objective", 1, "ObjectiveDialog", {"ObjectiveOk"}},
                        Case{"tutorial", 0, "SettingsDialog", {"Buttons", "OK"}}}) {
    SCOPED_TRACE(c.name);
    GameManager::Instance().mission_no = c.level;
    load(scenes::kGameplayScene);
    engine::DriveAxes throttle;
    throttle.throttle = 1.0f;
    // Held from before the first frame, so there is no moment of the intro in which the bus could
    // not have been driven away.
    rt().input().set_drive(throttle);
    frames(1);
    auto* gc = rt().scene()->find_component<GameController>(true);
    ASSERT_TRUE(gc && gc->bus && gc->mission_time_text && gc->missionHandler);
    auto* route = gc->missionHandler.get();
    char limit_text[16];
    // Written as two digits for each part, as the clock on the screen is: 2 minutes and 5 seconds
    // give 02:05. The texts are then compared directly.
    std::snprintf(limit_text, sizeof limit_text, "%02d:%02d", route->missionMinutes,
                  route->missionSeconds);
    const std::string limit = limit_text;
    ASSERT_GT(route->missionSeconds, 0) << "a limit read the same from its first frame";
    const glm::vec3 start = gc->bus->position();
    // The tutorial's dialog comes later than the objective, so this waits as long as needed, up to
    // five seconds, and serves both cases.
    for (int i = 0; i < 300 && !shown(c.dialog); ++i) frames(1);
    ASSERT_TRUE(shown(c.dialog));
    EXPECT_EQ(gc->mission_time_text->text, limit) << "nothing is lost before the dialog";
    frames(600);  // ten seconds of reading with the throttle held
    EXPECT_EQ(gc->mission_time_text->text, limit);
    // A little movement is allowed, since the bus may settle on its wheels. Ten seconds of real
    // driving would take it far beyond 0.3.
    EXPECT_LT(glm::distance(gc->bus->position(), start), 0.3f);
    // Fuel is part of what the intro must not cost: it is still full although the throttle is
    // down.
    EXPECT_FLOAT_EQ(gc->fuel, 100.0f);

    for (const std::string& button : c.ok) {
      ASSERT_TRUE(tap(button)) << button;
      frames(1);
    }
    ASSERT_FALSE(shown(c.dialog));
    // Three seconds: enough for the clock to show another second and for the bus to leave the spot
    // by more than three units.
    frames(180);
    EXPECT_NE(gc->mission_time_text->text, limit) << "the clock runs";
    EXPECT_GT(glm::distance(gc->bus->position(), start), 3.0f) << "the bus drives";
    // The throttle is set on the runtime's input and not on the scene, so it is let go here before
    // the next case loads its level.
    rt().input().set_drive({});
  }
}

// The controls chosen in the tutorial are the player's choice from then on:
// saved, shown by the menu's selector, and applied at the next start.
TEST_F(Scenes, TheTutorialsControlsChoiceIsTheSavedOne) {
  auto& controls = vehicle::ControlsSettings::instance();
  controls.reset();
  // Starts from a saved choice of buttons, so that a 1 found later can only have come from the
  // choice made in the tutorial.
  rt().prefs().set_int("ControllerType", 0);
  GameManager::Instance().mission_no = 0;
  load(scenes::kGameplayScene);
  for (int i = 0; i < 300 && !shown("SettingsDialog"); ++i) frames(1);
  ASSERT_TRUE(shown("SettingsDialog"));
  EXPECT_TRUE(press("SettingsDialog", "Steering"));
  EXPECT_TRUE(press("SettingsDialog", "OK"));
  EXPECT_TRUE(controls.steering_wheel);

  load(scenes::kMenuScene);
  frames(1);
  // The selector is opened directly, without going through the menu. It must show the saved choice
  // from the moment it becomes active.
  find("ControlsSelector")->set_active(true);
  frames(1);
  auto* selector = find("ControlsSelector")->get_component<ControllerSelection>();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->steer->sprite, selector->steerAlter) << "the selector shows the wheel";
  EXPECT_EQ(selector->buttons->sprite, selector->buttonsNoSelected);
  EXPECT_TRUE(press("ControlsSelector", "OK"));
  // Read after the selector's OK, so it also shows that confirming without a new choice keeps the
  // wheel and does not write back the buttons.
  EXPECT_EQ(rt().prefs().get_int("ControllerType"), 1);

  // Clears the choice held in memory, so that the wheel seen after start can only come from the
  // saved preference.
  controls.reset();
  session->start();
  EXPECT_TRUE(controls.steering_wheel) << "the next start steers with the wheel";
  controls.reset();
}

TEST(DoorMotion, PanelsFollowTheDoorParameter) {
  engine::Runtime rt;
  rt.register_scene("t", [](engine::Scene&) {});
  engine::Scene& s = rt.load_scene_now("t");
  GameObject* panel;
  DoorMotion* doors;
  engine::Animator* anim;
  {
    // Held while the objects are made and wired, so that the door component has its animator,
    // panels and positions before the scene's first step.
    auto guard = s.building();
    auto& bus = s.create("Bus");
    anim = &bus.add_component<engine::Animator>();
    panel = &s.create("Door", &bus);
    panel->set_local_position({1.3f, 1.5f, 4.0f});
    doors = &bus.add_component<DoorMotion>();
    doors->anim = anim;
    // The three lists belong together by index: panel, closed position and slide. Each push here
    // needs its partner in the others, or a panel would move from or by the wrong values.
    doors->panels.push_back(panel);
    doors->closed.push_back(panel->local_position());
    doors->slides.push_back({0, 0, 0.9f});
    doors->open_seconds = 0.5f;
  }
  anim->set_bool("DoorOpen", true);
  for (int i = 0; i < 15; ++i) rt.step(1.0 / 60.0);  // a quarter second: half open
  // 15 frames are 0.25 of the 0.5 seconds, so openness is 0.5. One frame is worth about 0.033, and
  // the tolerance of 0.05 allows the motion to start one frame early or late.
  EXPECT_NEAR(doors->openness(), 0.5f, 0.05f);
  for (int i = 0; i < 30; ++i) rt.step(1.0 / 60.0);
  // 45 frames are 0.75 seconds, longer than the door needs, so it has stopped at the end of its
  // slide: 4.0 + 0.9 = 4.9. The tight tolerance also shows that it does not run past the end.
  EXPECT_NEAR(panel->local_position().z, 4.9f, 1e-4f);
  anim->set_bool("DoorOpen", false);
  // Two thirds of a second, again more than the half second of travel, to bring the panel back to
  // exactly its closed position.
  for (int i = 0; i < 40; ++i) rt.step(1.0 / 60.0);
  EXPECT_NEAR(panel->local_position().z, 4.0f, 1e-4f);
}

}  // namespace

// The settings screen, from the menu and from the pause: a step saves and
// applies at once, the other scene shows what was saved, the speedometer
// follows the units, and the back key closes the screen before anything.
TEST_F(Scenes, TheSettingsScreenSavesAndAppliesAtOnceFromTheMenuAndThePause) {
  load(scenes::kMenuScene);
  frames(2);
  ASSERT_TRUE(tap("SettingsButton"));
  frames(1);
  ASSERT_TRUE(shown("SettingsScreen"));
  EXPECT_EQ(find("MasterVolumeText")->get_component<engine::Text>()->text, "100%");
  ASSERT_TRUE(press("SettingsScreen", "MasterVolumeDown"));
  // One step is ten points: the saved 100 becomes 90, and the mixer gets the same value as a
  // fraction, 0.9. Both are read right after the press, with no other button to confirm it.
  EXPECT_EQ(rt().prefs().get_int(saved_settings::kMasterVolume), 90);
  EXPECT_FLOAT_EQ(rt().audio_mix().master, 0.9f);
  ASSERT_TRUE(press("SettingsScreen", "GraphicsQualityDown"));
  EXPECT_EQ(rt().prefs().get_int(saved_settings::kGraphicsQuality), 1);
  // The saved 1 stands for Medium. The distance is compared with the one that look defines, so the
  // look can be tuned without changing this test.
  EXPECT_FLOAT_EQ(rt().render_quality().draw_distance,
                  saved_settings::QualityLook(saved_settings::Quality::Medium).draw_distance);
  ASSERT_TRUE(press("SettingsScreen", "SpeedUnitsUp"));
  EXPECT_EQ(rt().prefs().get_int(saved_settings::kSpeedUnits), 1);
  rt().input().press_back();
  frames(1);
  EXPECT_FALSE(shown("SettingsScreen"));
  EXPECT_FALSE(shown("ExitDialog")) << "the back key closed the screen only";

  GameManager::Instance().mission_no = 2;
  load(scenes::kGameplayScene);
  frames(2);
  tap("ObjectiveOk");
  frames(2);
  const std::string speed = find("SpeedText")->get_component<engine::Text>()->text;
  // Takes the last three characters, so whatever number stands in front does not matter. The unit
  // was chosen in the menu, which shows that the choice carries over into the drive.
  EXPECT_EQ(speed.substr(speed.size() - 3), "mph");
  rt().input().press_back();
  frames(1);
  ASSERT_TRUE(shown("PauseDialog"));
  ASSERT_TRUE(press("PauseDialog", "Settings"));
  ASSERT_TRUE(shown("SettingsScreen"));
  // These texts are read in the other scene, whose screen is a different object, so they can only
  // match if it was filled from the saved values.
  EXPECT_EQ(find("MasterVolumeText")->get_component<engine::Text>()->text, "90%");
  EXPECT_EQ(find("GraphicsQualityText")->get_component<engine::Text>()->text, "Medium");
  ASSERT_TRUE(press("SettingsScreen", "SpeedUnitsUp"));  // round to km/h
  frames(1);
  // The choice goes round: from 1 the next step leads back to km/h. The speedometer has to follow
  // while the drive is still paused.
  EXPECT_NE(find("SpeedText")->get_component<engine::Text>()->text.find("km/h"), std::string::npos);
  rt().input().press_back();
  frames(1);
  EXPECT_FALSE(shown("SettingsScreen"));
  // The back key closes only the topmost screen, so the pause it was opened from is still there.
  EXPECT_TRUE(shown("PauseDialog"));
}
