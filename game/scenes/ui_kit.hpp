#pragma once
// Small builders for UI widgets, so that the scene code reads as a layout.
// Positions are canvas pixels (1280 x 720 reference) relative to the
// parent's centre unless an anchor says otherwise.

#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/stepper.hpp"
#include "engine/ui/ui.hpp"

namespace scenes::ui {

// Opaque: buttons behind a dialog would otherwise show through its text.
inline const glm::vec4 kPanel{0.1f, 0.13f, 0.18f, 1.0f};
inline const glm::vec4 kButton{0.95f, 0.62f, 0.1f, 1.0f};
inline const glm::vec4 kButtonBlue{0.2f, 0.52f, 0.86f, 1.0f};
inline const glm::vec4 kButtonGrey{0.4f, 0.44f, 0.5f, 1.0f};
inline const glm::vec4 kWhite{1.0f};
inline const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

engine::GameObject& canvas(engine::Scene& scene, const std::string& name, int sort_order = 0);

// A rectangle under `parent` at `pos` (from the parent's centre) of `size`.
engine::GameObject& rect(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         glm::vec2 pos, glm::vec2 size);
// Anchored to a corner or edge of the parent: anchor (0,0) bottom left,
// (1,1) top right; pos is measured from that anchor point.
engine::GameObject& anchored(engine::Scene& scene, engine::GameObject& parent,
                             const std::string& name, glm::vec2 anchor, glm::vec2 pos,
                             glm::vec2 size);
// Fills the parent.
engine::GameObject& full(engine::Scene& scene, engine::GameObject& parent, const std::string& name);

engine::Image& image(engine::GameObject& object, const glm::vec4& color,
                     const std::string& sprite = "");
engine::Text& text(engine::GameObject& object, const std::string& text, float size = 28.0f,
                   const glm::vec4& color = kWhite);

// A panel with a title, for dialogs.
engine::GameObject& dialog(engine::Scene& scene, engine::GameObject& parent,
                           const std::string& name, const std::string& title, glm::vec2 size,
                           bool active = false);
// A full-screen dimmed backdrop with a centred panel: the panel is returned,
// the backdrop is its parent.
engine::GameObject& modal(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                          const std::string& title, glm::vec2 size, bool active = false);

// A button with a caption; the click calls `on_click`.
engine::GameObject& button(engine::Scene& scene, engine::GameObject& parent,
                           const std::string& name, const std::string& caption, glm::vec2 pos,
                           glm::vec2 size, std::function<void()> on_click,
                           const glm::vec4& color = kButton, const std::string& icon = "");
// A dialog button: the click passes the button's own name to the handler.
engine::GameObject& named_button(engine::Scene& scene, engine::GameObject& parent,
                                 const std::string& name, const std::string& caption, glm::vec2 pos,
                                 glm::vec2 size, std::function<void(const std::string&)> handler,
                                 const glm::vec4& color = kButton);

engine::Text& label(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                    const std::string& caption, glm::vec2 pos, glm::vec2 size,
                    float font_size = 28.0f, const glm::vec4& color = kWhite);

// A row of `width` centred on `pos`: the caption on the left, then a "-"
// button, the value (over a bar when `bar`: a slider) and a "+" button,
// named `name` + "Down" and `name` + "Up". The stepper is on the row.
engine::Stepper& stepper(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         const std::string& caption, glm::vec2 pos, float width, bool bar = true);

}  // namespace scenes::ui
