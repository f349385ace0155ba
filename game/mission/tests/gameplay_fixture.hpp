/*
 * Builds the gameplay scene from plain data and drives it frame by frame for the tests. The
 * constructor resets process-wide state and registers the builders; a test then edits level_data,
 * clip_count, with_ads or the game state. Load() runs Build(), which creates the objects, wires
 * them into the controller and keeps raw pointers to them for the assertions, and Start() adds the
 * first frame and dismisses the intro. Build() reads the settings only while loading, so later
 * changes to them have no effect until the next Load().
 */
#pragma once
// A small gameplay scene built in code: the controller with its HUD widgets
// and dialogs, fifteen level objects with route records and start points, the
// tutorial, a driving camera, a minimap and a traffic spawner; the bus and
// the stops as registered templates. Tests adjust the level data and the game
// state, then call Load() and step frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/state/game_manager.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/controls.hpp"
#include "packages/vehicle/driving_camera.hpp"

namespace gameplay_test {

// The game state is process-wide; every test starts from its initial values.
inline void ResetGameState() {
  GameManager::ResetToInitialValues();
}

// One level's input to Build(). The defaults give a 2:30 clock and a two-stop route, so a test
// sets only the values it is about.
struct LevelData {
  int minutes = 2;
  int seconds = 30;
  int fair = 100;
  std::vector<std::string> stops = {"StopA", "StopB"};
  int passengers = 2;
  // False stands for a level the scene lacks; its start point is still created.
  bool exists = true;
};

// A stop template: one tagged object (the bays and the volume do not matter here).
inline engine::GameObject& BuildStop(engine::Scene& s, const std::string& name) {
  engine::GameObject& root = s.create(name);
  root.set_tag("BusStation");
  return root;
}

// gtest constructs a new fixture for each test, so the runtime and the settings below start
// afresh. The game state and the controls settings outlive the fixture, which is why both its ends
// reset them.
class GameplayTest : public ::testing::Test {
 protected:
  // An exact binary fraction, so game time sums without rounding.
  static constexpr double kFrame = 1.0 / 64.0;
  // The scene's own colour of the fuel bar (not the low-fuel red).
  static constexpr glm::vec4 kFuelBarColour{0.95f, 0.8f, 0.2f, 1.0f};

  // Only registers templates and scenes; nothing is built here, which leaves the test body free to
  // change level_data before loading.
  GameplayTest() {
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    rt.application().set_network_override(engine::NetworkOverride::Offline);
    adservices::reset();
    vehicle::ControlsSettings::instance().reset();
    ResetGameState();
    for (const char* name : {"StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"}) {
      // The lambda runs after this loop pass has ended, so it captures the string by value; a
      // reference would dangle.
      const std::string stop = name;
      rt.register_template("Stops/" + stop, [stop](engine::Scene& s) -> engine::GameObject& {
        return BuildStop(s, stop);
      });
    }
    // The only bus template registered. A bus name without one, such as KivBus9 in the start-up
    // tests, leaves the controller without a bus.
    rt.register_template("Buses/KivBus1", [](engine::Scene& s) -> engine::GameObject& {
      engine::GameObject& root = s.create("KivBus1");
      auto& body = root.add_component<engine::Rigidbody>();
      // The scene has no ground, so with gravity on the bus would fall while frames are stepped.
      body.use_gravity = false;
      root.add_component<engine::BoxCollider>().size = {2.5f, 3.0f, 12.0f};
      engine::GameObject& lights = s.create("HeadLight", &root);
      // Off at first, so the first headlight press has to turn them on.
      lights.set_active(false);
      root.add_component<BusController>().headsLight = lights.ref();
      return root;
    });
    // Capturing this lets the builder read the fixture's fields as they stand at load time, and
    // run again on a reload.
    rt.register_scene("GamePlay", [this](engine::Scene& s) { Build(s); });
    rt.register_scene("NewMenu", [](engine::Scene&) {});
  }
  ~GameplayTest() override {
    ResetGameState();
    vehicle::ControlsSettings::instance().reset();
  }

  // Runs Build() but no frame, so a test can still alter the built objects before the controller
  // starts up.
  void Load() { rt.load_scene_now("GamePlay"); }
  // Loads the scene and runs its first frame (the controller's start-up and
  // the clock's first step), and the player lets the level's intro go at once.
  void Start() {
    StartUnderIntro();
    DismissIntro();
  }
  // The first frame, with the level's intro (objective or tutorial) still up.
  void StartUnderIntro() {
    Load();
    Step();
  }
  // The intro's OK: the objective's "Let's go", or the tutorial's controls
  // dialog.
  void DismissIntro() {
    // Both intros are dismissed whichever one is up. Off the first level the tutorial's count is
    // expected to stay 0 despite the second call.
    objective->set_active(false);
    how_to_play->PlayNextAnimation();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }
  // Steps until game time reaches `t` seconds.
  void RunUntil(double t) {
    while (rt.time() < t) rt.step(kFrame);
  }
  // The end is rounded up to a whole frame: RunFor(1.9) takes 122 frames, 1.90625 s, because 121
  // reach only 1.890625 s. It does not return while game time stands still.
  void RunFor(double seconds) { RunUntil(rt.time() + seconds); }

