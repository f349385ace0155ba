// The gameplay scene: the city, the level routes, the bus start points, the
// camera, the HUD and every dialog, wired into the gameplay controller.
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene_marks.hpp"
#include "engine/physics/physics.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/ads/call_ads.hpp"
#include "game/ads/velto_rewarded_ad.hpp"
#include "game/dialogs/fuel_dialog_script.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/dialogs/level_objective.hpp"
#include "game/dialogs/mission_complete_dialog.hpp"
#include "game/dialogs/mission_failed_dialog.hpp"
#include "game/dialogs/pause_dialog.hpp"
#include "game/dialogs/settings_dialog.hpp"
#include "game/dialogs/settings_screen.hpp"
#include "game/guide/tutorial_animation.hpp"
#include "game/hud/back_key_pause.hpp"
#include "game/hud/coin_label.hpp"
#include "game/hud/headlight_look.hpp"
#include "game/menu/unlock_bus_dialog.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/scenery/large_map.hpp"
#include "game/scenery/level_look.hpp"
#include "game/scenery/under_water.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/city.hpp"
#include "game/scenes/cockpit_setup.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/hud_setup.hpp"
#include "game/scenes/rewarded_dialog.hpp"
#include "game/scenes/settings_setup.hpp"
#include "game/scenes/templates.hpp"
#include "game/scenes/traffic_setup.hpp"
#include "game/scenes/ui_kit.hpp"
#include "game/scenes/verdict_setup.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/driving_camera.hpp"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Scene;

// Gives each sound source an object of its own, so the HUD, the fuel and the beeps can sound at
// once without sharing a source.
engine::AudioSource& audio_source(Scene& scene, const std::string& name) {
  auto& o = scene.create(name);
  return o.add_component<engine::AudioSource>();
}

// The level route objects, each with its route record; all start inactive.
void build_levels(Scene& scene, const content::Content& c, GameController& gc,
                  std::vector<WalkableQuad>& walkable) {
  // One pass over the levels fills the controller's start points and its route objects together,
  // so the same index means the same level in both lists. The stop platforms go into the caller's
  // walkable list on the way.
  auto& root = scene.create("Levels");
  auto& starts = scene.create("BusStartingPositions");
  engine::Runtime& rt = scene.runtime();
  for (const auto& level : c.levels) {
    // The index counts from 0 and the names from 1: index 0 gives "Level1" and "BusStart1".
    const std::string n = std::to_string(level.index + 1);
    // The start point hangs under its own root and not under the route object, so it stays active
    // when the route is switched off below.
    auto& start = scene.create("BusStart" + n, &starts);
    place(start, level.start);
    gc.busStartingPosition.push_back(&start);

    auto& obj = scene.create("Level" + n, &root);
    // Its first two children mark the first two stops (the tutorial's arrow
    // points at them).
    for (std::size_t k = 0; k < 2; ++k) {
      // The index is held to the last stop: with a single stop, k = 1 becomes min(1, 0) = 0 and
      // both markers stand at that stop. A level must have at least one stop, since size() - 1
      // wraps round on an empty list.
      const auto& stop = level.stops[std::min(k, level.stops.size() - 1)];
      // The markers are found by their place among the children, so nothing may be created under
      // the route object before this loop.
      auto& marker = scene.create("StopMarker" + std::to_string(k + 1), &obj);
      marker.set_position(stop.placeholder.position + glm::vec3(0, 1.5f, 0));
    }
    auto& route = obj.add_component<MissionHandler>();
    // The lists are emptied first, so that whatever the component starts with cannot shift the
    // entries added below. Passengers and their waiting places are matched by index, and so are
    // stops and their places.
    route.passanger.clear();
    route.passanger_pos.clear();
    route.busstops.clear();
    route.busstops_pos.clear();
    for (const auto& p : level.passengers) {
      route.passanger.push_back(&build_passenger(scene, &obj, p));
      // The waiting place is an object beside the passenger, not a child, so it stays where it is
      // when the passenger walks off.
      auto& wait = scene.create(p.name + "Waiting", &obj);
      wait.set_position(p.waiting.position);
      wait.set_rotation(yaw_rotation(p.waiting.yaw));
      route.passanger_pos.push_back(&wait);
    }
    for (std::size_t k = 0; k < level.stops.size(); ++k) {
      const auto& stop = level.stops[k];
      auto& holder = scene.create("StopPlace" + std::to_string(k + 1), &obj);
      // The holder takes the stop's position and yaw, and the spots below are set in its local
      // space. Moving or turning the placeholder in the content therefore carries the standing
      // spots along.
      holder.set_position(stop.placeholder.position);
      holder.set_rotation(yaw_rotation(stop.placeholder.yaw));
      for (std::size_t s = 0; s < stop.spots.size(); ++s) {
        auto& spot = scene.create("Spot" + std::to_string(s + 1), &holder);
        spot.set_local_position(stop.spots[s]);
      }
      // This is the template, not a built stop. It is looked up by the path that register_game
      // used, so the templates must be registered before this scene is built.
      route.busstops.push_back(rt.find_template(stop_template_path(stop.template_name)));
      route.busstops_pos.push_back(&holder);
      route.stopTimer.push_back(stop.timer);
      // Only a stop whose template the content knows gets a platform and furniture; any other
      // still gets its holder, its spots and its timer, so the lists above keep one entry per
      // stop.
      if (const auto* t = c.find_stop(stop.template_name)) {
        // The platforms of every level are added, not just those of the level being played,
        // because the walkable areas are registered once for the whole scene.
        walkable.push_back(stop_platform(*t, stop.placeholder));
        // Beside the placeholder, not under it: its children are the
        // standing spots.
        auto& furniture =
            build_stop_furniture(scene, &obj, "StopFurniture" + std::to_string(k + 1), *t);
        // Placed with the same position and yaw as the holder, so furniture, platform and standing
        // spots line up though they hang on different objects.
        furniture.set_position(stop.placeholder.position);
        furniture.set_rotation(yaw_rotation(stop.placeholder.yaw));
      }
    }
    route.last_stop = level.last_stop;
    route.fair = level.fair;
    route.missionMinutes = level.minutes;
    route.missionSeconds = level.seconds;
    // The same object that went into the controller's start points above, so route and controller
    // agree on where the bus begins.
    route.bus_init_pos = &start;
    // Walkers hang under the route object, so they are switched on and off with their level.
    auto& walkers = scene.create("Walkers" + n, &obj);
    for (const auto& w : level.walkers) build_walker(scene, &walkers, w);
    obj.set_active(false);
    gc.levels.push_back(&obj);
  }
}

