/*
 * Builds widgets as game objects with a RectTransform and hands back a reference to what the
 * caller may still change. Everything placed by position goes through anchored, with rect as its
 * centred case, while image and text only add a component to an existing object. The larger
 * widgets are put together from these: a modal wraps a dialog, and a stepper is a row of labels,
 * buttons and a value box.
 */
#include "game/scenes/ui_kit.hpp"

namespace scenes::ui {

engine::GameObject& canvas(engine::Scene& scene, const std::string& name, int sort_order) {
  auto& o = scene.create(name);
  o.add_component<engine::Canvas>().sort_order = sort_order;
  o.add_component<engine::RectTransform>().stretch();
  return o;
}

engine::GameObject& rect(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         glm::vec2 pos, glm::vec2 size) {
  return anchored(scene, parent, name, glm::vec2(0.5f), pos, size);
}

engine::GameObject& anchored(engine::Scene& scene, engine::GameObject& parent,
                             const std::string& name, glm::vec2 anchor, glm::vec2 pos,
                             glm::vec2 size) {
  auto& o = scene.create(name, &parent);
  auto& r = o.add_component<engine::RectTransform>();
  // Equal anchors make size_delta the size itself, and the matching pivot measures pos from corner
  // to same corner: anchor (1, 1) with pos (-6, -2) leaves the right edge 6 and the top edge 2
  // inside the parent.
  r.anchor_min = anchor;
  r.anchor_max = anchor;
  r.pivot = anchor;
  r.anchored_position = pos;
  r.size_delta = size;
  return o;
}

engine::GameObject& full(engine::Scene& scene, engine::GameObject& parent,
                         const std::string& name) {
  auto& o = scene.create(name, &parent);
  o.add_component<engine::RectTransform>().stretch();
  return o;
}

engine::Image& image(engine::GameObject& object, const glm::vec4& color,
                     const std::string& sprite) {
  auto& i = object.add_component<engine::Image>();
  i.color = color;
  i.sprite = sprite;
  return i;
}

engine::Text& text(engine::GameObject& object, const std::string& caption, float size,
                   const glm::vec4& color) {
  auto& t = object.add_component<engine::Text>();
  t.text = caption;
  t.font_size = size;
  t.color = color;
  // A button's caption covers its whole face, so it must not take the pointer hits meant for the
  // button under it.
  t.raycast_target = false;
  return t;
}

engine::GameObject& dialog(engine::Scene& scene, engine::GameObject& parent,
                           const std::string& name, const std::string& title, glm::vec2 size,
                           bool active) {
  auto& panel = rect(scene, parent, name, {0, 0}, size);
  image(panel, kPanel, "panel");
  // The title is centred 40 below the top edge: in a panel 400 high it sits at y = 160 and, being
  // 50 high, starts 15 below the edge.
  if (!title.empty())
    label(scene, panel, name + "Title", title, {0, size.y * 0.5f - 40}, {size.x - 40, 50}, 34.0f)
        .bold = true;
  panel.set_active(active);
  return panel;
}

engine::GameObject& modal(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                          const std::string& title, glm::vec2 size, bool active) {
  // The backdrop carries the name: activating it shows the whole dialog.
  auto& back = full(scene, parent, name);
  image(back, glm::vec4(0, 0, 0, 0.55f));
  // The panel itself stays active, so that the backdrop's flag alone decides what shows; to open
  // or close the modal, switch the returned panel's parent.
  auto& panel = dialog(scene, back, name + "Panel", title, size, true);
  back.set_active(active);
  return panel;
}

engine::GameObject& button(engine::Scene& scene, engine::GameObject& parent,
                           const std::string& name, const std::string& caption, glm::vec2 pos,
                           glm::vec2 size, std::function<void()> on_click, const glm::vec4& color,
                           const std::string& icon) {
  auto& o = rect(scene, parent, name, pos, size);
  image(o, color, icon.empty() ? "button" : icon);
  o.add_component<engine::Button>().on_click = std::move(on_click);
  // The font follows the height up to a cap: a height of 50 gives 22.5, while 80 would give 36 and
  // is held at 30.
  if (!caption.empty())
    label(scene, o, name + "Caption", caption, {0, 0}, size, std::min(30.0f, size.y * 0.45f));
  return o;
}

engine::GameObject& named_button(engine::Scene& scene, engine::GameObject& parent,
                                 const std::string& name, const std::string& caption, glm::vec2 pos,
                                 glm::vec2 size, std::function<void(const std::string&)> handler,
                                 const glm::vec4& color) {
  auto& o = button(scene, parent, name, caption, pos, size, nullptr, color);
  o.get_component<engine::Button>()->bind_named(std::move(handler));
  return o;
}

engine::Text& label(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                    const std::string& caption, glm::vec2 pos, glm::vec2 size, float font_size,
                    const glm::vec4& color) {
  auto& o = rect(scene, parent, name, pos, size);
  return text(o, caption, font_size, color);
}

engine::Stepper& stepper(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         const std::string& caption, glm::vec2 pos, float width, bool with_bar) {
  constexpr float kHeight = 50.0f, kKnob = 56.0f, kValue = 240.0f;
  auto& row = rect(scene, parent, name, pos, {width, kHeight});
  auto& s = row.add_component<engine::Stepper>();
  // The 30 is three gaps of 10 between the four parts. With a width of 700 the caption gets 318
  // and ends at -32, the minus button spans -22 to 34, the value 44 to 284 and the plus button 294
  // to 350. The fixed parts take 382, so the row must be wider than that.
  const float caption_width = width - 2.0f * kKnob - kValue - 30.0f;
  auto& t = label(scene, row, name + "Caption", caption, {-width * 0.5f + caption_width * 0.5f, 0},
                  {caption_width, kHeight}, 26.0f);
  t.align = engine::Text::Align::Left;
  const float right = width * 0.5f;
  const float up_x = right - kKnob * 0.5f;
  const float value_x = up_x - kKnob * 0.5f - 10.0f - kValue * 0.5f;
  const float down_x = value_x - kValue * 0.5f - 10.0f - kKnob * 0.5f;
  // Both click handlers hold the stepper by reference, so it must stay on the row, the buttons'
  // parent, as long as they can be clicked.
  button(
      scene, row, name + "Down", "-", {down_x, 0}, {kKnob, kHeight}, [&s] { s.step_by(-1); },
      kButtonGrey);
  auto& value = rect(scene, row, name + "Value", {value_x, 0}, {kValue, kHeight - 8.0f});
  image(value, {0.05f, 0.07f, 0.1f, 1.0f}, "rounded");
  if (with_bar) {
    auto& bar = full(scene, value, name + "Bar");
    auto& fill = image(bar, {0.2f, 0.52f, 0.86f, 1.0f}, "rounded");
    fill.fill = engine::Image::Fill::Horizontal;
    fill.raycast_target = false;
    s.bar = &fill;
  }
  s.value_text = &label(scene, value, name + "Text", "", {0, 0}, {kValue, kHeight - 8.0f}, 24.0f);
  button(
      scene, row, name + "Up", "+", {up_x, 0}, {kKnob, kHeight}, [&s] { s.step_by(1); },
      kButtonGrey);
  return s;
}

}  // namespace scenes::ui
