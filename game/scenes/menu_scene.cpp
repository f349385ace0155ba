// The menu scene: main screen, garage with its showroom, level selection,
// loading screen, exit dialog, free coins and the controls selector.
#include <cmath>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/ads/call_ads.hpp"
#include "game/ads/velto_rewarded_ad.hpp"
#include "game/dialogs/controller_selection.hpp"
#include "game/dialogs/settings_screen.hpp"
#include "game/menu/main_menu.hpp"
#include "game/menu/showroom_mirror.hpp"
#include "game/menu/vehicle_specification.hpp"
#include "game/scenery/object_rotation.hpp"
#include "game/scenery/rotate_around.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/level_tiles.hpp"
#include "game/scenes/rewarded_dialog.hpp"
#include "game/scenes/settings_setup.hpp"
#include "game/scenes/templates.hpp"
#include "game/scenes/ui_kit.hpp"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Scene;

// A bar of the stats panel: a frame and a fill whose x scale shows the value.
GameObject& stat_bar(Scene& scene, GameObject& parent, const std::string& name,
                     const std::string& caption, float y) {
  // Right-aligned against the bar would be nicer, but centred in a box that
  // stays inside the panel keeps "Handling" off the panel's edge.
  ui::label(scene, parent, name + "Caption", caption, {-125, y}, {130, 36}, 24.0f);
  auto& frame = ui::rect(scene, parent, name + "Frame", {60, y}, {240, 22});
  ui::image(frame, {0, 0, 0, 0.5f}, "bar");
  // The fill is a child of the frame, anchored at the middle of its left edge and as large as the
  // frame, so an x scale of 1 is a full bar and 0 an empty one.
  auto& fill = ui::anchored(scene, frame, name, {0, 0.5f}, {0, 0}, {240, 22});
  ui::image(fill, {0.3f, 0.8f, 0.4f, 1.0f}, "bar");
  fill.set_local_scale({0.0f, 1.0f, 1.0f});
  return fill;
}