// Builds one HUD bar and hands back two things: the frame as the result, and the coloured fill
// through `out`, which is the part whose length the controller changes. The icon hangs 40 units
// left of the frame, so a bar placed at x 70 has its icon at x 30, still on the screen.
GameObject& bar(Scene& scene, GameObject& parent, const std::string& name, glm::vec2 pos,
                const std::string& icon, const glm::vec4& color, engine::Ref<engine::Image>& out) {
  auto& frame = ui::anchored(scene, parent, name + "Frame", {0, 1}, pos, {260, 34});
  ui::image(frame, {0, 0, 0, 0.5f}, "bar");
  auto& fill = ui::full(scene, frame, name);
  auto& img = ui::image(fill, color, "bar");
  // Horizontal fill shortens the picture from one side as the value drops, while the rectangle
  // keeps the full size of the frame.
  img.fill = engine::Image::Fill::Horizontal;
  out = &img;
  auto& ic = ui::anchored(scene, frame, name + "Icon", {0, 0.5f}, {-40, 0}, {34, 34});
  ui::image(ic, ui::kWhite, icon);
  return frame;
}

// The driving camera; the underwater look hangs on it too.
GameObject& build_camera_rig(Scene& scene, GameController& gc) {
  auto& rig = scene.create("CarCamera");
  rig.set_position({0, 8, -20});
  auto& cam = rig.add_component<engine::Camera>();
  // This is the camera that draws the screen. The mirrors' cameras, added later by
  // build_camera_views, draw offscreen into their panels.
  cam.is_main = true;
  cam.far_clip = 500.0f;
  auto& follow = rig.add_component<vehicle::DrivingCamera>();
  // The controller keeps both the rig object and its follow component. The rig is also returned,
  // because the camera views, the large map and the underwater look are attached to it later.
  gc.carCamera = &rig;
  gc.kivCam = &follow;
  return rig;
}

// The HUD's, the fuel's and the beeps' sound sources, and the clips the
// controller plays on them.
void build_sounds(Scene& scene, GameController& gc) {
  auto& hud_audio = audio_source(scene, "HudAudio");
  gc.audioSource = &hud_audio;
  // The order of this list matters: entries 0 to 4 are the male voices, 5 to 9 the female ones, 10
  // is the doors opening and 11 the doors closing. A clip inserted earlier would shift all that
  // follow.
  for (const char* who : {"male_voice_", "female_voice_"})
    for (int k = 1; k <= 5; ++k)
      gc.audioClips.push_back({who + std::to_string(k), 1.0, engine::AudioGroup::Voices});
  gc.audioClips.push_back({clips::kDoorsOpen, 1.0});
  gc.audioClips.push_back({clips::kDoorsClose, 1.0});
  auto& fuel_audio = audio_source(scene, "FuelAudio");
  gc.fuelFillingAudioSourc = &fuel_audio;
  gc.fuelWarning = {clips::kFuelWarning, 1.0};
  gc.fuelEnd = {clips::kFuelEmpty, 1.5};
  gc.beepAudioSource = &audio_source(scene, "BeepAudio");
}

// The clock, the level banner, the fuel and health bars and the coins.
engine::Text& build_gauges(Scene& scene, GameObject& hud, GameController& gc) {
  // The clock and bars sit below the top-left corner, where the advert
  // banner goes when it is up.
  auto& clock = ui::anchored(scene, hud, "ClockPanel", {0, 1}, {20, -96}, {190, 64});
  ui::image(clock, {0, 0, 0, 0.45f}, "panel");
  // The text starts empty and is handed to the controller by pointer.
  gc.mission_time_text = &ui::label(scene, clock, "MissionTime", "", {0, 0}, {190, 64}, 40.0f);
  auto& banner = ui::anchored(scene, hud, "LevelBanner", {0.5f, 1}, {0, -24}, {420, 60});
  // The text and the animator sit on the banner object itself, so an animation of the banner
  // carries the level number with it.
  gc.levelNumberText = &ui::text(banner, "", 40.0f);
  gc.levelNumberAnimator = &banner.add_component<engine::Animator>();
  // The left column is stacked by hand from the top: the clock runs from -96 to -160, the fuel bar
  // from -186 to -220, the health bar from -232 to -266, and the minimap starts at -278. Making
  // one of them taller means moving those below it.
  bar(scene, hud, "FuelBar", {70, -186}, "fuel", {0.95f, 0.8f, 0.2f, 1.0f}, gc.fuel_bar);
  bar(scene, hud, "HealthBar", {70, -232}, "health", {0.3f, 0.85f, 0.35f, 1.0f}, gc.healthBar);

  auto& coins = ui::anchored(scene, hud, "CoinsPanel", {1, 1}, {-110, -20}, {200, 56});
  ui::image(coins, {0, 0, 0, 0.45f}, "panel");
  auto& coin_text = ui::label(scene, coins, "UserEarningText", "", {20, 0}, {150, 56}, 32.0f);
  // CoinLabel looks after this text. It is also returned, since the rewarded video's dialog, built
  // much later, needs the same label.
  coins.add_component<CoinLabel>().label = &coin_text;
  ui::image(ui::anchored(scene, coins, "CoinIcon", {0, 0.5f}, {10, 0}, {36, 36}), ui::kWhite,
            "coin");
  return coin_text;
}

