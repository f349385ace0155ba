/*
 * Passes a component's timers and sequences to the scene of its owning object, always together
 * with the component itself so that the scene can tell whose they are. Those calls use the owner
 * unchecked and so need a component already attached to an object, which is not yet true in its
 * constructor.
 */
#include "engine/core/component.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"

namespace engine {

Scene& Component::scene() const {
  return owner_->scene();
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before attachment only the flag is stored. Afterwards the scene is told to disable only a
  // component whose OnEnable ran, and to enable only one already awoken.
  if (!owner_ || destroy_requested_) return;
  Scene& s = owner_->scene();
  if (!enabled && enabled_called_) {
    s.disable_component(*this);
  } else if (enabled && awoken_ && !enabled_called_ && owner_->active_in_hierarchy()) {
    s.enable_component(*this);
  }
}

bool Component::is_active_and_enabled() const {
  return enabled_ && owner_ && owner_->active_in_hierarchy() && !destroy_requested_;
}

void Component::schedule(std::string name, double delay, std::function<void()> handler) {
  owner_->scene().add_handler(*this, std::move(name), delay, std::move(handler));
}

void Component::cancel_scheduled(std::string_view name) {
  owner_->scene().cancel_handlers(*this, name);
}

bool Component::is_scheduled(std::string_view name) const {
  return owner_->scene().has_handler(*this, name);
}

void Component::start_sequence(std::string name, Sequence sequence) {
  owner_->scene().add_sequence(*this, std::move(name), std::move(sequence));
}

void Component::stop_sequence(std::string_view name) {
  owner_->scene().stop_sequences(*this, name);
}

int Component::running_sequences(std::string_view name) const {
  return owner_->scene().count_sequences(*this, name);
}

}  // namespace engine