// The city around the showroom: a skyline in a ring, lawns and trees, so
// the menu and the garage stand in front of the town the buses drive.
void build_backdrop(Scene& scene) {
  auto& root = scene.create("Skyline");
  // The heights are stacked to keep the flat surfaces from flickering against each other: the lawn
  // lies at -0.12, the top of the road disc at -0.16 + 0.05 = -0.11, and the top of the showroom
  // floor at 0.
  auto& ground = mesh(scene, &root, "SkylineGround", engine::MeshShape::Plane, {420, 1, 420},
                      {0, -0.12f, 0}, {0.45f, 0.62f, 0.36f, 1.0f}, "grass");
  ground.get_component<engine::MeshRenderer>()->cast_shadow = false;
  mesh(scene, &root, "SkylineRoad", engine::MeshShape::Cylinder, {60, 0.1f, 60}, {0, -0.16f, 0},
       {0.33f, 0.34f, 0.36f, 1.0f}, "road");
  const glm::vec3 walls[] = {{0.82f, 0.78f, 0.7f},
                             {0.7f, 0.58f, 0.5f},
                             {0.86f, 0.84f, 0.74f},
                             {0.6f, 0.66f, 0.72f},
                             {0.78f, 0.68f, 0.58f}};
  for (int i = 0; i < 26; ++i) {
    // The i % 3 term breaks up the even spacing: buildings 0, 1, 2 and 3 stand at 0, 1.3, 2.6 and
    // 3 steps of 1/26 turn, so the gaps run 1.3, 1.3, 0.4 and then repeat.
    const float a = 6.2831853f * (static_cast<float>(i) + 0.3f * static_cast<float>(i % 3)) / 26.0f;
    const float radius = 85.0f + 14.0f * static_cast<float>((i * 7) % 4);
    // Cycles through 8, 28, 24, 20, 16 and 12. Together with the four radii and five wall colours
    // the pattern would repeat after 60 buildings, so no two of these 26 share the same
    // combination.
    const float height = 8.0f + 4.0f * static_cast<float>((i * 5) % 6);
    const glm::vec2 size{18.0f + 4.0f * static_cast<float>(i % 3), 14.0f};
    auto& b = mesh(scene, &root, "SkylineBuilding" + std::to_string(i + 1), engine::MeshShape::Box,
                   {size.x, height, size.y},
                   {radius * std::sin(a), height * 0.5f - 0.1f, radius * std::cos(a)},
                   rgba(walls[i % 5]), "building");
    // Turns the building by its own angle around the ring, so its depth points along the radius
    // and the wide side faces the showroom.
    b.set_local_rotation(yaw_rotation(glm::degrees(a)));
  }
  for (int i = 0; i < 18; ++i) {
    const float a = 6.2831853f * (static_cast<float>(i) + 0.5f) / 18.0f;
    const glm::vec3 at{36.0f * std::sin(a), 0.0f, 36.0f * std::cos(a)};
    mesh(scene, &root, "SkylineTrunk" + std::to_string(i + 1), engine::MeshShape::Cylinder,
         {0.4f, 2.4f, 0.4f}, at + glm::vec3(0, 1.2f, 0), {0.4f, 0.28f, 0.18f, 1.0f}, "wood");
    mesh(scene, &root, "SkylineCrown" + std::to_string(i + 1), engine::MeshShape::Sphere,
         {3.2f, 3.4f, 3.2f}, at + glm::vec3(0, 3.6f, 0),
         {0.28f + 0.04f * static_cast<float>(i % 3), 0.52f, 0.25f, 1.0f}, "foliage");
  }
  // These settings belong to the scene, not to the skyline, so they light the showroom too. The
  // fog begins at 70: the turntable and the trees, at most about 50 from the camera's starting
  // place, stay clear, while the far buildings fade into it.
  engine::RenderSettings& look = scene.render_settings();
  look.ambient = {0.5f, 0.52f, 0.57f};
  look.sun_direction = {-0.55f, -0.75f, 0.5f};
  look.fog = true;
  look.fog_color = {0.74f, 0.82f, 0.9f, 1.0f};
  look.fog_start = 70.0f;
  look.fog_end = 320.0f;
}

// The showroom: a turntable with the buses, and the camera that orbits it.
struct Showroom {
  // References to objects that live in the scene, gathered so that build_menu_scene can pass them
  // on: the mirror to the garage, the rest to the camera's orbit. The struct owns nothing.
  GameObject& turntable;
  ShowroomMirror& mirror;
  GameObject& camera;
  GameObject& camera_start;
};

// Models go into the mirror in the order of c.buses. build_garage later adds the entries in the
// same order, and ShowroomMirror pairs the two lists by index, so skipping or sorting buses in one
// place would show the wrong bus.
Showroom build_showroom(Scene& scene, const content::Content& c) {
  auto& showroom = scene.create("Showroom");
  mesh(scene, &showroom, "ShowroomFloor", engine::MeshShape::Cylinder, {30, 0.2f, 30},
       {0, -0.1f, 0}, {0.25f, 0.27f, 0.3f, 1.0f}, "sidewalk");
  auto& turntable = scene.create("Turntable", &showroom);
  auto& spin = turntable.add_component<ObjectRotation>();
  spin.speed = 12.0f;
  spin.y = true;
  auto& mirror = showroom.add_component<ShowroomMirror>();
  for (const auto& bus : c.buses) {
    auto& model = scene.create(bus.name + "Model", &turntable);
    add_bus_look(scene, model, bus);
    model.set_active(false);
    mirror.models.push_back(&model);
  }
  // An empty object used as a mark: the camera copies its pose below, and the orbit later gets it
  // as defaultPos. It stands about 13.6 from the turntable's axis and looks at a point 1.4 above
  // the floor.
  auto& camera_start = scene.create("MenuCameraStart");
  camera_start.set_position({8.0f, 3.6f, -11.0f});
  camera_start.look_at({0, 1.4f, 0});
  auto& camera = scene.create("MenuCamera");
  auto& cam = camera.add_component<engine::Camera>();
  cam.is_main = true;
  cam.background = {0.12f, 0.14f, 0.2f, 1.0f};
  cam.clear = engine::CameraClear::Skybox;
  build_backdrop(scene);
  camera.set_position(camera_start.position());
  camera.set_rotation(camera_start.rotation());
  return {turntable, mirror, camera, camera_start};
}

