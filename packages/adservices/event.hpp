#pragma once
// A service event: handlers attached in order and called in order. A handler
// attached with an owner's life token is dropped, never called, once that
// owner has gone, so a service that outlives a scene cannot call into the
// scene's destroyed components.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace adservices {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  void connect(Handler handler) { slots_.push_back({std::move(handler), {}, false}); }
  void connect(Handler handler, std::weak_ptr<const void> owner) {
    slots_.push_back({std::move(handler), std::move(owner), true});
  }

  void emit(Args... args) {
    prune();
    // A handler may attach more handlers; those hear the next emit.
    const std::vector<Slot> now = slots_;
    for (const Slot& s : now)
      if (!s.owned || !s.owner.expired()) s.fn(args...);
  }

  // Handlers whose owner is still there.
  std::size_t size() const {
    std::size_t n = 0;
    for (const Slot& s : slots_)
      if (!s.owned || !s.owner.expired()) ++n;
    return n;
  }
  void clear() { slots_.clear(); }

 private:
  struct Slot {
    Handler fn;
    std::weak_ptr<const void> owner;
    bool owned;
  };
  void prune() {
    std::erase_if(slots_, [](const Slot& s) { return s.owned && s.owner.expired(); });
  }
  std::vector<Slot> slots_;
};

}  // namespace adservices