// The door and headlight buttons.
void build_drive_buttons(Scene& scene, GameObject& hud, GameController& gc) {
  // A named button passes its own name to the handler, and the controller tells the buttons apart
  // by it. The name is also what the "Door" key action taps, so it comes from the shared constant
  // and not from a literal.
  auto& door = ui::named_button(scene, hud, buttons::kDoor, "Door", {0, 0}, {150, 150},
                                [&gc](const std::string& n) { gc.Buttons(n); });
  auto* door_rect = door.get_component<engine::RectTransform>();
  // Anchors and pivot all go to the bottom right corner, so the position below measures from there
  // to the button's own corner: 40 in from the right and 220 up.
  door_rect->anchor_min = door_rect->anchor_max = door_rect->pivot = {1, 0};
  door_rect->anchored_position = {-40, 220};
  // Hidden from the start; the controller holds the pointer and can bring it up.
  door.set_active(false);
  gc.openDoorButton = &door;
  auto& lights = ui::named_button(
      scene, hud, buttons::kHeadLights, "", {0, 0}, {90, 90},
      [&gc](const std::string& n) { gc.Buttons(n); }, ui::kButtonGrey);
  auto* lights_rect = lights.get_component<engine::RectTransform>();
  // Measured from the top right corner: 90 wide and 240 in, the button covers 240 to 330 from the
  // edge, clear of the pause button at 20 to 100.
  lights_rect->anchor_min = lights_rect->anchor_max = lights_rect->pivot = {1, 1};
  lights_rect->anchored_position = {-240, -90};
  auto& lights_look = lights.add_component<HeadlightLook>();
  // The look reads the controller and changes the icon, so it needs both before it first runs.
  lights_look.controller = &gc;
  lights_look.icon = &ui::image(ui::rect(scene, lights, "HeadLightsIcon", {0, 0}, {56, 56}),
                                ui::kWhite, "headlight");
}

// The minimap, following the bus: its frame on the HUD and its map.
struct Minimap {
  // Both references point into the scene's objects and are valid only as long as the scene is.
  // They are kept together because the large map needs the frame as well as the map.
  GameObject& frame;
  minimap::MapCanvasController& map;
};
Minimap build_minimap(Scene& scene, GameObject& hud, GameController& gc) {
  // The minimap sits under the bars on the left: the bottom corners belong to
  // the on-screen steering and pedals where they are shown.
  auto& minimap_obj = ui::anchored(scene, hud, "Minimap", {0, 1}, {20, -278}, {180, 180});
  ui::image(minimap_obj, {0.1f, 0.12f, 0.15f, 0.7f}, "circle");
  auto& map = minimap_obj.add_component<minimap::MapCanvasController>();
  map.map_size = {180, 180};
  map.view_radius = 120.0f;
  gc.mapCanvasController = &map;
  // Drawn after the round background and 6 units larger, so the ring reaches 3 units past the map
  // on each side and covers its rim.
  ui::image(ui::rect(scene, minimap_obj, "MinimapFrame", {0, 0}, {186, 186}), ui::kWhite,
            "minimap_frame");

  return {minimap_obj, map};
}

// The level objective, shown at the start of every level but the first.
void build_objective_dialog(Scene& scene, GameObject& dialogs, GameController& gc,
                            const content::Content& c) {
  // A modal returns its inner panel, while the whole dialog is the panel's parent. Widgets go on
  // the panel; the script and the switching on and off belong to the parent, or the backdrop would
  // stay when the panel goes. The other modal dialogs below follow the same pattern.
  auto& objective = ui::modal(scene, dialogs, "ObjectiveDialog", "", {720, 380});
  auto& objective_parts = objective.parent()->add_component<LevelObjective>();
  // One title and one objective for each level, in content order, so the level index picks both.
  for (const auto& l : c.levels) {
    objective_parts.titles.push_back(l.title);
    objective_parts.objectives.push_back(l.objective);
  }
  objective_parts.title =
      &ui::label(scene, objective, "ObjectiveTitle", "", {0, 130}, {680, 50}, 36.0f);
  objective_parts.objective =
      &ui::label(scene, objective, "ObjectiveText", "", {0, 20}, {660, 150}, 28.0f);
  GameObject* objective_root = objective.parent();
  // The root is captured by value because the local pointer is gone by the time the button is
  // tapped; a capture by reference would dangle.
  ui::button(scene, objective, "ObjectiveOk", "Let's go", {0, -130}, {240, 70},
             [objective_root] { objective_root->set_active(false); });
  gc.objectiveDialog = objective_root;
}

// Wrecked bus: the rewarded offer.
void build_repair_dialog(Scene& scene, GameObject& dialogs, GameController& gc) {
  auto& repair_panel = ui::modal(scene, dialogs, "RepairBusDialog", "Bus wrecked", {600, 320});
  GameObject* repair_root = repair_panel.parent();
  ui::label(scene, repair_panel, "RepairText", "Watch a video to repair the bus.", {0, 30},
            {540, 60}, 28.0f);
  // The button only passes the wish on. The dialog is not closed here, so that is left to the
  // controller.
  ui::button(
      scene, repair_panel, "RepairBus", "Repair", {-110, -100}, {190, 70},
      [&gc] { gc.RepairBus(); }, ui::kButtonBlue);
  // Declining closes the dialog at once and tells the controller nothing, unlike giving up on an
  // empty tank.
  ui::button(
      scene, repair_panel, "CloseRepair", "Later", {110, -100}, {190, 70},
      [repair_root] { repair_root->set_active(false); }, ui::kButtonGrey);
  gc.repairBusDialog = repair_root;
}

