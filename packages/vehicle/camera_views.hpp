#pragma once
// The camera rig's views, cycled by the player: the chase camera behind the
// vehicle (the driving camera, or wherever game code put the rig while it
// is off), the driver's seat (with its mirrors) and, while parked, a view
// over the doors. The vehicle's wipers are told when the seat is the view.
// Each seat view stands at a mark on the followed vehicle:
// a child object whose pose is the eye's. Nothing of the game's rules
// changes: the driving camera is switched and moved by game code as
// before, and the chase view gives the rig back exactly where it left it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace vehicle {

enum class CameraView { Chase, Cockpit, Doors };

// The view a rig starts in: the player's last choice in this process (the
// command line's, at first).
CameraView& chosen_camera_view();

// The view after `current` when the player asks for the next: chase, the
// driver's seat, and the doors only while parked.
CameraView next_camera_view(CameraView current, bool parked);
// What the rig shows for a choice: the doors' view only while parked, the
// chase camera otherwise.
CameraView shown_camera_view(CameraView chosen, bool parked);

const char* camera_view_name(CameraView view);  // "chase", "cockpit", "doors"
std::optional<CameraView> parse_camera_view(std::string_view name);

class CameraViews : public engine::Component {
 public:
  // Marks on the driving camera's target (children named so).
  std::string cockpit_mark = "CockpitEye";
  std::string doors_mark = "DoorsEye";
  // The mirrors' cameras, each put at its mark on the target and switched
  // on only from the driver's seat.
  struct Mirror {
    engine::Ref<engine::GameObject> camera;
    std::string mark;
  };
  std::vector<Mirror> mirrors;
  // The lens from the driver's seat: wide, and near enough to see the
  // dashboard under the eye.
  float cockpit_field_of_view = 70.0f;
  float cockpit_near_clip = 0.05f;
  // Shown only from the driver's seat (the dashboard), and hidden there
  // (what the dashboard already shows).
  std::vector<engine::Ref<engine::GameObject>> cockpit_parts;
  std::vector<engine::Ref<engine::GameObject>> chase_parts;
  // Children of the target hidden from the driver's seat (the body's thick
  // corner posts, which would fill the view from so close).
  std::vector<std::string> hidden_from_seat;

  CameraView view = CameraView::Chase;  // the player's choice

  // The next view (the camera button); it is remembered for the next rig.
  void Cycle();
  // Whether the driving camera on this object has been switched off by
  // game code (the vehicle parked, the rig at a fixed viewpoint).
  bool parked() const;
  CameraView shown() const { return shown_camera_view(view, parked()); }

  void Start() override;
  void LateUpdate() override;
  // The rig switched off (the large map over the screen): the seat's parts
  // and mirrors go with it, and come back with the rig.
  void OnDisable() override;

 private:
  void show_parts(bool cockpit, engine::GameObject* target);
  std::vector<engine::Ref<engine::GameObject>> hidden_;
  engine::Ref<engine::GameObject> wipers_of_;  // the vehicle whose wipers were told
  bool placed_ = false;                        // this component put the rig where it stands
  glm::vec3 placed_position_{0.0f};
  glm::quat placed_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool has_base_ = false;  // where the chase view had the rig
  glm::vec3 base_position_{0.0f};
  glm::quat base_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool lens_saved_ = false;
  float field_of_view_ = 60.0f, near_clip_ = 0.3f;
  int parts_shown_ = -1;  // -1 not yet set, 0 chase, 1 cockpit
};

}  // namespace vehicle
