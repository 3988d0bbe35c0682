/*
 * Resumes coroutines and fires delayed calls by polling a list of entries. A co_await records in
 * the promise what is waited for, together with the current frame or step count. The fixed-step
 * pass and the update pass then compare that record with the present and resume what is due
 * through Run. Stopping marks an entry; Sweep later frees its frame and removes it, but not while
 * a Run or a pass is on the stack, so entries stay put during both.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------- awaitables

Routine::Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::Seconds;
  // An absolute wake time: a wait of 0.5 s begun at 10.0 is due at 10.5, checked by
  // ResumeAfterUpdate.
  until = Time::time() + static_cast<double>(w.seconds);
  stamp = Time::frameCount();  // even a wait of 0 s resumes in a later frame
  return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = WaitKind::RealSeconds;
  until = Time::unscaledTime() + static_cast<double>(w.seconds);
  stamp = Time::frameCount();
  return {};
}

Routine::Suspend Routine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::Frame;
  stamp = Time::frameCount();
  return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitForFixedUpdate) {
  wait = WaitKind::Fixed;
  // Suspended at step 7, the routine resumes in the pass that is given count 8, not in one still
  // given 7.
  stamp = Time::fixedStepCount();
  return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitUntil w) {
  // A condition that already holds costs no suspension. An empty predicate does suspend, and the
  // next update pass counts it as ready.
  if (w.predicate && w.predicate()) return {true};
  wait = WaitKind::Until;
  predicate = std::move(w.predicate);
  return {};
}

Routine::Suspend Routine::promise_type::await_transform(Routine&& nested) {
  // Start sets the owner before the first resume, and initial_suspend holds the body back until
  // then, so a routine run by the scheduler has one here.
  if (!owner) return {true};
  RoutineScheduler& s = World::Current().routines();
  const RoutineHandle id = s.StartNested(*owner, std::move(nested));
  if (id == 0) return {true};  // finished synchronously
  // This runs inside the parent's Run, so the child's entry cannot be swept yet. The parent sleeps
  // until ResumeAfterUpdate finds the child finished, stopped or gone.
  wait = WaitKind::Child;
  child = id;
  return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// ---------------------------------------------------------------- scheduler

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  // Destroying a coroutine that is executing is undefined behaviour, so running frames are left
  // out.
  for (auto& e : entries_)
    if (e->handle && !e->running) e->handle.destroy();
  entries_.clear();
}

RoutineScheduler::Entry* RoutineScheduler::Find(RoutineHandle id) {
  for (auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(RoutineHandle id) const {
  for (const auto& e : entries_)
    if (e->id == id) return e.get();
  return nullptr;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid()) return 0;
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = &owner;
  entry->ownerLife = owner.lifetime();
  // The entry takes over the frame; without Release the parameter's destructor would free it on
  // return.
  entry->handle = routine.Release();
  entry->handle.promise().owner = &owner;
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  const RoutineHandle id = e.id;
  Run(*Find(id));
  // The first run may have finished the routine or stopped it, and both give 0. This is read
  // before Sweep, which may erase the entry.
  const Entry* after = Find(id);
  const bool live = after && !after->finished && !after->stopped;
  Sweep();
  return live ? id : 0;
}

RoutineHandle RoutineScheduler::StartNested(Component& owner, Routine routine) { return Start(owner, std::move(routine)); }

RoutineHandle RoutineScheduler::Schedule(Component& owner, std::function<void()> fn, float delay) {
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = &owner;
  entry->ownerLife = owner.lifetime();
  entry->timer = std::move(fn);
  entry->timerAt = Time::time() + static_cast<double>(delay);
  const RoutineHandle id = entry->id;
  entries_.push_back(std::move(entry));
  return id;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  // A routine that stops itself runs on to its next wait and is not resumed after that. Handle 0
  // matches nothing, since ids start at 1.
  if (Entry* e = Find(handle)) e->stopped = true;
  Sweep();
}

void RoutineScheduler::StopAll(const Component& owner, bool routines, bool invokes) {
  bool any = false;
  for (auto& e : entries_) {
    if (e->owner != &owner || e->finished) continue;
    const bool isTimer = static_cast<bool>(e->timer);
    if ((isTimer && invokes) || (!isTimer && routines)) {
      e->stopped = true;
      any = true;
    }
  }
  if (any) Sweep();
}

bool RoutineScheduler::HasInvokes(const Component& owner) const {
  for (const auto& e : entries_)
    if (e->owner == &owner && e->timer && !e->stopped && !e->finished) return true;
  return false;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Entry* e = Find(handle);
  return e && !e->stopped && !e->finished;
}

void RoutineScheduler::Run(Entry& e) {
  // The shared Lifetime outlives the owner, so this flag stays readable when the owner pointer no
  // longer is.
  if (e.stopped || e.finished || !e.ownerLife->alive) {
    e.stopped = true;
    return;
  }
  ++depth_;
  e.running = true;
  const RoutineHandle id = e.id;
  Component* owner = e.owner;
  Routine::Handle h = e.handle;
  // Cleared so that an old wait cannot count as ready; the next co_await sets a new one.
  h.promise().wait = Routine::WaitKind::None;
  h.resume();
  // `e` may have moved: entries_ can grow during the resume.
  (void)id;
  Entry* self = &e;  // entries are heap-allocated and not erased while depth_ > 0
  self->running = false;
  --depth_;
  // The final suspend keeps the finished frame alive, so its stored exception can still be read
  // here.
  if (h.done()) {
    self->finished = true;
    if (auto err = h.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& ex) {
        // The routine may have destroyed its own owner, in which case the error is reported
        // without one.
        Dispatch::ReportError("routine", owner && self->ownerLife->alive ? owner : nullptr, ex.what());
      } catch (...) {
        Dispatch::ReportError("routine", owner && self->ownerLife->alive ? owner : nullptr, "unknown exception");
      }
    }
  }
}

void RoutineScheduler::Sweep() {
  if (depth_ > 0) return;
  auto dead = [](const std::unique_ptr<Entry>& e) { return (e->stopped || e->finished || !e->ownerLife->alive) && !e->running; };
  for (auto& e : entries_)
    if (dead(e) && e->handle) {
      // A coroutine handle does not own its frame, so erasing the entry alone would leak it.
      e->handle.destroy();
      e->handle = {};
    }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), dead), entries_.end());
}

void RoutineScheduler::ResumeAfterFixedStep(uint64_t fixedStepCount) {
  ++depth_;  // entries stay in place until the pass is over
  // Routines started during the pass lie beyond this count and wait for the next pass.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.timer || e.stopped || e.finished || !e.handle) continue;
    const auto& p = e.handle.promise();
    if (p.wait == Routine::WaitKind::Fixed && p.stamp < fixedStepCount) Run(e);
  }
  --depth_;
  Sweep();
}

void RoutineScheduler::ResumeAfterUpdate(uint64_t frameCount, double scaledTime, double realTime) {
  ++depth_;  // entries stay in place until the pass is over
  const size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->stopped || e->finished) continue;
    if (!e->ownerLife->alive) {
      e->stopped = true;
      continue;
    }
    if (e->timer) {
      // The small tolerance keeps rounding in the time sums from delaying a call by a frame.
      if (scaledTime + 1e-9 >= e->timerAt) {
        // Marked before the call, so HasInvokes and StopAll used inside it no longer see this
        // entry.
        e->finished = true;
        auto fn = std::move(e->timer);
        // The empty function keeps the entry recognisable as a timer; it has no coroutine handle
        // to fall back on.
        e->timer = [] {};
        Dispatch::Guard("delayed call", e->owner, fn);
      }
      continue;
    }
    const auto& p = e->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::WaitKind::Seconds: ready = p.stamp < frameCount && scaledTime + 1e-9 >= p.until; break;
      case Routine::WaitKind::RealSeconds: ready = p.stamp < frameCount && realTime + 1e-9 >= p.until; break;
      case Routine::WaitKind::Frame: ready = p.stamp < frameCount; break;
      case Routine::WaitKind::Until: ready = !p.predicate || p.predicate(); break;
      case Routine::WaitKind::Child: {
        // A child sits behind its parent in the list, so one that finishes in the update pass of
        // frame 10 lets the parent go on in frame 11.
        const Entry* child = Find(p.child);
        ready = !child || child->finished || child->stopped;
        break;
      }
      default: break;
    }
    if (ready) Run(*e);
  }
  --depth_;
  Sweep();
}

}  // namespace engine