// Empty tank: the rewarded offer, or giving the level up when no video
// comes. Built before the fuel station, which opens above it when the bus
// stands at a pump with a dry tank.
void build_refill_dialog(Scene& scene, GameObject& dialogs, GameController& gc) {
  auto& refill_panel = ui::modal(scene, dialogs, "RefillTankDialog", "Out of fuel", {600, 320});
  ui::label(scene, refill_panel, "RefillText", "Watch a video to fill the tank.", {0, 30},
            {540, 60}, 28.0f);
  // Neither button hides this dialog: watching and giving up both go to the controller, since
  // either one decides how the level goes on.
  ui::button(
      scene, refill_panel, "WatchAdToRefill", "Watch", {-120, -100}, {200, 70},
      [&gc] { gc.WatchAdToRefillFuelTank(); }, ui::kButtonBlue);
  ui::button(
      scene, refill_panel, "GiveUp", "Give up", {120, -100}, {200, 70},
      [&gc] { gc.GiveUpOnEmptyTank(); }, ui::kButtonGrey);
  gc.watchAdToRefillTankDialog = refill_panel.parent();
}

// The fuel station: litres bought with coins, or coins for a video.
FuelDialogScript& build_fuel_dialog(Scene& scene, GameObject& dialogs, GameController& gc) {
  auto& fuel_panel = ui::modal(scene, dialogs, "FuelDialog", "Fuel station", {640, 460});
  GameObject& fuel = *fuel_panel.parent();
  // The script and its sound source sit on the dialog's root, so they are active only while the
  // dialog is shown.
  auto& fuel_dialog = fuel.add_component<FuelDialogScript>();
  fuel_dialog.gameController = &gc;
  fuel_dialog.audioSource = &fuel.add_component<engine::AudioSource>();
  fuel_dialog.fuelRefill = {clips::kFuelRefill, 2.0};
  // The rate, 20 coins a litre, is plain text here and is not read from the script; a change of
  // price has to be made in both places.
  ui::label(scene, fuel_panel, "FuelPriceNote", "5 litres for 100 coins", {0, 140}, {560, 40},
            26.0f);
  fuel_dialog.userEarningText =
      &ui::label(scene, fuel_panel, "FuelEarningText", "", {0, 85}, {400, 50}, 34.0f);
  fuel_dialog.fuelFillingText =
      &ui::label(scene, fuel_panel, "FuelFillingText", "0", {0, 10}, {300, 60}, 44.0f);
  // One handler serves the five buttons, and the script sees only the name. The captions can be
  // reworded freely, but a changed name would no longer reach its action. Capturing the script by
  // reference is sound here, because it names the component itself, which stays after this
  // function returns.
  auto on_fuel = [&fuel_dialog](const std::string& n) { fuel_dialog.Buttons(n); };
  ui::named_button(scene, fuel_panel, "Minus", "-", {-200, 10}, {90, 80}, on_fuel, ui::kButtonGrey);
  ui::named_button(scene, fuel_panel, "Plus", "+", {200, 10}, {90, 80}, on_fuel, ui::kButtonGrey);
  // Wide enough for "Free coins" with some air.
  ui::named_button(scene, fuel_panel, "Fill", "Fill", {-195, -150}, {180, 70}, on_fuel);
  ui::named_button(scene, fuel_panel, "Cancel", "Cancel", {0, -150}, {180, 70}, on_fuel,
                   ui::kButtonGrey);
  ui::named_button(scene, fuel_panel, "FreeCash", "Free coins", {195, -150}, {180, 70}, on_fuel,
                   ui::kButtonBlue);
  fuel.set_active(false);
  gc.fuelDialog = &fuel;
  // Returned so that the caller can link the rewarded video's dialog, which has to be built later
  // to lie above this one.
  return fuel_dialog;
}

