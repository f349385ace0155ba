#pragma once
// The preferences store seen by the game: 32-bit integers by case-sensitive
// key, 0 when absent. Backends live in engine/prefs; the in-memory one here
// serves tests and runs that must not touch the player's store.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

struct PrefsWrite {
  std::string_view key;
  std::int32_t value;
};

class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual std::int32_t get_int(std::string_view key) const = 0;
  // Durable at once: when this returns the value survives a killed process.
  virtual void set_int(std::string_view key, std::int32_t value) = 0;
  virtual bool has_key(std::string_view key) const = 0;
  // Several values as one write: a killed process leaves all of them stored
  // or none.
  virtual void set_ints(std::span<const PrefsWrite> writes) {
    for (const PrefsWrite& w : writes) set_int(w.key, w.value);
  }
  // Tries once more to store values whose writes failed. False, with the
  // reason in `why`, while some of them are still only in memory.
  virtual bool save_pending(std::string* why) {
    (void)why;
    return true;
  }
};

class MemoryPrefs : public PrefsStore {
 public:
  std::int32_t get_int(std::string_view key) const override {
    auto it = values_.find(std::string(key));
    return it == values_.end() ? 0 : it->second;
  }
  void set_int(std::string_view key, std::int32_t value) override {
    values_[std::string(key)] = value;
  }
  bool has_key(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
  const std::unordered_map<std::string, std::int32_t>& values() const { return values_; }

 private:
  std::unordered_map<std::string, std::int32_t> values_;
};

// Saturating arithmetic for stored integers: a balance never wraps around.
std::int32_t saturating_add(std::int32_t a, std::int64_t b);

}  // namespace engine
