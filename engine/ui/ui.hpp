#pragma once
// The UI model: rect transforms under a canvas, text, images, buttons, group
// alpha and the event system. The front end draws it and feeds it pointer
// events; headless runs tap buttons by their object name.
//
// Canvas space is in pixels of the canvas's reference resolution, origin at
// the bottom left, y up.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"

namespace engine {

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(const glm::vec2& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

// The root of a UI tree.
class Canvas : public Component {
 public:
  glm::vec2 reference_resolution{1280.0f, 720.0f};
  int sort_order = 0;  // higher draws on top and gets pointer events first
};

// Placement of a UI object inside its parent's rect (anchors, pivot, size).
class RectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchored_position{0.0f};
  glm::vec2 size_delta{100.0f, 100.0f};

  // Fills the parent rect completely.
  void stretch() {
    anchor_min = glm::vec2(0.0f);
    anchor_max = glm::vec2(1.0f);
    size_delta = glm::vec2(0.0f);
    anchored_position = glm::vec2(0.0f);
  }
  // The rect in canvas space, before the object's scale.
  Rect rect() const;
  // The rect after the local scales of this object and its UI ancestors,
  // each applied about its own pivot: what the player sees and taps.
  Rect screen_rect() const;
  Canvas* canvas() const;
};

// Anything drawn with a colour.
class Graphic : public Component {
 public:
  glm::vec4 color{1.0f};
  bool raycast_target = true;
  // Colour alpha times every CanvasGroup alpha above it.
  float effective_alpha() const;
};

class Image : public Graphic {
 public:
  enum class Fill { None, Horizontal, Vertical, Radial };
  std::string sprite;  // a sprite name the front end knows, or empty for a plain rect
  Fill fill = Fill::None;
  float fill_amount() const { return fill_amount_; }
  // Clamped to 0..1, whatever the caller passes.
  void set_fill_amount(float amount);

 private:
  float fill_amount_ = 1.0f;
};

class Text : public Graphic {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float font_size = 28.0f;
  Align align = Align::Center;
  bool bold = false;
};

// A click calls on_click. Dialog buttons bind the dialog's handler with the
// button's own object name (bind_named).
// What a camera sees, shown in the object's rect (a mirror, a rear view).
// The front end renders the camera's object's view into a small picture of
// `resolution` pixels, refreshed every `refresh_frames` drawn frames, and
// shows it flipped left to right when `mirrored`. Nothing is drawn while
// the camera's object is missing or its Camera is off.
class CameraImage : public Component {
 public:
  Ref<GameObject> camera;
  glm::ivec2 resolution{192, 96};
  int refresh_frames = 2;
  bool mirrored = true;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::function<void()> on_click;
  void bind_named(std::function<void(const std::string&)> handler);
  // Clicks the button if it is active, enabled and interactable (also
  // through its CanvasGroups). Returns whether it was clicked.
  bool click();
  bool can_click() const;
  // Visual state for the front end.
  bool pressed = false;
  // A scene with buttons has an event system.
  void Awake() override;
};

// Alpha and interactivity for a whole subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocks_raycasts = true;
};

// The scene's event system: pointer and tap dispatch, the selected object.
class EventSystem : public SceneService {
 public:
  explicit EventSystem(Scene& scene) : scene_(&scene) {}

  GameObject* current_selected_object() const { return selected_.get(); }
  void set_selected(GameObject* object) { selected_ = object ? object->ref() : Ref<GameObject>{}; }

  // Frame step 2: taps by name and pointer events from engine::input().
  void on_input() override;
  int order() const override { return -100; }

  // The topmost clickable button under a canvas point, or nullptr.
  Button* hit_test(const glm::vec2& canvas_point) const;
  // The first active, clickable button with that object name, or nullptr.
  Button* find_button(std::string_view name) const;
  // Every clickable button, in draw order (the monkey and the driver use it).
  std::vector<Button*> clickable_buttons() const;
  // A tap as a player would make it; false when no such button can be
  // clicked now.
  bool tap(std::string_view button_name);

  // Logged taps, for tests and the automated driver.
  const std::vector<std::string>& clicked() const { return clicked_; }

 private:
  Scene* scene_;
  Ref<GameObject> selected_;
  Ref<Button> pressed_;
  std::vector<std::string> clicked_;
};

// Draw order of UI: canvases by sort order, then the hierarchy depth-first.
std::vector<GameObject*> ui_draw_order(const Scene& scene);

}  // namespace engine