// The results, above every offer and the fuel station: a level that has
// ended leaves nothing else to tap. Mission complete, with the new-bus notice.
MissionCompleteDialog& build_complete_dialog(Scene& scene, GameObject& dialogs, GameController& gc,
                                             const content::Content& c) {
  auto& done_panel =
      ui::modal(scene, dialogs, "MissionCompleteDialog", "Mission complete", {760, 520});
  GameObject& done = *done_panel.parent();
  auto& done_dialog = done.add_component<MissionCompleteDialog>();
  done_dialog.gameController = &gc;
  done_dialog.audioSource = &done.add_component<engine::AudioSource>();
  // The clip is set on the source itself, so playing the source needs no further choice of sound.
  done_dialog.audioSource->clip = {clips::kMissionComplete, 2.0};
  ui::label(scene, done_panel, "RewardCaption", "Fare", {-150, 150}, {200, 40}, 28.0f);
  done_dialog.earningText =
      &ui::label(scene, done_panel, "EarningText", "", {80, 150}, {260, 50}, 40.0f);
  ui::label(scene, done_panel, "TimeLeftCaption", "Time left", {-150, 90}, {200, 40}, 28.0f);
  // The dialog has two time texts with different owners: this one is handed to the controller,
  // while TimeText below goes to the dialog's script.
  gc.missionCompleteTimeText =
      &ui::label(scene, done_panel, "CompletionTimeText", "", {80, 90}, {260, 50}, 40.0f);
  done_dialog.timeText = &ui::label(scene, done_panel, "TimeText", "", {0, 40}, {400, 36}, 24.0f);
  // The prices keep the order of the content's buses, so the index of a price is the index of its
  // bus.
  for (const auto& b : c.buses) done_dialog.busPrice.push_back(b.price);
  // These names are used outside this dialog too: the tutorial's closing dialog calls the same
  // handler with "Menu" and "Next".
  auto on_done = [&done_dialog](const std::string& n) { done_dialog.Buttons(n); };
  ui::named_button(scene, done_panel, "Restart", "Restart", {-270, -200}, {170, 70}, on_done,
                   ui::kButtonGrey);
  ui::named_button(scene, done_panel, "Menu", "Menu", {-90, -200}, {170, 70}, on_done,
                   ui::kButtonGrey);
  ui::named_button(scene, done_panel, "Garage", "Garage", {90, -200}, {170, 70}, on_done,
                   ui::kButtonBlue);
  ui::named_button(scene, done_panel, "Next", "Next", {270, -200}, {170, 70}, on_done);
  auto& notice = ui::dialog(scene, done_panel, "NewBusNotification", "", {640, 130}, false);
  // Moved down from the middle: 130 high and centred at -70, the notice spans -5 to -135. That
  // leaves the time text above it free, and the row of buttons below, whose tops are at -165.
  notice.get_component<engine::RectTransform>()->anchored_position = {0, -70};
  ui::label(scene, notice, "NewBusText", "You can afford a new bus!", {-120, 0}, {380, 50}, 26.0f);
  auto& unlock = notice.add_component<UnLockBusDialog>();
  // The notice has a handler of its own, so its "UnLockBus" and "Close" go to the unlock script
  // and never to the results dialog around it.
  auto on_unlock = [&unlock](const std::string& n) { unlock.Buttons(n); };
  ui::named_button(scene, notice, "UnLockBus", "Get it", {150, 0}, {150, 60}, on_unlock,
                   ui::kButtonBlue);
  auto& close_notice =
      ui::named_button(scene, notice, "Close", "", {270, 0}, {50, 50}, on_unlock, ui::kButtonGrey);
  ui::image(ui::rect(scene, close_notice, "CloseIcon", {0, 0}, {26, 26}), ui::kWhite, "close");
  done_dialog.newBusUnlockNotification = &notice;
  gc.missionCompleteDialog = &done;
  return done_dialog;
}

// Builds the dialog of a lost level. The controller gets the root to show it and the reason text
// to fill in, while the line below the reason is fixed. The buttons go by name to the dialog's own
// script.
void build_failed_dialog(Scene& scene, GameObject& dialogs, GameController& gc) {
  auto& failed_panel =
      ui::modal(scene, dialogs, "MissionFailedDialog", "Mission failed", {620, 360});
  GameObject& failed = *failed_panel.parent();
  auto& failed_dialog = failed.add_component<MissionFailedDialog>();
  auto on_failed = [&failed_dialog](const std::string& n) { failed_dialog.Buttons(n); };
  gc.missionFailedReasonText =
      &ui::label(scene, failed_panel, "FailedReason", "", {0, 80}, {560, 44}, 32.0f);
  ui::label(scene, failed_panel, "FailedText", "The passengers will have to wait.", {0, 25},
            {560, 50}, 28.0f);
  ui::named_button(scene, failed_panel, "Restart", "Restart", {-190, -110}, {170, 70}, on_failed);
  ui::named_button(scene, failed_panel, "Menu", "Menu", {0, -110}, {170, 70}, on_failed,
                   ui::kButtonGrey);
  ui::named_button(scene, failed_panel, "RateUs", "Rate us", {190, -110}, {170, 70}, on_failed,
                   ui::kButtonBlue);
  gc.missionFailedDialog = &failed;
}

// The pause dialog's panel; its controls button is added once the controls
// dialog exists (build_pause_controls).
GameObject& build_pause_dialog(Scene& scene, GameObject& dialogs) {
  // The panel is returned and not the root, because two more buttons are added to it later. The
  // five are spaced 85 apart from 145 down to -195. A sixth at -280 would fall outside the panel,
  // which ends at -270.
  auto& pause_panel = ui::modal(scene, dialogs, "PauseDialog", "Paused", {560, 540});
  GameObject& pause = *pause_panel.parent();
  auto& pause_dialog = pause.add_component<PauseDialog>();
  auto on_pause = [&pause_dialog](const std::string& n) { pause_dialog.Buttons(n); };
  ui::named_button(scene, pause_panel, "Resume", "Resume", {0, 145}, {300, 70}, on_pause);
  ui::named_button(scene, pause_panel, "Restart", "Restart", {0, 60}, {300, 70}, on_pause,
                   ui::kButtonGrey);
  ui::named_button(scene, pause_panel, "Home", "Home", {0, -25}, {300, 70}, on_pause,
                   ui::kButtonGrey);
  return pause_panel;
}

