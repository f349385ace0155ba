/*
 * Lays out UI rectangles, works out a drawing order and turns named taps and pointer events into
 * button clicks. Rectangles are recomputed on demand from the parent chain, and hit testing walks
 * the drawing order backwards, so whatever is drawn on top is asked first. Both input routes end
 * in Button::click, which tests can_click again before selecting the object and running its
 * handler. The event system carries state between frames: the held button, the selected object and
 * a log of clicked names.
 */
#include "engine/ui/ui.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"

namespace engine {

Canvas* RectTransform::canvas() const {
  return game_object().get_component_in_parent<Canvas>();
}

Rect RectTransform::rect() const {
  Rect parent_rect;
  const GameObject* parent = game_object().parent();
  const RectTransform* prt = parent ? parent->get_component<RectTransform>() : nullptr;
  // An object with its own Canvas starts a fresh coordinate space, so its parent's rect is ignored
  // even when there is one.
  if (prt && !game_object().get_component<Canvas>()) {
    parent_rect = prt->rect();
  } else {
    const Canvas* c = canvas();
    parent_rect.max = c ? c->reference_resolution : glm::vec2(1280.0f, 720.0f);
  }
  const glm::vec2 psize = parent_rect.size();
  const glm::vec2 amin = parent_rect.min + anchor_min * psize;
  const glm::vec2 amax = parent_rect.min + anchor_max * psize;
  // With the default anchors, pivot and size in a 1280x720 parent, both anchors land on (640,
  // 360), the size is 100x100 and the rect runs from (590, 310) to (690, 410). Once the anchors
  // are apart, size_delta is added to the span between them.
  const glm::vec2 size = (amax - amin) + size_delta;
  const glm::vec2 pivot_point = amin + (amax - amin) * pivot + anchored_position;
  Rect r;
  r.min = pivot_point - size * pivot;
  r.max = r.min + size;
  return r;
}

Rect RectTransform::screen_rect() const {
  Rect r = rect();
  // Apply each scale about its own pivot, from this object up to the canvas.
  for (const GameObject* o = &game_object(); o; o = o->parent()) {
    const RectTransform* rt = o->get_component<RectTransform>();
    if (!rt) break;
    const glm::vec2 s(o->local_scale().x, o->local_scale().y);
    if (s != glm::vec2(1.0f)) {
      // The ancestor's own rect is taken unscaled, because its scale and those above it are
      // applied in this and the following rounds. Going from the inside out keeps each pivot in
      // the space r is in at that moment.
      const Rect own = rt->rect();
      const glm::vec2 p = own.min + own.size() * rt->pivot;
      r.min = p + (r.min - p) * s;
      r.max = p + (r.max - p) * s;
      // A negative scale mirrors the rect and swaps its edges; contains() needs min below max.
      if (r.min.x > r.max.x) std::swap(r.min.x, r.max.x);
      if (r.min.y > r.max.y) std::swap(r.min.y, r.max.y);
    }
    if (o->get_component<Canvas>()) break;
  }
  return r;
}

float Graphic::effective_alpha() const {
  float a = color.a;
  // The walk starts at the object itself, so a group on the same object counts too. A colour alpha
  // of 0.8 under two groups of 0.5 gives 0.2.
  for (const GameObject* o = &game_object(); o; o = o->parent())
    if (const CanvasGroup* g = o->get_component<CanvasGroup>()) a *= g->alpha;
  return a;
}

void Image::set_fill_amount(float amount) {
  fill_amount_ = amount != amount ? 0.0f : std::clamp(amount, 0.0f, 1.0f);  // NaN reads empty
}

void Button::bind_named(std::function<void(const std::string&)> handler) {
  // The name is read when the click happens, not when the handler is bound, so a later rename
  // changes what the handler receives.
  on_click = [this, handler = std::move(handler)] { handler(game_object().name()); };
}

void Button::Awake() {
  scene().service<EventSystem>();
}

bool Button::can_click() const {
  if (!interactable || !is_active_and_enabled()) return false;
  for (const GameObject* o = &game_object(); o; o = o->parent())
    if (const CanvasGroup* g = o->get_component<CanvasGroup>())
      if (!g->interactable || !g->blocks_raycasts) return false;
  return true;
}

bool Button::click() {
  // Returns true for a clickable button even when no handler is set, and the object still becomes
  // the selected one.
  if (!can_click()) return false;
  if (Scene* s = &scene()) {
    EventSystem& events = s->service<EventSystem>();
    events.set_selected(&game_object());
  }
  if (on_click) {
    // The handler may destroy or deactivate us: copy it first.
    auto fn = on_click;
    fn();
  }
  return true;
}

namespace {
void collect_ui(GameObject* o, std::vector<GameObject*>& out) {
  // Stopping here drops the whole subtree, not just this object. Parents are pushed before their
  // children, so children draw over them.
  if (!o->active_in_hierarchy() || o->destroy_requested()) return;
  out.push_back(o);
  for (GameObject* c : o->children()) collect_ui(c, out);
}
}  // namespace

std::vector<GameObject*> ui_draw_order(const Scene& scene) {
  std::vector<Canvas*> canvases;
  for (GameObject* root : scene.roots())
    if (Canvas* c = root->get_component<Canvas>(); c && root->active_in_hierarchy())
      canvases.push_back(c);
  // The sort must be stable so that canvases with equal sort_order keep their root order: orders
  // 5, 0, 5 become 0, first 5, second 5.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
  std::vector<GameObject*> out;
  for (Canvas* c : canvases) collect_ui(&c->game_object(), out);
  return out;
}

std::vector<Button*> EventSystem::clickable_buttons() const {
  std::vector<Button*> out;
  for (GameObject* o : ui_draw_order(*scene_))
    if (Button* b = o->get_component<Button>(); b && b->can_click()) out.push_back(b);
  return out;
}

Button* EventSystem::hit_test(const glm::vec2& p) const {
  // Topmost first: walk the draw order backwards. A raycast-target graphic
  // drawn above a button (a dialog's backdrop) blocks it.
  const auto order = ui_draw_order(*scene_);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* o = *it;
    const RectTransform* rt = o->get_component<RectTransform>();
    if (!rt || !rt->screen_rect().contains(p)) continue;
    if (Button* b = o->get_component<Button>()) {
      if (b->can_click()) return b;
      // A greyed-out button swallows the press. One refused for another reason, such as a group,
      // falls through to the graphic test below.
      if (!b->interactable) return nullptr;
    }
    const Graphic* g = o->get_component<Graphic>();
    if (g && g->raycast_target && g->effective_alpha() > 0.0f) {
      // A label inside a button passes the tap to its button.
      if (Button* b = o->get_component_in_parent<Button>()) return b->can_click() ? b : nullptr;
      // One group with blocks_raycasts off, at this level or above, lets the pointer through to
      // whatever is drawn beneath.
      bool blocks = true;
      for (const GameObject* a = o; a; a = a->parent())
        if (const CanvasGroup* cg = a->get_component<CanvasGroup>())
          if (!cg->blocks_raycasts) blocks = false;
      if (blocks) return nullptr;
    }
  }
  return nullptr;
}

