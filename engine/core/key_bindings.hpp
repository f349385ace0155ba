#pragma once
// Which keys do what: a table of actions, each with up to two keys, that
// the front end consults for every key it sees and a settings screen edits.
// The engine knows the driving actions (they fill the drive axes); a game
// adds its own, which tap one of its buttons or press one of its input keys.
// Rebinding is one place: `bind` (or a capture the front end completes),
// which keeps every key on at most one action.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Key codes are SDL's keycode numbers, so that the front end hands its own
// through unchanged: a printable key is its lower-case character, any
// other key its scancode with bit 30 set. 0 is no key.
using KeyCode = std::int32_t;
namespace keys {
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kReturn = 13;
inline constexpr KeyCode kEscape = 27;
inline constexpr KeyCode kSpace = 32;
inline constexpr KeyCode kScancodeBit = 1 << 30;
inline constexpr KeyCode kRight = kScancodeBit | 79;
inline constexpr KeyCode kLeft = kScancodeBit | 80;
inline constexpr KeyCode kDown = kScancodeBit | 81;
inline constexpr KeyCode kUp = kScancodeBit | 82;
// 'A' and 'a' both give the code of the letter key.
constexpr KeyCode letter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<KeyCode>(c - 'A' + 'a') : static_cast<KeyCode>(c);
}
}  // namespace keys

// A gamepad button that can do an action's work (the back key's B and Back
// are not actions: they stay the back key).
enum class PadButton { None, A, X, Y, Start, LeftShoulder, DpadUp, DpadDown, DpadLeft, DpadRight };

enum class KeyEffect {
  SteerLeft,   // held: steers left
  SteerRight,  // held: steers right
  Throttle,    // held: drives
  Brake,       // held: brakes, and backs up from a standstill
  Handbrake,   // held
  Tap,         // pressed: taps the button whose object is named `target`
  Press,       // pressed: presses the input key named `target` for a frame
  Hold,        // held: presses the input key named `target` every tick
};

struct KeyAction {
  static constexpr int kSlots = 2;
  // Stable across versions: saved settings name the action by it.
  std::string id{};
  // What the settings screen calls it.
  std::string label{};
  KeyEffect effect = KeyEffect::Tap;
  std::string target{};
  std::array<KeyCode, kSlots> defaults{};
  // The gamepad's control for it, as the settings screen shows it ("A",
  // "Left stick"); `pad_button` is the button that does the same, if any.
  std::string pad{};
  PadButton pad_button = PadButton::None;
  // Bound now; starts as the defaults.
  std::array<KeyCode, kSlots> keys{};
};

class KeyBindings {
 public:
  // The driving actions: arrows and WASD steer, drive and brake, Space is
  // the handbrake.
  KeyBindings();

  // Adds an action bound to its defaults (replacing one with the same id).
  // A default key already bound elsewhere stays where it was.
  void add(KeyAction action);
  const std::vector<KeyAction>& actions() const { return actions_; }
  const KeyAction* find(std::string_view id) const;
  // Every action the key is bound to (at most one after any `bind`).
  std::vector<const KeyAction*> bound_to(KeyCode key) const;
  std::vector<const KeyAction*> on_pad(PadButton button) const;

  // Puts `key` in the action's slot (kNone clears it). A key bound
  // elsewhere moves here, and its old place takes this slot's previous key
  // instead: no key does two things, and no action is left without the key
  // it had unless the player clears it. The Escape key is never bound (it
  // is the back key). False for an unknown action, a bad slot or Escape.
  bool bind(std::string_view id, int slot, KeyCode key);
  void reset_to_defaults();

  // "Press a key": the front end gives the next key pressed to `capture`
  // instead of acting on it; Escape cancels.
  void begin_capture(std::string_view id, int slot);
  void cancel_capture();
  bool capturing() const { return !capture_id_.empty(); }
  bool capturing(std::string_view id, int slot) const {
    return capture_id_ == id && capture_slot_ == slot;
  }
  void capture(KeyCode key);

  // Moves on every change of a binding (a screen showing them redraws, a
  // store saves them).
  std::uint64_t revision() const { return revision_; }

  // A key's name for the player. The front end gives the device's names;
  // without it, letters, digits and the keys above are named here.
  void set_key_namer(std::function<std::string(KeyCode)> namer) { namer_ = std::move(namer); }
  std::string key_name(KeyCode key) const;

 private:
  KeyAction* find_mutable(std::string_view id);
  std::vector<KeyAction> actions_;
  std::string capture_id_;
  int capture_slot_ = 0;
  std::uint64_t revision_ = 0;
  std::function<std::string(KeyCode)> namer_;
};

// The engine's own names for keys (used when no namer is set).
std::string default_key_name(KeyCode key);

}  // namespace engine