// The menu's controller, its sounds and the advertising facade.
MainMenu& build_menu_controller(Scene& scene) {
  auto& menu_obj = scene.create("MainMenu");
  auto& menu = menu_obj.add_component<MainMenu>();
  auto& audio = menu_obj.add_component<engine::AudioSource>();
  menu.audio_source = &audio;
  menu.defualtClip = {clips::kClick, 0.2};
  menu.backClip = {clips::kBack, 0.2};
  menu.unlockBusClip = {clips::kUnlockBus, 1.0};
  auto& ads = scene.create("AdsManager");
  ads.add_component<AdsManager>();
  ads.add_component<CallAds>();
  return menu;
}

// Coins, on every screen.
void build_coins(Scene& scene, GameObject& ui_root, MainMenu& menu) {
  // Parented to the canvas and not to a screen, so switching screens leaves it up.
  auto& coins = ui::anchored(scene, ui_root, "CoinsPanel", {1, 1}, {-20, -20}, {220, 60});
  ui::image(coins, {0, 0, 0, 0.5f}, "panel");
  menu.earning_text = &ui::label(scene, coins, "UserEarningText", "", {20, 0}, {160, 60}, 32.0f);
  ui::image(ui::anchored(scene, coins, "CoinIcon", {0, 0.5f}, {12, 0}, {38, 38}), ui::kWhite,
            "coin");
}

// The main screen: title, play, free coins and the bottom row.
GameObject& build_main_screen(Scene& scene, GameObject& ui_root, MainMenu& menu) {
  // Unlike the garage and the level screen, this one is left active, so it is what the menu opens
  // with.
  auto& main = ui::full(scene, ui_root, "MenuButtons");
  ui::label(scene, main, "GameTitle", "KERBSIDE", {0, 220}, {800, 110}, 96.0f).bold = true;
  ui::label(scene, main, "GameSubtitle", "city bus driver", {0, 150}, {800, 50}, 34.0f);
  // The button callbacks capture the MainMenu by reference. That object belongs to the scene, so
  // the reference stays good after this function returns, for as long as the component exists.
  ui::button(scene, main, "PlayButton", "Play", {0, 30}, {320, 96},
             [&menu] { menu.PlayGameButton(); });
  ui::button(
      scene, main, "FreeCashButton", "Free coins", {0, -80}, {320, 76},
      [&menu] { menu.FreeCashButton(); }, ui::kButtonBlue);
  // The bottom row: wide enough for "More games" with some air.
  ui::button(
      scene, main, "RateUsButton", "Rate us", {-360, -250}, {220, 64},
      [&menu] { menu.RateUsButton(); }, ui::kButtonGrey);
  ui::button(
      scene, main, "MoreAppsButton", "More games", {-120, -250}, {220, 64},
      [&menu] { menu.MoreApps(); }, ui::kButtonGrey);
  ui::button(
      scene, main, "PrivacyPolicyButton", "Privacy", {120, -250}, {220, 64},
      [&menu] { menu.PrivacyPolicy(); }, ui::kButtonGrey);
  menu.menu_buttons = &main;
  return main;
}