// Controls: the steering choice, opened by the tutorial and from the pause
// dialog, so built after it to open on top of it.
SettingsDialog& build_settings_dialog(Scene& scene, GameObject& dialogs) {
  auto& settings_panel = ui::modal(scene, dialogs, "SettingsDialog", "Controls", {700, 400});
  GameObject* settings_root = settings_panel.parent();
  auto& settings = settings_root->add_component<SettingsDialog>();
  auto on_settings = [&settings](const std::string& n) { settings.Buttons(n); };
  // Three arrays matched by index: the first holds the names the script receives, the last what
  // the player reads. The option named "Accelerometer", for example, is shown as "Tilt". An entry
  // added to one needs its partners and a higher loop count.
  const char* options[] = {"Buttons", "Steering", "Accelerometer"};
  const char* icons[] = {"arrow_left", "wheel", "phone"};
  const char* captions[] = {"Buttons", "Steering wheel", "Tilt"};
  // Built before the options so that it lies behind them. At 170 against their 150 it shows as a
  // rim 10 units wide round the option it stands on.
  auto& highlighter = ui::rect(scene, settings_panel, "Highlighter", {-210, 30}, {170, 170});
  ui::image(highlighter, {1.0f, 0.8f, 0.2f, 0.9f}, "rounded");
  settings.highLighter = highlighter.get_component<engine::RectTransform>();
  for (int i = 0; i < 3; ++i) {
    // The columns are centred on the panel: i = 0, 1, 2 gives x = -210, 0, 210. The captions below
    // use the same sum and must change with it.
    auto& opt = ui::named_button(scene, settings_panel, options[i], "", {-210.0f + 210.0f * i, 30},
                                 {150, 150}, on_settings, ui::kButtonGrey);
    ui::image(ui::rect(scene, opt, std::string(options[i]) + "Icon", {0, 0}, {90, 90}), ui::kWhite,
              icons[i]);
    ui::label(scene, settings_panel, std::string(options[i]) + "Caption", captions[i],
              {-210.0f + 210.0f * i, -80}, {200, 30}, 22.0f);
    // Kept in the order of the options, so index 0 is the buttons, 1 the wheel and 2 the tilt.
    settings.controllersPosition.push_back(opt.get_component<engine::RectTransform>());
  }
  // The choice is confirmed while the dialog is still active, and only then is the dialog hidden;
  // OkButton may touch the tutorial, which build_tutorial links to this script.
  ui::button(scene, settings_panel, "OK", "OK", {0, -140}, {200, 70}, [&settings, settings_root] {
    settings.OkButton();
    settings_root->set_active(false);
  });
  return settings;
}

// The ways into the pause: the HUD's pause button (with its advert), the
// window's focus button and the back key, and the pause dialog's ways to the
// controls dialog and the settings screen.
void build_pause_controls(Scene& scene, GameObject& hud, GameController& gc,
                          GameObject& pause_panel, GameObject* settings_root,
                          GameObject* settings_screen) {
  GameObject& pause = *pause_panel.parent();
  // The controls open on top while the pause dialog stays active beneath, so closing them leads
  // back to it.
  ui::button(
      scene, pause_panel, "Controls", "Controls", {0, -110}, {300, 70},
      [settings_root] { settings_root->set_active(true); }, ui::kButtonBlue);
  ui::button(
      scene, pause_panel, "Settings", "Settings", {0, -195}, {300, 70},
      [settings_screen] { settings_screen->set_active(true); }, ui::kButtonBlue);
  auto& pause_button = ui::button(
      scene, hud, "Pause", "", {0, 0}, {80, 80},
      [&pause, &gc] {
        // The dialog goes up before the advert is asked for, so it is already in place when the
        // advert ends or if none comes.
        pause.set_active(true);
        gc.pausebtnAds();
      },
      ui::kButtonGrey, "");
  auto* pause_rect = pause_button.get_component<engine::RectTransform>();
  pause_rect->anchor_min = pause_rect->anchor_max = pause_rect->pivot = {1, 1};
  pause_rect->anchored_position = {-20, -90};
  ui::image(ui::rect(scene, pause_button, "PauseIcon", {0, 0}, {48, 48}), ui::kWhite, "pause");
  // The window pauses through this one when it loses the focus: the same
  // dialog, without the advert the player's own tap asks for. It has no area,
  // so no pointer reaches it.
  ui::button(
      scene, hud, buttons::kFocusPause, "", {0, 0}, {0, 0}, [&pause] { pause.set_active(true); },
      ui::kButtonGrey, "");
  // The back key has an object of its own: on the pause dialog it would sleep whenever that dialog
  // is hidden, just when the key has to open it.
  auto& back_key = scene.create("BackKeyPause").add_component<BackKeyPause>();
  back_key.controller = &gc;
  back_key.pauseDialog = &pause;
  // The same input key that the "Pause" key action presses, so a rebound pause key reaches this
  // script without any change here.
  back_key.pause_key = kPauseKey;
  // The two screens that the pause dialog opens above itself. Another screen opened from there
  // belongs in this list too.
  back_key.over.push_back(settings_root);
  back_key.over.push_back(settings_screen);
}

