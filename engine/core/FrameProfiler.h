#pragma once
// Frame profiler: named timing sections summed over frames, for benchmarks and diagnostics.
//
// Always compiled, off by default. While off every scope is one branch on a global flag: no clock
// read, no lookup, no allocation. While on, a scope reads the steady clock twice and adds the time
// to its section (a section id lookup by name happens only on first use or in the system/hook
// timers below).
//
// World::Frame times each phase's pieces as top-level sections that together cover the frame:
//   begin.<System>            a system's BeginFrame          begin.sceneAsync   async scene loads
//   fixed.starts              pending Starts before a step   fixed.routines     routines after a step
//   FixedUpdate:<Type>        one component type's FixedUpdate calls
//   physics.<System>          a system's PhysicsStep (simulation, contacts, triggers)
//   update.starts / Update:<Type> / update.routines (routines and delayed calls)
//   animate.<System> / LateUpdate:<Type> / render.<System> / end.<System> / end.destroy
// A module may time pieces of its own work as child sections of one of those
// (`Section("physics.wheels", Section("physics.PhysicsWorld"))`): children are inside their
// parent's time, so shares of top-level sections add up to the frame.
//
// Single-threaded: call from the main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class EngineSystem;
struct TypeInfo;

class FrameProfiler {
 public:
  struct SectionStats {
    std::string name;
    int parent = -1;         // id of the enclosing section, -1 for a top-level one
    int64_t totalNs = 0;     // summed since the last Reset
    int64_t calls = 0;
    int64_t maxNs = 0;       // longest single scope
  };

  /// Phases of the frame that run engine systems (the prefix of their sections).
  enum class SystemPhase { Begin, Physics, Animate, Render, End };

  static bool enabled() { return enabled_; }
  static void SetEnabled(bool on) { enabled_ = on; }
  /// Zeroes every section's totals (ids and names stay valid).
  static void Reset();

  /// The id of the named section, created on first use; `parent` < 0 makes it top-level.
  static int Section(std::string_view name, int parent = -1);
  /// Id of an engine system's section in one phase ("physics.PhysicsWorld").
  static int SystemSection(SystemPhase phase, const EngineSystem& system);
  /// Id of a component type's hook section ("Update:ThirdPersonCharacter"); `hookName` must be a
  /// string literal or otherwise outlive the profiler.
  static int HookSection(const char* hookName, const TypeInfo& type);
  static void Add(int section, int64_t nanoseconds);
  static const std::vector<SectionStats>& sections() { return sections_; }
  /// Monotonic clock in nanoseconds.
  static int64_t Now();

  /// Times its own lifetime into a section (when profiling is on at construction).
  class Scope {
   public:
    explicit Scope(int section) {
      if (enabled_) Begin(section);
    }
    /// Looks the section up by name only when profiling is on.
    explicit Scope(const char* name) {
      if (enabled_) Begin(Section(name));
    }
    ~Scope() {
      if (section_ >= 0) Add(section_, Now() - start_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    void Begin(int section) {
      section_ = section;
      start_ = Now();
    }
    int section_ = -1;
    int64_t start_ = 0;
  };

  /// Times one engine-system call.
  class SystemScope {
   public:
    SystemScope(SystemPhase phase, const EngineSystem& system) {
      if (enabled_) {
        section_ = SystemSection(phase, system);
        start_ = Now();
      }
    }
    ~SystemScope() {
      if (section_ >= 0) Add(section_, Now() - start_);
    }
    SystemScope(const SystemScope&) = delete;
    SystemScope& operator=(const SystemScope&) = delete;

   private:
    int section_ = -1;
    int64_t start_ = 0;
  };

  /// Times one component hook call into its type's section.
  class HookScope {
   public:
    HookScope(const char* hookName, const TypeInfo& type) {
      if (enabled_) {
        section_ = HookSection(hookName, type);
        start_ = Now();
      }
    }
    ~HookScope() {
      if (section_ >= 0) Add(section_, Now() - start_);
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

   private:
    int section_ = -1;
    int64_t start_ = 0;
  };

 private:
  static inline bool enabled_ = false;
  static std::vector<SectionStats> sections_;
};

}  // namespace engine
