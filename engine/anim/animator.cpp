/*
 * Keeps named flags and triggers in maps; firing a trigger sets a pending entry and raises a
 * separate count, and consuming it removes only the entry.
 */
#include "engine/anim/animator.hpp"

namespace engine {

bool Animator::get_bool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::set_trigger(std::string_view name) {
  triggers_[std::string(name)] = true;
  // Two firings before a consume leave one pending trigger but a count of 2.
  ++fired_[std::string(name)];
}

bool Animator::consume_trigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end()) return false;
  triggers_.erase(it);
  return true;
}

int Animator::trigger_count(std::string_view name) const {
  auto it = fired_.find(name);
  return it == fired_.end() ? 0 : it->second;
}

}  // namespace engine
