/*
 * Keeps the highlight frame and the shared vehicle control settings in step. Start reads the
 * current mode to place the frame, and Buttons moves the frame and writes both mode flags
 * together, so the choice applies without waiting for OK. OkButton only passes control on to the
 * tutorial while that is running.
 */
#include "game/dialogs/settings_dialog.hpp"

#include "engine/core/runtime.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

constexpr std::size_t kButtons = 0;
constexpr std::size_t kSteeringWheel = 1;
constexpr std::size_t kTilt = 2;

// Where a UI object's pivot sits in canvas space: what the player sees as
// its position.
glm::vec2 PivotPoint(const engine::RectTransform& rt) {
  // The pivot is a fraction of the size: a rect starting at x 100 with width 200 and pivot 0.5
  // gives x 200.
  const engine::Rect r = rt.rect();
  return r.min + r.size() * rt.pivot;
}

}  // namespace

void SettingsDialog::Start() {
  const auto& controls = vehicle::ControlsSettings::instance();
  // Tilt is tested first, so it wins if both flags are set; neither flag means buttons.
  MoveHighLighter(controls.tilt ? kTilt : controls.steering_wheel ? kSteeringWheel : kButtons);
}

void SettingsDialog::Buttons(const std::string& name) {
  auto& controls = vehicle::ControlsSettings::instance();
  if (name == "Steering") {
    MoveHighLighter(kSteeringWheel);
    controls.steering_wheel = true;
    controls.tilt = false;
  } else if (name == "Buttons") {
    MoveHighLighter(kButtons);
    controls.steering_wheel = false;
    controls.tilt = false;
  } else if (name == "Accelerometer") {
    MoveHighLighter(kTilt);
    controls.steering_wheel = false;
    controls.tilt = true;
  }
}

void SettingsDialog::OkButton() {
  if (!GameManager::Instance().isHowToPlay) return;
  if (HowToPlay* tutorial = howToPlay.get()) tutorial->PlayNextAnimation();
}

// Moves the frame by the distance between the two pivots, so their anchors need not match: frame
// at 120 and marker at 300 adds 180. An option beyond the marker list warns and leaves the frame
// in place, while the mode still changes.
void SettingsDialog::MoveHighLighter(std::size_t option) {
  engine::RectTransform* frame = highLighter.get();
  engine::RectTransform* marker =
      option < controllersPosition.size() ? controllersPosition[option].get() : nullptr;
  if (frame == nullptr || marker == nullptr) {
    engine::warn_once("controls marker " + std::to_string(option),
                      "controls dialog has no highlighter or marker " + std::to_string(option));
    return;
  }
  // Take the marker's x, keep the frame's own y.
  frame->anchored_position.x += PivotPoint(*marker).x - PivotPoint(*frame).x;
}