// The large map over the whole screen, fitted to the city's extent, and
// the HUD button that opens it.
void build_large_map(Scene& scene, GameObject& hud, GameObject& dialogs, const content::Content& c,
                     GameObject& minimap_obj, minimap::MapCanvasController& map, GameObject& rig) {
  auto& city_bounds = scene.create("CityBounds");
  city_bounds.add_component<engine::MapBoundsMark>();
  // The ground rectangle is flat, so its second coordinate becomes the world's z. A centre of (10,
  // 20) and a size of (400, 300) give the position (10, 0, 20) and the scale (400, 1, 300).
  const glm::vec2 city_centre = c.city.ground.center(), city_size = c.city.ground.size();
  city_bounds.set_position({city_centre.x, 0.0f, city_centre.y});
  city_bounds.set_local_scale({city_size.x, 1.0f, city_size.y});
  // The control sits on the HUD and not on the map it opens, because the map starts inactive and
  // could not answer the button.
  auto& large = scene.create("LargeMapControl", &hud);
  auto& large_map = large.add_component<LargeMap>();
  auto& big = ui::full(scene, dialogs, "LargeMap");
  ui::image(big, {0.08f, 0.1f, 0.13f, 0.95f});
  auto& big_map = big.add_component<minimap::MapCanvasController>();
  big_map.map_size = {700, 700};
  big_map.view_radius = 260.0f;
  big_map.rotate_with_player = false;
  big_map.circular = false;
  // The link sits on the minimap, which is active from the start, while the large map is hidden.
  // No player is set on the large map here; it is to share the minimap's.
  auto& same_player = minimap_obj.add_component<minimap::SamePlayer>();
  same_player.from = &map;
  same_player.to = &big_map;
  big.set_active(false);
  auto& close_map = ui::button(
      scene, dialogs, "CloseMap", "Close", {540, 300}, {160, 64},
      [&large_map] { large_map.CloseMapButton(); }, ui::kButtonGrey);
  // The close button is a sibling of the map and not its child, so it has to be hidden separately,
  // and the control gets a pointer to each.
  close_map.set_active(false);
  auto& map_button = ui::button(
      scene, hud, "MapButton", "", {0, 0}, {70, 70}, [&large_map] { large_map.ShowMapButton(); },
      ui::kButtonGrey);
  auto* map_rect = map_button.get_component<engine::RectTransform>();
  // Measured from the top left corner like the minimap. That one ends at x 200 and y -458; this
  // button starts at x 210 and, 70 high from -388, ends at -458 as well.
  map_rect->anchor_min = map_rect->anchor_max = map_rect->pivot = {0, 1};
  map_rect->anchored_position = {210, -388};  // beside the minimap's foot
  ui::image(ui::rect(scene, map_button, "MapIcon", {0, 0}, {44, 44}), ui::kWhite, "map");
  // The buttons' callbacks use the control only when tapped, so its pointers can be filled in
  // after the buttons are made.
  large_map.map = &big;
  large_map.mainCamera = &rig;
  large_map.mapParts = &minimap_obj;
  large_map.closeMapButton = &close_map;
}

// The first level's tutorial: its hints, its timeline and its coach.
HowToPlay& build_tutorial(Scene& scene, GameObject& hud, GameController& gc,
                          SettingsDialog& settings, RouteGuide& route_guide) {
  GameObject* settings_root = &settings.game_object();
  // Two nested layers: the outer one is switched off as a whole at the end, while the inner one
  // carries the scripts and hints, whose own states are kept.
  auto& tutorial = ui::full(scene, hud, "Tutorial");
  auto& guide = ui::full(scene, tutorial, "HowToPlay");
  ui::image(guide, {0, 0, 0, 0.0f});  // catches touches until the arrow is on
  auto& how = guide.add_component<HowToPlay>();
  how.gameController = &gc;
  how.anim = &guide.add_component<engine::Animator>();
  how.settingDialog = settings_root;
  // The link goes both ways: the tutorial knows the controls dialog, and the dialog's script knows
  // the tutorial.
  settings.howToPlay = &how;
  // Hints start hidden, and the intro is then switched on as the first to be seen. The helper
  // captures local names by reference, which is fine only because it is used within this function
  // and not stored.
  auto hint = [&](const char* name, const char* caption) -> GameObject& {
    auto& t = tutorial_hint(scene, guide, name, caption);
    t.set_active(false);
    return t;
  };
  auto& intro = hint("IntroLabel", "Welcome, driver! Pick your controls first.");
  intro.set_active(true);
  how.tapOnDoorLable = &hint("TapOnDoorLabel", "Tap the door button to open the doors.");
  how.tapOnDoorAgainLable =
      &hint("TapOnDoorAgainLabel", "Everyone is aboard: tap the door button again.");
  how.followtheMapLable =
      &hint("FollowTheMapLabel", "Follow the arrow and the map to the next stop.");
  auto& timeline = guide.add_component<TutorialAnimation>();
  timeline.howToPlay = &how;
  // The timeline and the tutorial script share one animator, so both work on the same animation
  // state.
  timeline.anim = how.anim;
  timeline.introLabel = &intro;
  // The coach takes two of the hints as references, so they must be set before this call.
  build_tutorial_coach(scene, guide, how, gc, route_guide, *how.tapOnDoorLable,
                       *how.tapOnDoorAgainLable);
  // Switched off last, after every part is linked. The hints keep their own state, so the intro is
  // the one showing when the tutorial comes on.
  tutorial.set_active(false);
  gc.howToPlay = &how;
  return how;
}

// The tutorial's end: back to the menu or on to the next level.
void build_tutorial_complete_dialog(Scene& scene, GameObject& dialogs, HowToPlay& how,
                                    MissionCompleteDialog& done_dialog) {
  auto& tut_done_panel =
      ui::modal(scene, dialogs, "TutorialCompleteDialog", "Well driven!", {640, 380});
  ui::label(scene, tut_done_panel, "TutorialDoneText", "You have finished the tutorial.", {0, 50},
            {580, 60}, 30.0f);
  GameObject* tut_done = tut_done_panel.parent();
  // Leaving goes through the results dialog's handler, so the tutorial ends by the same path as
  // any other level.
  ui::button(
      scene, tut_done_panel, "TutorialMenu", "Menu", {-120, -110}, {200, 70},
      [&done_dialog] { done_dialog.Buttons("Menu"); }, ui::kButtonGrey);
  ui::button(scene, tut_done_panel, "TutorialNext", "Next level", {120, -110}, {200, 70},
             [&done_dialog, tut_done] {
               // This dialog is hidden first, so it is out of the way whatever the results dialog
               // does with "Next".
               tut_done->set_active(false);
               done_dialog.Buttons("Next");
             });
  how.tutorialCompleteDialog = tut_done;
}

