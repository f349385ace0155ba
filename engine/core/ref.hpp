#pragma once
// Weak references between scene objects and components.
//
// The scene owns every object and component through shared_ptr; everything
// else holds a Ref, which reads as null the moment its target is destroyed.
// A Ref never keeps its target alive and never dangles, also when it outlives
// the scene that held the target (the game state's stop list does).

#include <memory>
#include <type_traits>

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, std::weak_ptr<const void> life) : target_(target), life_(std::move(life)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : target_(other.raw()), life_(other.life()) {}
  // Any live object or component converts; its own life token is used.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(U* target)
      : target_(target), life_(target ? target->life_token() : std::weak_ptr<const void>{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(U& target) : Ref(&target) {}

  // The target, or nullptr once it has been destroyed.
  T* get() const { return target_ != nullptr && !life_.expired() ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  void reset() {
    target_ = nullptr;
    life_.reset();
  }

  // For conversions between Ref types only.
  T* raw() const { return target_; }
  const std::weak_ptr<const void>& life() const { return life_; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const void> life_;
};

// Static cast of a reference, keeping the target's life token.
template <class To, class From>
Ref<To> ref_cast(const Ref<From>& from) {
  return Ref<To>(static_cast<To*>(from.get()), from.life());
}

// Base of everything a Ref can point at. The token expires when the object is
// destroyed; Refs test it before every access.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  virtual ~Lifetime() = default;

  std::weak_ptr<const void> life_token() const { return token_; }
  bool destroyed() const { return token_ == nullptr; }

 protected:
  // Ends every Ref to this object now; the memory itself goes later.
  void expire() { token_.reset(); }

 private:
  std::shared_ptr<const char> token_;
};

}  // namespace engine