Button* EventSystem::find_button(std::string_view name) const {
  for (GameObject* o : ui_draw_order(*scene_))
    if (o->name() == name)
      if (Button* b = o->get_component<Button>(); b && b->can_click()) return b;
  return nullptr;
}

bool EventSystem::tap(std::string_view button_name) {
  Button* b = find_button(button_name);
  if (!b) return false;
  clicked_.emplace_back(button_name);
  // The 10001st entry drops the oldest 5000 and leaves 5001, so positions in the log are not
  // stable over a long run.
  if (clicked_.size() > 10000) clicked_.erase(clicked_.begin(), clicked_.begin() + 5000);
  return b->click();
}

void EventSystem::on_input() {
  Input& in = scene_->runtime().input();
  for (const std::string& name : in.taps()) tap(name);
  for (const PointerEvent& e : in.pointer_events()) {
    if (e.kind == PointerEvent::Kind::Down) {
      if (Button* b = hit_test(e.position)) {
        b->pressed = true;
        // The release may come frames later, after the button is gone, so the press is kept as a
        // Ref and checked for null on release.
        pressed_ = Ref<Button>(b, b->life_token());
      }
    } else if (e.kind == PointerEvent::Kind::Up) {
      Button* down = pressed_.get();
      pressed_.reset();
      if (!down) continue;
      down->pressed = false;
      // A click is a press and release on the same button.
      if (hit_test(e.position) == down) {
        // Log the name before clicking, since the handler may destroy the button.
        clicked_.push_back(down->game_object().name());
        down->click();
      }
    }
  }
}

}  // namespace engine
