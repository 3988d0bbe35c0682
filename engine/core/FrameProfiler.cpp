/*
 * Accumulates call counts, total time and longest time per named section. Timers first turn a
 * name, system or hook into a section id, then pass that id to Add with the elapsed nanoseconds.
 * The lookup caches all fall back on Section, which alone creates entries; since entries are only
 * appended, an id stays a valid index into sections_.
 */
#include "engine/core/FrameProfiler.h"

#include <chrono>
#include <functional>
#include <map>
#include <unordered_map>

#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

std::vector<FrameProfiler::SectionStats> FrameProfiler::sections_;

namespace {
std::unordered_map<std::string, int>& ByName() {
  static std::unordered_map<std::string, int> m;
  return m;
}
// Lookup caches; only reached while profiling is on.
std::map<std::pair<int, std::type_index>, int>& BySystem() {
  static std::map<std::pair<int, std::type_index>, int> m;
  return m;
}
// Keyed by the name's address, not its text. Equal text at two addresses makes two cache entries,
// but Section maps both to one id.
std::map<std::pair<const char*, const TypeInfo*>, int>& ByHook() {
  static std::map<std::pair<const char*, const TypeInfo*>, int> m;
  return m;
}
const char* PhasePrefix(FrameProfiler::SystemPhase p) {
  switch (p) {
    case FrameProfiler::SystemPhase::Begin: return "begin.";
    case FrameProfiler::SystemPhase::Physics: return "physics.";
    case FrameProfiler::SystemPhase::Animate: return "animate.";
    case FrameProfiler::SystemPhase::Render: return "render.";
    case FrameProfiler::SystemPhase::End: return "end.";
  }
  return "?.";
}
}  // namespace

int64_t FrameProfiler::Now() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Clears the numbers but keeps the entries, because cached ids index into them.
void FrameProfiler::Reset() {
  for (SectionStats& s : sections_) {
    s.totalNs = 0;
    s.calls = 0;
    s.maxNs = 0;
  }
}

// The parent counts only when the section is created; a later call with another parent returns the
// existing id unchanged.
int FrameProfiler::Section(std::string_view name, int parent) {
  auto& byName = ByName();
  auto it = byName.find(std::string(name));
  if (it != byName.end()) return it->second;
  const int id = static_cast<int>(sections_.size());
  SectionStats s;
  s.name = std::string(name);
  s.parent = parent;
  sections_.push_back(std::move(s));
  byName.emplace(std::string(name), id);
  return id;
}

int FrameProfiler::SystemSection(SystemPhase phase, const EngineSystem& system) {
  // Fastest path: the system object holds one id per phase, negative until resolved. The map below
  // it is shared by all systems of the same dynamic type.
  int& cached = system.profileSections_[static_cast<int>(phase)];
  if (cached >= 0) return cached;
  const std::type_index type(typeid(system));
  auto& cache = BySystem();
  const auto key = std::make_pair(static_cast<int>(phase), type);
  auto it = cache.find(key);
  if (it != cache.end()) return cached = it->second;
  const int id = Section(std::string(PhasePrefix(phase)) + ShortTypeName(typeid(system)));
  cache.emplace(key, id);
  cached = id;
  return id;
}

int FrameProfiler::HookSection(const char* hookName, const TypeInfo& type) {
  auto& cache = ByHook();
  const auto key = std::make_pair(hookName, &type);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const int id = Section(std::string(hookName) + ":" + type.name);
  cache.emplace(key, id);
  return id;
}

void FrameProfiler::Add(int section, int64_t nanoseconds) {
  if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return;
  SectionStats& s = sections_[static_cast<size_t>(section)];
  s.totalNs += nanoseconds;
  s.calls += 1;
  // Scopes of 300 and 500 ns leave a total of 800, 2 calls and a maximum of 500.
  if (nanoseconds > s.maxNs) s.maxNs = nanoseconds;
}

}  // namespace engine
