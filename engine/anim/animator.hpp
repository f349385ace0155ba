#pragma once
// Animation state as the game drives it: bool and trigger parameters. The
// front end animates meshes from them (doors, walking, sitting); the
// component's enabled flag switches the animation off.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"

namespace engine {

class Animator : public Component {
 public:
  void set_bool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
  // false when never set
  bool get_bool(std::string_view name) const;
  // A trigger stays set until the animation consumes it.
  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name) { triggers_.erase(std::string(name)); }
  bool is_trigger_set(std::string_view name) const {
    return triggers_.count(std::string(name)) != 0;
  }
  // The front end calls this when it starts the animation the trigger asks for.
  bool consume_trigger(std::string_view name);
  // How often a trigger was fired since the component was made.
  int trigger_count(std::string_view name) const;

  const std::map<std::string, bool, std::less<>>& bools() const { return bools_; }

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::map<std::string, int, std::less<>> fired_;
};

}  // namespace engine
