#pragma once
// Cooperative sequences as C++20 coroutines.
//
//   engine::Sequence ParkBus() {
//     co_await engine::wait_seconds(3);
//     ...
//   }
//   start_sequence("ParkBus", ParkBus());
//
// A sequence runs on the main thread between frames; each co_await hands
// control back to the scheduler, which resumes it once the wait is over in
// scaled game time.

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Sequence {
 public:
  struct promise_type {
    // What the sequence waits for after its last suspension.
    double wait_seconds = 0.0;
    bool wait_frame = false;
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Suspends the sequence for a number of seconds of scaled game time. A wait
// of zero or less resumes on the next frame.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait_seconds = seconds;
    h.promise().wait_frame = false;
  }
  void await_resume() const noexcept {}
};
inline WaitSeconds wait_seconds(double seconds) {
  return WaitSeconds{seconds};
}

// Suspends the sequence until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait_seconds = 0.0;
    h.promise().wait_frame = true;
  }
  void await_resume() const noexcept {}
};
inline NextFrame next_frame() {
  return {};
}

}  // namespace engine
