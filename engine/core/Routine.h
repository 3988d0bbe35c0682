#pragma once
// Resumable routines on C++20 coroutines. A routine is a member function returning Routine:
//
//   Routine Blink() { while (true) { light->SetEnabled(!light->enabled()); co_await WaitForSeconds{0.5f}; } }
//   StartRoutine(Blink());
//
// It runs synchronously up to its first wait; the frame loop resumes it afterwards. Several may
// run per component; all stop when the component is disabled or destroyed or its entity is
// deactivated.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
struct Lifetime;

/// Waits this many seconds of scaled game time (never elapses while the time scale is 0).
struct WaitForSeconds {
  float seconds = 0;
};
/// Waits this many seconds of real time, regardless of the time scale.
struct WaitForSecondsRealtime {
  float seconds = 0;
};
/// Waits until the next frame's update pass.
struct NextFrame {};
/// Waits until after the next physics step.
struct WaitForFixedUpdate {};
/// Waits, checking every frame after the update pass, until the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;
};

using RoutineHandle = uint64_t;

class Routine {
 public:
  enum class WaitKind { None, Seconds, RealSeconds, Frame, Fixed, Until, Child };
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct Suspend {
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;           // Seconds / RealSeconds: wake time
    uint64_t stamp = 0;         // Frame: frame count at suspension; Fixed: step count
    std::function<bool()> predicate;
    RoutineHandle child = 0;    // Child: the nested routine being waited for
    Component* owner = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Suspend await_transform(WaitForSeconds w);
    Suspend await_transform(WaitForSecondsRealtime w);
    Suspend await_transform(NextFrame);
    Suspend await_transform(WaitForFixedUpdate);
    Suspend await_transform(WaitUntil w);
    /// Runs a nested routine; this one resumes when it has finished.
    Suspend await_transform(Routine&& nested);
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

/// Drives every routine and delayed call of the world. Owned by World.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Starts `routine` for `owner` and runs it to its first wait. Returns 0 if it already finished.
  RoutineHandle Start(Component& owner, Routine routine);
  /// Schedules `fn` for `owner` after `delay` seconds of scaled time.
  RoutineHandle Schedule(Component& owner, std::function<void()> fn, float delay);
  void Stop(RoutineHandle handle);
  /// Stops every routine (and, with `invokes`, every delayed call) of `owner`.
  void StopAll(const Component& owner, bool routines, bool invokes);
  bool HasInvokes(const Component& owner) const;
  bool IsRunning(RoutineHandle handle) const;

  /// Resumes routines waiting for the physics step that just ran.
  void ResumeAfterFixedStep(uint64_t fixedStepCount);
  /// Resumes routines waiting for a frame, for seconds or for a predicate; fires delayed calls.
  void ResumeAfterUpdate(uint64_t frameCount, double scaledTime, double realTime);
  size_t count() const { return entries_.size(); }
  /// Drops everything (world teardown); coroutine frames are destroyed without resuming.
  void Clear();

 private:
  struct Entry {
    RoutineHandle id = 0;
    Component* owner = nullptr;
    std::shared_ptr<Lifetime> ownerLife;
    Routine::Handle handle;
    std::function<void()> timer;  // delayed call when set
    double timerAt = 0;
    bool stopped = false;
    bool running = false;
    bool finished = false;
  };
  friend struct Routine::promise_type;
  Entry* Find(RoutineHandle id);
  const Entry* Find(RoutineHandle id) const;
  /// Resumes one entry; returns false when it has finished or stopped.
  void Run(Entry& e);
  void Sweep();
  RoutineHandle StartNested(Component& owner, Routine routine);

  std::vector<std::unique_ptr<Entry>> entries_;
  RoutineHandle nextId_ = 1;
  int depth_ = 0;  // nesting of Run calls; sweeping waits until the outermost returns
};

}  // namespace engine
