/*
 * Decides where the camera rig stands each frame and switches whatever depends on that: lens,
 * mirror cameras, dashboard parts, hidden body parts and the wipers' flag. LateUpdate first notes
 * the pose others gave the rig, then moves it to a mark on the followed vehicle or gives that pose
 * back. The driving camera also moves the rig in LateUpdate, so a mark's view holds only if this
 * component runs after it. The player's choice is kept apart from what is shown, and parking
 * decides between them.
 */
#include "packages/vehicle/camera_views.hpp"

#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/wipers.hpp"

namespace vehicle {

namespace {
// Squared lengths are compared, so 1e-8 means within 0.0001 units.
bool near(const glm::vec3& a, const glm::vec3& b) {
  return glm::dot(a - b, a - b) < 1e-8f;
}
// A quaternion and its negative are the same rotation, hence the abs. The dot is the cosine of
// half the angle between them, so the limit is about 0.16 degrees.
bool near(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f;
}
}  // namespace

CameraView& chosen_camera_view() {
  static CameraView view = CameraView::Chase;
  return view;
}

// Parked, the round is chase, cockpit, doors, chase; driving, it alternates between chase and
// cockpit.
CameraView next_camera_view(CameraView current, bool parked) {
  switch (current) {
    case CameraView::Chase:
      return CameraView::Cockpit;
    case CameraView::Cockpit:
      return parked ? CameraView::Doors : CameraView::Chase;
    case CameraView::Doors:
      // Driving, the doors' choice shows the chase camera: the seat comes next.
      return parked ? CameraView::Chase : CameraView::Cockpit;
  }
  return CameraView::Chase;
}

// The choice itself is left alone, so a doors view chosen while parked returns at the next stop.
CameraView shown_camera_view(CameraView chosen, bool parked) {
  return chosen == CameraView::Doors && !parked ? CameraView::Chase : chosen;
}

const char* camera_view_name(CameraView view) {
  switch (view) {
    case CameraView::Chase:
      return "chase";
    case CameraView::Cockpit:
      return "cockpit";
    case CameraView::Doors:
      return "doors";
  }
  return "chase";
}

// The match is exact and case-sensitive; an unknown or empty name gives nullopt.
std::optional<CameraView> parse_camera_view(std::string_view name) {
  for (CameraView v : {CameraView::Chase, CameraView::Cockpit, CameraView::Doors})
    if (name == camera_view_name(v)) return v;
  return std::nullopt;
}

void CameraViews::Cycle() {
  view = next_camera_view(view, parked());
  chosen_camera_view() = view;
}

// Without a driving camera on the object this is false, so the doors view is not shown.
bool CameraViews::parked() const {
  const auto* chase = game_object().get_component<DrivingCamera>();
  return chase && !chase->enabled();
}

void CameraViews::Start() {
  view = chosen_camera_view();
}

void CameraViews::OnDisable() {
  show_parts(false, nullptr);
  if (engine::GameObject* t = wipers_of_.get())
    if (auto* wipers = t->get_component<Wipers>()) wipers->in_view = false;
  // Marked as not yet set, so the first LateUpdate after switching back on applies the parts
  // again, even for an unchanged view.
  parts_shown_ = -1;
  for (const Mirror& m : mirrors)
    if (engine::GameObject* cam = m.camera.get())
      if (auto* c = cam->get_component<engine::Camera>()) c->set_enabled(false);
}

void CameraViews::show_parts(bool cockpit, engine::GameObject* target) {
  // Work is done only when the view changes, not every frame.
  if (parts_shown_ == int(cockpit)) return;
  parts_shown_ = int(cockpit);
  for (const auto& h : hidden_)
    if (engine::GameObject* o = h.get()) o->set_active(true);
  hidden_.clear();
  if (cockpit && target)
    for (const std::string& name : hidden_from_seat)
      if (engine::GameObject* o = target->find_child(name); o && o->active_self()) {
        // Only children that were active are hidden and recorded, so one that game code had
        // switched off stays off when the view ends.
        o->set_active(false);
        hidden_.push_back(o->ref());
      }
  for (const auto& p : cockpit_parts)
    if (engine::GameObject* o = p.get()) o->set_active(cockpit);
  for (const auto& p : chase_parts)
    if (engine::GameObject* o = p.get()) o->set_active(!cockpit);
}

void CameraViews::LateUpdate() {
  engine::GameObject& rig = game_object();
  const auto* chase = rig.get_component<DrivingCamera>();
  engine::GameObject* target = chase ? chase->target.get() : nullptr;
  auto* lens = rig.get_component<engine::Camera>();

  // Moved by someone else since this component placed it (the driving
  // camera, or game code's fixed viewpoint): that is the chase view's pose.
  if (!placed_ || !near(rig.position(), placed_position_) ||
      !near(rig.rotation(), placed_rotation_)) {
    base_position_ = rig.position();
    base_rotation_ = rig.rotation();
    has_base_ = true;
    placed_ = false;
  }

  const CameraView want = shown();
  const std::string& mark_name = want == CameraView::Cockpit ? cockpit_mark : doors_mark;
  engine::GameObject* eye =
      want != CameraView::Chase && target ? target->find_child(mark_name) : nullptr;
  if (want != CameraView::Chase && target && !eye)
    engine::warn_once("CameraViews." + mark_name, "the followed vehicle " + target->name() +
                                                      " has no " + mark_name +
                                                      "; the chase camera stands in");
  // True only when a mark was found, which implies a target; the mirror loop below relies on that
  // when it uses target unchecked.
  const bool cockpit = eye && want == CameraView::Cockpit;

  if (eye) {
    rig.set_position_and_rotation(eye->position(), eye->rotation());
    placed_ = true;
    // Read back from the rig, so the next frame compares like with like when looking for a move by
    // someone else.
    placed_position_ = rig.position();
    placed_rotation_ = rig.rotation();
  } else if (placed_) {
    // Back to the chase view while the driving camera is off: where game
    // code had put the rig.
    if (has_base_) rig.set_position_and_rotation(base_position_, base_rotation_);
    placed_ = false;
  }

  if (lens) {
    // Saved once, before the first overwrite, so leaving the seat restores the rig's own lens, not
    // the cockpit's 70 degrees.
    if (!lens_saved_) {
      field_of_view_ = lens->field_of_view;
      near_clip_ = lens->near_clip;
      lens_saved_ = true;
    }
    lens->field_of_view = cockpit ? cockpit_field_of_view : field_of_view_;
    lens->near_clip = cockpit ? cockpit_near_clip : near_clip_;
  }

  for (const Mirror& m : mirrors) {
    engine::GameObject* cam = m.camera.get();
    if (!cam) continue;
    engine::GameObject* spot = cockpit ? target->find_child(m.mark) : nullptr;
    // A mirror whose mark is missing on this vehicle stays switched off.
    if (auto* c = cam->get_component<engine::Camera>()) c->set_enabled(spot != nullptr);
    if (spot) cam->set_position_and_rotation(spot->position(), spot->rotation());
  }
  show_parts(cockpit, target);
  // The blades are drawn over the picture only from the seat.
  if (target)
    if (auto* wipers = target->get_component<Wipers>()) wipers->in_view = cockpit;
  wipers_of_ = target ? target->ref() : engine::Ref<engine::GameObject>{};
}

}  // namespace vehicle