// The garage: browse, buy or select a bus, with each bus's stats.
void build_garage(Scene& scene, GameObject& ui_root, MainMenu& menu, ShowroomMirror& mirror,
                  const content::Content& c) {
  auto& garage = ui::full(scene, ui_root, "BusSelection");
  ui::label(scene, garage, "GarageTitle", "Garage", {0, 300}, {600, 70}, 52.0f).bold = true;
  ui::button(
      scene, garage, "LastBusButton", "", {-560, 80}, {100, 100}, [&menu] { menu.LastBus(); },
      ui::kButtonGrey, "arrow_left");
  ui::button(
      scene, garage, "NextBusButton", "", {560, 80}, {100, 100}, [&menu] { menu.NextBus(); },
      ui::kButtonGrey, "arrow_right");
  // Buy and Select share the same place and size, so one of them has to be hidden at a time.
  // Select is the one showing at first.
  auto& buy = ui::button(
      scene, garage, "BuyButton", "Buy", {0, -280}, {260, 80}, [&menu] { menu.BuyBusButton(); },
      ui::kButtonBlue);
  buy.set_active(false);
  menu.buy_bus_button = &buy;
  menu.select_bus_button = &ui::button(scene, garage, "SelectButton", "Select", {0, -280},
                                       {260, 80}, [&menu] { menu.SelectBusButton(); });
  ui::button(
      scene, garage, "GarageBackButton", "Back", {-520, -300}, {180, 70},
      [&menu] { menu.BackToMainScreen(); }, ui::kButtonGrey);
  auto& locked = ui::rect(scene, garage, "LockedLabel", {0, -190}, {300, 60});
  ui::image(locked, {0.6f, 0.1f, 0.1f, 0.8f}, "panel");
  ui::label(scene, locked, "LockedText", "Locked", {20, 0}, {240, 60}, 34.0f);
  ui::image(ui::anchored(scene, locked, "LockedIcon", {0, 0.5f}, {12, 0}, {40, 40}), ui::kWhite,
            "lock");
  locked.set_active(false);
  menu.locked_label = &locked;
  menu.bus_prize_text = &ui::label(scene, garage, "BusPriceText", "", {0, -120}, {300, 60}, 40.0f);
  for (const auto& bus : c.buses) {
    // Bottom left, clear of the browse arrows.
    auto& entry = ui::anchored(scene, garage, bus.name, {0, 0}, {40, 120}, {380, 240});
    ui::image(entry, {0, 0, 0, 0.45f}, "panel");
    ui::label(scene, entry, bus.name + "Title", bus.title, {0, 85}, {360, 50}, 34.0f).bold = true;
    ui::label(scene, entry, bus.name + "Seats", std::to_string(bus.seats) + " seats", {0, 45},
              {360, 36}, 24.0f);
    auto& spec = entry.add_component<VehicleSpecification>();
    spec.speedBar = &stat_bar(scene, entry, bus.name + "SpeedBar", "Speed", 0);
    spec.handlingBar = &stat_bar(scene, entry, bus.name + "HandlingBar", "Handling", -40);
    spec.brakesBar = &stat_bar(scene, entry, bus.name + "BrakesBar", "Brakes", -80);
    spec.speed = bus.stats.speed;
    spec.handling = bus.stats.handling;
    spec.brakes = bus.stats.brakes;
    entry.set_active(false);
    // The three lists grow together, so index i means the same bus in menu_buses, bus_prizes and
    // the mirror's entries, and in the mirror's models as well. Leaving one out for a bus would
    // shift those after it.
    menu.menu_buses.push_back(&entry);
    menu.bus_prizes.push_back(bus.price);
    mirror.entries.push_back(&entry);
  }
  // Closing the whole garage also hides the model on the turntable, since the mirror looks at
  // whether an entry is active in the hierarchy and not at its own flag.
  garage.set_active(false);
  menu.bus_selection = &garage;
}

// Level selection: fifteen buttons, all but the first locked until won.
void build_level_screen(Scene& scene, GameObject& ui_root, MainMenu& menu,
                        const content::Content& c) {
  auto& levels = ui::full(scene, ui_root, "LevelSelection");
  // Right of the middle: the advert banner takes the top-left corner.
  ui::label(scene, levels, "LevelsTitle", "Choose a level", {120, 300}, {600, 70}, 52.0f).bold =
      true;
  build_level_tiles(scene, levels, menu, c);
  ui::button(scene, levels, "LoadGameButton", "Play", {300, -300}, {260, 80},
             [&menu] { menu.LoadGame(); });
  ui::button(
      scene, levels, "LevelBackButton", "Back", {-520, -300}, {180, 70},
      [&menu] { menu.BackToBusSelection(); }, ui::kButtonGrey);
  levels.set_active(false);
  menu.level_selection = &levels;
}