  // The flag is the object's own, not its parent's: HowToPlay is created active but sits under the
  // inactive Tutorial object.
  engine::GameObject& Object(engine::Scene& s, const std::string& name, bool active = false,
                             engine::GameObject* parent = nullptr) {
    engine::GameObject& o = s.create(name, parent);
    o.set_active(active);
    return o;
  }

  // Runs on each load of the scene and overwrites the pointer members, so a test that loads twice
  // must not keep copies of the old ones.
  void Build(engine::Scene& s) {
    engine::GameObject& canvas = s.create("Canvas");
    canvas.add_component<engine::Canvas>();
    engine::GameObject& holder = s.create("GameController");
    // Created before the widgets because the rest of the function wires them into it.
    gc = &holder.add_component<GameController>();

    clock = &Object(s, "MissionTime", true, &canvas).add_component<engine::Text>();
    fuel_bar = &Object(s, "FuelBar", true, &canvas).add_component<engine::Image>();
    fuel_bar->color = kFuelBarColour;
    health_bar = &Object(s, "HealthBar", true, &canvas).add_component<engine::Image>();
    engine::GameObject& banner_object = Object(s, "LevelNumber", true, &canvas);
    banner = &banner_object.add_component<engine::Text>();
    banner_anim = &banner_object.add_component<engine::Animator>();
    complete_time = &Object(s, "CompleteTime", true, &canvas).add_component<engine::Text>();
    gc->mission_time_text = clock;
    gc->fuel_bar = fuel_bar;
    gc->healthBar = health_bar;
    gc->levelNumberText = banner;
    gc->levelNumberAnimator = banner_anim;
    gc->missionCompleteTimeText = complete_time;

    adspanel = &Object(s, "AdsPanel", false, &canvas);
    complete_dialog = &Object(s, "MissionComplete", false, &canvas);
    failed_dialog = &Object(s, "MissionFailed", false, &canvas);
    refill_dialog = &Object(s, "WatchAdToRefill", false, &canvas);
    repair_dialog = &Object(s, "RepairBus", false, &canvas);
    objective = &Object(s, "Objective", false, &canvas);
    door_button = &Object(s, "OpenDoor", false, &canvas);
    black = &Object(s, "Black", false, &canvas);
    gc->adspanel = adspanel;
    gc->missionCompleteDialog = complete_dialog;
    gc->missionFailedDialog = failed_dialog;
    failed_reason = &Object(s, "FailedReason", true, failed_dialog).add_component<engine::Text>();
    gc->missionFailedReasonText = failed_reason;
    gc->watchAdToRefillTankDialog = refill_dialog;
    gc->repairBusDialog = repair_dialog;
    gc->objectiveDialog = objective;
    gc->openDoorButton = door_button;
    gc->blackImage = black;

    tutorial = &Object(s, "Tutorial", false, &canvas);
    how_to_play = &Object(s, "HowToPlay", true, tutorial).add_component<HowToPlay>();
    tutorial_complete = &Object(s, "TutorialComplete", false, &canvas);
    how_to_play->tutorialCompleteDialog = tutorial_complete;
    // The tutorial and the controller refer to each other, so both must exist before either link
    // is set.
    how_to_play->gameController = gc;
    gc->howToPlay = how_to_play;

    hud_audio = &Object(s, "HudAudio", true).add_component<engine::AudioSource>();
    fuel_audio = &Object(s, "FuelAudio", true).add_component<engine::AudioSource>();
    gc->audioSource = hud_audio;
    gc->fuelFillingAudioSourc = fuel_audio;
    // The name carries the index, so a test can tell which slot was played: the door uses clip10
    // to close and clip11 to open.
    for (int i = 0; i < clip_count; ++i) gc->audioClips.push_back({"clip" + std::to_string(i)});
    gc->fuelWarning = {"fuel_warning"};
    gc->fuelEnd = {"fuel_end"};

    engine::GameObject& rig = Object(s, "CarCamera", true);
    camera = &rig.add_component<vehicle::DrivingCamera>();
    gc->carCamera = rig.ref();
    gc->kivCam = camera;
    map = &Object(s, "Minimap", true, &canvas).add_component<minimap::MapCanvasController>();
    gc->mapCanvasController = map;
    spawner = &Object(s, "TrafficSpawner", true);
    // Far from every start point, so finding it at the bus proves that the controller moved it.
    spawner->set_position({-500, 0, -500});
    gc->trafficSpwaner = spawner->ref();

    if (with_ads) {
      ads = &Object(s, "AdsManager", true).add_component<AdsManager>();
    }

    // A test may load the scene several times; without clearing, old pointers would stay at the
    // front and shift the indices.
    levels.clear();
    handlers.clear();
    for (std::size_t i = 0; i < level_data.size(); ++i) {
      const LevelData& d = level_data[i];
      engine::GameObject& start = Object(s, "Start" + std::to_string(i + 1), true);
      // Start points lie 10 units apart in x, so the bus's position tells which one was used:
      // index 4 gives x = 40.
      start.set_position({10.0f * static_cast<float>(i), 0.5f, 20.0f});
      start.set_euler_angles({0, 90, 0});
      gc->busStartingPosition.push_back(start.ref());
      // Empty entries are added instead of skipping the level, so that index i means the same
      // level in every list.
      if (!d.exists) {
        gc->levels.emplace_back();
        levels.push_back(nullptr);
        handlers.push_back(nullptr);
        continue;
      }
      // Levels start inactive; the controller is expected to switch on the one being played.
      engine::GameObject& level = Object(s, "Level" + std::to_string(i + 1), false);
      auto& h = level.add_component<MissionHandler>();
      h.missionMinutes = d.minutes;
      h.missionSeconds = d.seconds;
      h.fair = d.fair;
      // Emptied so that the route comes from level_data alone, whatever a new handler holds.
      h.passanger.clear();
      h.passanger_pos.clear();
      h.busstops.clear();
      h.busstops_pos.clear();
      for (std::size_t k = 0; k < d.stops.size(); ++k) {
        // The stop's name must be one of the five registered in the constructor for its template
        // to be found.
        h.busstops.push_back(rt.find_template("Stops/" + d.stops[k]));
        engine::GameObject& place = Object(s, "Place" + std::to_string(k), true, &level);
        place.set_position({100.0f * static_cast<float>(k), 0, 50});
        h.busstops_pos.push_back(place.ref());
        h.stopTimer.push_back(5.0f);
      }
      // An instance of a template carries this suffix, as the bus does in KivBus1(Clone), so the
      // default route ends at StopB(Clone).
      h.last_stop = d.stops.empty() ? "" : d.stops.back() + "(Clone)";
      levels.push_back(&level);
      handlers.push_back(&h);
      gc->levels.push_back(level.ref());
    }
  }

