#pragma once
// Input as the game sees it. The front end (or the automated driver) fills
// the pending state; the runtime samples it once per frame (frame step 2), so
// every component of a frame sees the same input.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Vehicle control axes: steer -1 (left) to 1 (right), throttle and brake 0 to 1.
struct DriveAxes {
  float steer = 0.0f;
  float throttle = 0.0f;
  float brake = 0.0f;
  float reverse = 0.0f;
  bool handbrake = false;
};

// A pointer event in canvas pixels of the UI's reference resolution (origin
// at the bottom left, as the UI model's rect transforms).
struct PointerEvent {
  enum class Kind { Down, Up, Move } kind = Kind::Down;
  glm::vec2 position{0.0f};
  int pointer = 0;
};

class Input {
 public:
  // --- written by the front end / driver between frames ----------------
  void press_back() { pending_back_ = true; }
  void set_drive(const DriveAxes& axes) { pending_drive_ = axes; }
  void push_pointer(const PointerEvent& e) { pending_pointer_.push_back(e); }
  // A tap on the button whose object has this name, as a player would make it.
  void tap(std::string button_name) { pending_taps_.push_back(std::move(button_name)); }
  // Device tilt, -1 (left) to 1 (right); the controls decide whether to use it.
  void set_tilt(float tilt) { pending_tilt_ = tilt; }
  // Key held this frame, by a name the front end chooses ("door", "lights").
  void press_key(std::string key) { pending_keys_.push_back(std::move(key)); }

  // --- read by the game during a frame ----------------------------------
  bool back_key_down() const { return back_; }
  const DriveAxes& drive() const { return drive_; }
  float tilt() const { return tilt_; }
  const std::vector<PointerEvent>& pointer_events() const { return pointer_; }
  const std::vector<std::string>& taps() const { return taps_; }
  bool key_down(const std::string& key) const;

  // Frame step 2.
  void sample();

  // --- written by the game, taken by the front end ------------------------
  // A jolt for the player's hands (a gamepad's rumble, where the device has
  // one): strength 0 to 1 for `seconds`. The strongest asked for since the
  // front end last took one wins.
  struct Rumble {
    float strength = 0.0f;
    float seconds = 0.0f;
  };
  void rumble(float strength, float seconds);
  // The rumble asked for since the last call, if any; clears it.
  std::optional<Rumble> take_rumble();

 private:
  bool pending_back_ = false;
  DriveAxes pending_drive_;
  float pending_tilt_ = 0.0f;
  std::vector<PointerEvent> pending_pointer_;
  std::vector<std::string> pending_taps_;
  std::vector<std::string> pending_keys_;

  bool back_ = false;
  DriveAxes drive_;
  float tilt_ = 0.0f;
  std::vector<PointerEvent> pointer_;
  std::vector<std::string> taps_;
  std::vector<std::string> keys_;
  std::optional<Rumble> rumble_;
};

}  // namespace engine
