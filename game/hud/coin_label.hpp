#pragma once
// Keeps a label on the saved coin balance.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class CoinLabel : public engine::Component {
 public:
  engine::Ref<engine::Text> label;
  std::string prefix;
  void Update() override;

 private:
  long long shown_ = -1;
};
