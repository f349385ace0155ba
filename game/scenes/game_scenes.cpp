/*
 * Connects the game to the engine: it adds the game's own key actions to the runtime's bindings,
 * then registers a builder for each bus, stop and scene under its name. The builders are callbacks
 * that hold the shared content pointer, so the content outlives the registering call. The gameplay
 * scene later looks the stop templates up by the same paths.
 */
#include "game/scenes/game_scenes.hpp"

#include "game/scenes/templates.hpp"

namespace scenes {

void add_key_actions(engine::KeyBindings& bindings) {
  using engine::KeyEffect;
  using engine::PadButton;
  using engine::keys::letter;
  // What the fourth column means depends on the effect: Tap rows name a HUD button, Press and Hold
  // rows name an input key.
  const engine::KeyAction actions[] = {
      // id, label, effect, button or input key, default keys, pad shown, pad button
      {"Door",
       "Doors",
       KeyEffect::Tap,
       buttons::kDoor,
       {letter('e'), engine::keys::kReturn},
       "A",
       PadButton::A},
      {"HeadLights",
       "Headlights",
       KeyEffect::Tap,
       buttons::kHeadLights,
       {letter('l'), letter('h')},
       "Y",
       PadButton::Y},
      {"Camera",
       "Camera",
       KeyEffect::Tap,
       buttons::kCamera,
       {letter('c')},
       "LB",
       PadButton::LeftShoulder},
      {"Pause", "Pause", KeyEffect::Press, kPauseKey, {letter('p')}, "Start", PadButton::Start},
      {"IndicatorLeft",
       "Indicator left",
       KeyEffect::Press,
       keys::kIndicatorLeft,
       {letter('q')},
       "D-pad left",
       PadButton::DpadLeft},
      {"IndicatorRight",
       "Indicator right",
       KeyEffect::Press,
       keys::kIndicatorRight,
       {letter('r')},
       "D-pad right",
       PadButton::DpadRight},
      {"Hazard",
       "Hazard lights",
       KeyEffect::Press,
       keys::kHazard,
       {letter('x')},
       "D-pad up",
       PadButton::DpadUp},
      {"Horn", "Horn (hold)", KeyEffect::Hold, keys::kHorn, {letter('b')}, "X", PadButton::X},
  };
  for (const engine::KeyAction& a : actions) bindings.add(a);
}

void register_game(engine::Runtime& runtime, std::shared_ptr<const content::Content> content) {
  add_key_actions(runtime.key_bindings());
  // The bus is captured by reference into the content's own list; the content pointer captured
  // beside it keeps that reference valid after the loop.
  for (const auto& bus : content->buses)
    runtime.register_template(
        bus_template_path(bus.name),
        [content, &bus](engine::Scene& s) -> engine::GameObject& { return build_bus(s, bus); });
  for (const auto& stop : content->stops)
    runtime.register_template(
        stop_template_path(stop.name),
        [content, &stop](engine::Scene& s) -> engine::GameObject& { return build_stop(s, stop); });
  runtime.register_scene(kMenuScene,
                         [content](engine::Scene& s) { build_menu_scene(s, *content); });
  // The same builder under a second name, so loading either name gives the same menu.
  runtime.register_scene(kMenuAlias,
                         [content](engine::Scene& s) { build_menu_scene(s, *content); });
  runtime.register_scene(kGameplayScene,
                         [content](engine::Scene& s) { build_gameplay_scene(s, *content); });
}

}  // namespace scenes