// Not enough coins for a bus.
void build_cash_dialog(Scene& scene, GameObject& overlay, MainMenu& menu) {
  auto& cash_panel =
      ui::modal(scene, overlay, "InsufficientCashDialog", "Not enough coins", {640, 300});
  // ui::modal returns the inner panel, which takes the contents. The parent is what gets shown and
  // hidden, so the menu and the OK button are given the parent.
  GameObject* cash = cash_panel.parent();
  // Wide enough for the sentence on one line.
  ui::label(scene, cash_panel, "InsufficientCashText", "Earn more on the road, or watch a video.",
            {0, 20}, {600, 60}, 26.0f);
  ui::button(scene, cash_panel, "InsufficientCashClose", "OK", {0, -90}, {200, 70},
             [cash] { cash->set_active(false); });
  menu.inSufficientCashDialog = cash;
}

// The controls selector, saved for the next drive.
void build_controls_selector(Scene& scene, GameObject& overlay, GameObject& main) {
  auto& controls_panel = ui::modal(scene, overlay, "ControlsSelector", "Controls", {700, 400});
  GameObject* controls = controls_panel.parent();
  auto& selector = controls->add_component<ControllerSelection>();
  // One callback serves the three options and OK: the button's name is passed to
  // ControllerButtons, which has nothing else to tell them apart by. The names are therefore part
  // of the logic, and changing what the player reads belongs in the captions.
  auto on_select = [&selector](const std::string& n) { selector.ControllerButtons(n); };
  const char* names[] = {"Buttons", "Steer", "Tilt"};
  const char* icons[] = {"arrow_left", "wheel", "phone"};
  // Unchosen options show a plain ring, so the caption is what tells them apart.
  const char* captions[] = {"Buttons", "Steering wheel", "Tilt"};
  // Pointers to the selector's own fields let the loop fill them by index. The order must match
  // names, icons and captions, or a choice would change the wrong picture.
  engine::Ref<engine::Image>* pictures[] = {&selector.buttons, &selector.steer, &selector.tilt};
  for (int i = 0; i < 3; ++i) {
    auto& opt = ui::named_button(scene, controls_panel, names[i], "", {-210.0f + 210.0f * i, 30},
                                 {150, 150}, on_select, ui::kButtonGrey);
    *pictures[i] =
        &ui::image(ui::rect(scene, opt, std::string(names[i]) + "Picture", {0, 0}, {100, 100}),
                   ui::kWhite, icons[i]);
    ui::label(scene, controls_panel, std::string(names[i]) + "Caption", captions[i],
              {-210.0f + 210.0f * i, -70}, {200, 30}, 22.0f);
  }
  // The same picture names as in icons above, repeated for the selector's own use; change both
  // together.
  selector.buttonsAlter = "arrow_left";
  selector.steerAlter = "wheel";
  selector.tiltAlter = "phone";
  selector.buttonsNoSelected = selector.steerNoSelected = selector.tiltNoSelected = "ring";
  ui::named_button(scene, controls_panel, "OK", "OK", {0, -140}, {200, 70}, on_select);
  ui::button(
      scene, main, "ControlsButton", "Controls", {360, -250}, {220, 64},
      [controls] { controls->set_active(true); }, ui::kButtonGrey);
}

// Made both inactive and with alpha 0, so showing it takes two steps: activate the object and
// raise the group's alpha. This leaves room for a fade-in; activating it alone shows nothing.
void build_loading_screen(Scene& scene, GameObject& overlay, MainMenu& menu) {
  auto& loading = ui::full(scene, overlay, "LoadingScreen");
  ui::image(loading, {0.05f, 0.07f, 0.1f, 1.0f});
  ui::label(scene, loading, "LoadingText", "Loading...", {0, 0}, {600, 80}, 48.0f);
  loading.add_component<engine::CanvasGroup>().alpha = 0.0f;
  loading.set_active(false);
  menu.loading_screen = &loading;
}