// Over everything: the parking blackout and the advert panel; under the
// dialogs, the underwater tint (switched by the camera rig).
void build_overlays(Scene& scene, GameController& gc, GameObject& rig, const content::Content& c,
                    const CityParts& city) {
  // The canvases are layered by number: the cockpit at -1, the HUD at 0, the underwater tint at 5,
  // the dialogs at 10 and this overlay at 20. A new canvas has to fit into that order.
  auto& overlay = ui::canvas(scene, "Overlay", 20);
  auto& black = ui::full(scene, overlay, "BlackImage");
  ui::image(black, ui::kBlack);
  black.set_active(false);
  gc.blackImage = &black;
  auto& ads_panel = ui::full(scene, overlay, "AdsPanel");
  ui::image(ads_panel, {0, 0, 0, 0.8f});
  ui::label(scene, ads_panel, "AdsPanelText", "Advertisement", {0, 0}, {600, 80}, 40.0f);
  ads_panel.set_active(false);
  gc.adspanel = &ads_panel;
  // The tint lies over the world and the HUD but under the dialogs: the
  // failed dialog that the water brings must read clear.
  auto& tint_canvas = ui::canvas(scene, "UnderWaterTint", 5);
  auto& underwater = ui::full(scene, tint_canvas, "UnderWaterLook");
  // The tint covers the whole screen, so it must not take pointer hits, or no tap would reach the
  // HUD below it.
  ui::image(underwater, {0.0f, 0.35f, 0.6f, 0.55f}).raycast_target = false;
  underwater.set_active(false);
  auto& under = rig.add_component<UnderWater>();
  // The level is a whole number, rounded down: a surface at 2.7 gives 2, and one at -0.4 gives -1,
  // where a plain cast would give 0. Only the first water of the city counts, and a city without
  // water gives 0.
  under.underwaterLevel =
      c.city.water.empty() ? 0 : static_cast<int>(std::floor(c.city.water.front().surface));
  under.underWaterEnvoirnment = &underwater;
  // This pointer is null when the city was built without a sky dome.
  under.outWaterEnvoirnment = city.sky_dome;
}

}  // namespace

// Builds the whole scene in one go; the order of the calls carries the dependencies. The
// controller comes early because nearly every builder stores pointers in it. The rig, the coin
// text, the route guide and the dialogs' scripts are returned by one builder and passed to a later
// one. Among the dialogs the order also decides which lies on top, so moving a call can change
// what covers what.
void build_gameplay_scene(Scene& scene, const content::Content& c) {
  CityParts city = build_city(scene, c);
  auto& gc = scene.create("GameController").add_component<GameController>();
  build_levels(scene, c, gc, city.walkable);
  // Only after the levels, which have added their stop platforms to the city's list; registered
  // earlier, the platforms would be missing from the walkable areas.
  register_walkable(scene, city.walkable);
  GameObject& rig = build_camera_rig(scene, gc);
  gc.trafficSpwaner = &build_traffic_spawner(scene, c);
  auto& ads = scene.create("AdsManager");
  ads.add_component<AdsManager>();
  ads.add_component<CallAds>();
  build_sounds(scene, gc);

  // The HUD.
  auto& hud = ui::canvas(scene, "HUD", 0);
  engine::Text& coin_text = build_gauges(scene, hud, gc);
  build_drive_buttons(scene, hud, gc);
  const Minimap minimap = build_minimap(scene, hud, gc);
  RouteGuide& route_guide = build_route_guide(scene, hud, gc, c);
  build_speedometer(scene, hud, gc);
  build_boarding_panel(scene, hud, gc);
  build_camera_views(scene, rig, hud, gc);

  // Day or night, dry or wet, per level.
  auto& look = scene.create("LevelLook").add_component<LevelLook>();
  look.controller = &gc;
  for (const auto& l : c.levels) {
    // One entry for each level in content order, so the level index picks night and rain alike.
    look.night_by_level.push_back(l.night);
    look.rain_by_level.push_back(l.rain);
  }

  // The dialogs, each built after those it opens above.
  auto& dialogs = ui::canvas(scene, "Dialogs", 10);
  dialogs.add_component<engine::DialogLayerMark>();
  build_objective_dialog(scene, dialogs, gc, c);
  build_repair_dialog(scene, dialogs, gc);
  build_refill_dialog(scene, dialogs, gc);
  FuelDialogScript& fuel_dialog = build_fuel_dialog(scene, dialogs, gc);
  // The rewarded video: coins for a watched video (here and above the fuel
  // dialog, which opens it).
  fuel_dialog.veltoRewardedAdDialog = &rewarded_dialog(scene, dialogs, &coin_text).game_object();
  MissionCompleteDialog& done_dialog = build_complete_dialog(scene, dialogs, gc, c);
  build_failed_dialog(scene, dialogs, gc);
  GameObject& pause_panel = build_pause_dialog(scene, dialogs);
  SettingsDialog& settings = build_settings_dialog(scene, dialogs);
  SettingsScreen& settings_screen = build_settings_screen(scene, dialogs);
  // The pause buttons need the controls dialog and the settings screen, so this waits until both
  // are built.
  build_pause_controls(scene, hud, gc, pause_panel, &settings.game_object(),
                       &settings_screen.game_object());
  // Built after the other dialogs on the same canvas, so the map covers them while it is open.
  build_large_map(scene, hud, dialogs, c, minimap.frame, minimap.map, rig);

  // The tutorial needs the controls dialog and the route guide, and its closing dialog below needs
  // the tutorial and the results dialog, hence this order.
  HowToPlay& how = build_tutorial(scene, hud, gc, settings, route_guide);
  build_tutorial_complete_dialog(scene, dialogs, how, done_dialog);
  build_overlays(scene, gc, rig, c, city);

  // What the riders thought of the drive, on the dialogs that close a level.
  build_ride_verdict(scene, c, gc);
}

}  // namespace scenes