  // Needs a loaded scene. It is null until the controller's first frame has made the bus, and
  // stays null if the level cannot run.
  engine::GameObject* BusObject() const { return gc->bus.get(); }
  void SetSpeed(float units_per_second) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(gc->rigid.get(), nullptr);
    // The velocity points along world z, whatever the bus's heading.
    gc->rigid->set_velocity({0, 0, units_per_second});
  }
  // Counts by object, not by component: the banner's text and animator share one object and so one
  // count.
  int Tweens(const engine::Component* c) const { return engine::tweens().count(c->game_object()); }
  bool Active(const engine::GameObject* o) const { return o->active_self(); }

  engine::Runtime rt;
  // Indexed by mission_no, so the default valid levels are 0 to 14.
  std::vector<LevelData> level_data = std::vector<LevelData>(15);
  // A count of 10 gives clip0 to clip9 and so leaves out both door sounds.
  int clip_count = 12;
  bool with_ads = false;

  // These pointers own nothing. They are null before the first Load() and valid only as long as
  // the scene that Build() filled last.
  GameController* gc = nullptr;
  engine::Text* clock = nullptr;
  engine::Image* fuel_bar = nullptr;
  engine::Image* health_bar = nullptr;
  engine::Text* banner = nullptr;
  engine::Animator* banner_anim = nullptr;
  engine::Text* complete_time = nullptr;
  engine::GameObject* adspanel = nullptr;
  engine::GameObject* complete_dialog = nullptr;
  engine::GameObject* failed_dialog = nullptr;
  engine::Text* failed_reason = nullptr;
  engine::GameObject* refill_dialog = nullptr;
  engine::GameObject* repair_dialog = nullptr;
  engine::GameObject* objective = nullptr;
  engine::GameObject* door_button = nullptr;
  engine::GameObject* black = nullptr;
  engine::GameObject* tutorial = nullptr;
  HowToPlay* how_to_play = nullptr;
  engine::GameObject* tutorial_complete = nullptr;
  engine::AudioSource* hud_audio = nullptr;
  engine::AudioSource* fuel_audio = nullptr;
  vehicle::DrivingCamera* camera = nullptr;
  minimap::MapCanvasController* map = nullptr;
  engine::GameObject* spawner = nullptr;
  AdsManager* ads = nullptr;
  // Both lists run parallel to level_data and hold null where a level does not exist.
  std::vector<engine::GameObject*> levels;
  std::vector<MissionHandler*> handlers;
};

}  // namespace gameplay_test
