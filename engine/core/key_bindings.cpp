/*
 * Holds the action table and keeps each key in at most one slot: add and reset_to_defaults skip
 * keys already taken, while bind swaps them. A capture remembers an action and slot, then hands
 * the next key to bind. Changes raise the revision, which watchers compare with the last one they
 * saw.
 */
#include "engine/core/key_bindings.hpp"

#include <algorithm>

namespace engine {

KeyBindings::KeyBindings() {
  using keys::letter;
  add({"SteerLeft",
       "Steer left",
       KeyEffect::SteerLeft,
       "",
       {keys::kLeft, letter('a')},
       "Left stick"});
  add({"SteerRight",
       "Steer right",
       KeyEffect::SteerRight,
       "",
       {keys::kRight, letter('d')},
       "Left stick"});
  add({"Accelerate", "Accelerate", KeyEffect::Throttle, "", {keys::kUp, letter('w')}, "RT"});
  add({"Brake", "Brake, reverse", KeyEffect::Brake, "", {keys::kDown, letter('s')}, "LT"});
  add({"Handbrake", "Handbrake", KeyEffect::Handbrake, "", {keys::kSpace, keys::kNone}, "RB"});
  // The adds above each raised the revision; the built-in set counts as the starting point.
  revision_ = 0;
}

KeyAction* KeyBindings::find_mutable(std::string_view id) {
  for (KeyAction& a : actions_)
    if (a.id == id) return &a;
  return nullptr;
}

const KeyAction* KeyBindings::find(std::string_view id) const {
  for (const KeyAction& a : actions_)
    if (a.id == id) return &a;
  return nullptr;
}

void KeyBindings::add(KeyAction action) {
  // Keys passed in are ignored. When an action is replaced this also frees its old keys, so its
  // own defaults do not look taken below.
  action.keys = {};
  std::vector<KeyAction>::iterator at = std::find_if(
      actions_.begin(), actions_.end(), [&](const KeyAction& a) { return a.id == action.id; });
  if (at != actions_.end()) {
    *at = action;
  } else {
    actions_.push_back(action);
    // push_back may move the storage, so the iterator is fetched again. Pointers handed out by
    // find can dangle for the same reason.
    at = actions_.end() - 1;
  }
  for (int s = 0; s < KeyAction::kSlots; ++s) {
    const KeyCode k = at->defaults[static_cast<std::size_t>(s)];
    // The search includes this action, so a default listed twice fills only the first slot.
    if (k != keys::kNone && k != keys::kEscape && bound_to(k).empty())
      at->keys[static_cast<std::size_t>(s)] = k;
  }
  ++revision_;
}

std::vector<const KeyAction*> KeyBindings::bound_to(KeyCode key) const {
  std::vector<const KeyAction*> out;
  if (key == keys::kNone) return out;
  for (const KeyAction& a : actions_)
    if (std::find(a.keys.begin(), a.keys.end(), key) != a.keys.end()) out.push_back(&a);
  return out;
}

std::vector<const KeyAction*> KeyBindings::on_pad(PadButton button) const {
  std::vector<const KeyAction*> out;
  if (button == PadButton::None) return out;
  for (const KeyAction& a : actions_)
    if (a.pad_button == button) out.push_back(&a);
  return out;
}

bool KeyBindings::bind(std::string_view id, int slot, KeyCode key) {
  KeyAction* action = find_mutable(id);
  if (!action || slot < 0 || slot >= KeyAction::kSlots || key == keys::kEscape) return false;
  KeyCode& here = action->keys[static_cast<std::size_t>(slot)];
  const KeyCode previous = here;
  // The two slots swap: if this one holds 'a' and another 'd', binding 'd' here leaves 'a' there.
  // Clearing must skip the loop, because kNone would match every empty slot and fill it with the
  // old key.
  if (key != keys::kNone && key != previous)
    for (KeyAction& other : actions_)
      for (KeyCode& k : other.keys)
        if (k == key && &k != &here) k = previous;
  here = key;
  ++revision_;
  return true;
}

void KeyBindings::reset_to_defaults() {
  // All keys are cleared before any default is placed, otherwise an old binding could block
  // another action's default. If two actions share a default, the earlier one gets it.
  for (KeyAction& a : actions_) a.keys = {};
  for (KeyAction& a : actions_)
    for (int s = 0; s < KeyAction::kSlots; ++s) {
      const KeyCode k = a.defaults[static_cast<std::size_t>(s)];
      if (k != keys::kNone && bound_to(k).empty()) a.keys[static_cast<std::size_t>(s)] = k;
    }
  ++revision_;
}

void KeyBindings::begin_capture(std::string_view id, int slot) {
  if (!find(id) || slot < 0 || slot >= KeyAction::kSlots) return;
  capture_id_ = std::string(id);
  capture_slot_ = slot;
  ++revision_;
}

void KeyBindings::cancel_capture() {
  if (capture_id_.empty()) return;
  capture_id_.clear();
  ++revision_;
}

void KeyBindings::capture(KeyCode key) {
  if (capture_id_.empty()) return;
  // The id is taken out and the capture ended before binding. The explicit clear is needed because
  // a moved-from string has no guaranteed content, and capturing() tests for empty.
  const std::string id = std::move(capture_id_);
  capture_id_.clear();
  if (key != keys::kEscape) bind(id, capture_slot_, key);
  ++revision_;
}

std::string KeyBindings::key_name(KeyCode key) const {
  if (key == keys::kNone) return "";
  if (namer_) {
    std::string name = namer_(key);
    // An empty answer from the namer falls back to the built-in name.
    if (!name.empty()) return name;
  }
  return default_key_name(key);
}

std::string default_key_name(KeyCode key) {
  switch (key) {
    case keys::kNone:
      return "";
    case keys::kBackspace:
      return "Backspace";
    case keys::kTab:
      return "Tab";
    case keys::kReturn:
      return "Return";
    case keys::kEscape:
      return "Escape";
    case keys::kSpace:
      return "Space";
    case keys::kRight:
      return "Right";
    case keys::kLeft:
      return "Left";
    case keys::kDown:
      return "Down";
    case keys::kUp:
      return "Up";
    default:
      break;
  }
  // Letter codes are lower case but shown as capitals: 97 gives "A". Other printable ASCII shows
  // as itself, and the rest by number, such as "Key 127".
  if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
  return "Key " + std::to_string(key);
}

}  // namespace engine