// The exit dialog over its backdrop, and the black of the way out.
void build_exit_dialog(Scene& scene, GameObject& overlay, MainMenu& menu) {
  // The backdrop and the dialog are siblings, not parent and child as with the modal dialogs, so
  // each has to be shown and hidden separately and the menu holds both.
  auto& exit_back = ui::full(scene, overlay, "ExitBackground");
  ui::image(exit_back, {0, 0, 0, 0.6f});
  exit_back.set_active(false);
  menu.exitBackground = &exit_back;
  auto& exit_dialog =
      ui::dialog(scene, overlay, "ExitDialog", "Leave the game?", {520, 280}, false);
  // Starts at three tenths of its size, 156 by 84 instead of 520 by 280, which gives an opening
  // animation room to grow. Whatever shows the dialog has to bring the scale to 1.
  exit_dialog.set_local_scale(glm::vec3(0.3f));
  ui::button(
      scene, exit_dialog, "YesButton", "Yes", {-120, -70}, {180, 70},
      [&menu] { menu.YesExitButton(); }, ui::kButtonGrey);
  ui::button(scene, exit_dialog, "NoButton", "No", {120, -70}, {180, 70},
             [&menu] { menu.NoExitButton(); });
  menu.exit_dialog = &exit_dialog;

  auto& black = ui::full(scene, overlay, "BlackImage");
  // With alpha 0, activating the image changes nothing on screen until its colour is made opaque,
  // which lets the way out fade to black.
  ui::image(black, {0, 0, 0, 0});
  black.set_active(false);
  menu.black_image = &black;
}

}  // namespace

// The order matters. The showroom comes first because the garage fills its mirror, the controller
// before the screens whose buttons call it, the coins before the rewarded dialog that takes their
// label, and the main screen before the steps that add buttons to it.
void build_menu_scene(Scene& scene, const content::Content& c) {
  const Showroom showroom = build_showroom(scene, c);
  MainMenu& menu = build_menu_controller(scene);

  auto& ui_root = ui::canvas(scene, "MenuCanvas", 0);
  auto& background = ui::full(scene, ui_root, "MainBackground");
  ui::image(background, {0.1f, 0.16f, 0.26f, 0.92f}, "gradient");
  menu.mainBackGround = &background;
  build_coins(scene, ui_root, menu);
  GameObject& main = build_main_screen(scene, ui_root, menu);
  build_garage(scene, ui_root, menu, showroom.mirror, c);
  build_level_screen(scene, ui_root, menu, c);

  // Dialogs over every screen.
  auto& overlay = ui::canvas(scene, "MenuOverlay", 10);
  // earning_text was set by build_coins; run before it, this would hand the dialog no label to
  // refresh. The menu keeps the dialog's game object, since that is what gets shown.
  menu.veltoRewadedAdDialog =
      &rewarded_dialog(scene, overlay, menu.earning_text.get()).game_object();
  build_cash_dialog(scene, overlay, menu);
  build_controls_selector(scene, overlay, main);
  build_loading_screen(scene, overlay, menu);
  build_exit_dialog(scene, overlay, menu);
  GameObject& settings = build_settings_screen(scene, overlay).game_object();
  menu.over.push_back(&settings);
  ui::button(
      scene, main, "SettingsButton", "Settings", {0, -170}, {320, 64},
      [&settings] { settings.set_active(true); }, ui::kButtonGrey);

  // The camera orbits the turntable while the menu is up.
  auto& orbit = showroom.camera.add_component<RotateAround>();
  // The target sits at the origin and also spins under its own ObjectRotation, so how fast a bus
  // seems to turn depends on both speeds.
  orbit.target = &showroom.turntable;
  orbit.speed = 6.0f;
  orbit.cam = &showroom.camera;
  orbit.defaultPos = &showroom.camera_start;
}

}  // namespace scenes
