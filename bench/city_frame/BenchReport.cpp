/*
 * Condenses per-frame times into a mean and percentiles, and the profiler's section totals into
 * shares of the mean frame, then gives both as JSON or text tables. ProfilerShares sends each
 * section that was called through CategoryOf and adds its time to that category. CategoryOrder
 * decides which categories come out and in what order, so a new name returned by CategoryOf must
 * be added there or its time is left out of the result.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/core/FrameProfiler.h"

namespace bench {

using engine::FrameProfiler;
using engine::Json;

FrameStats Summarize(std::vector<double> ms) {
  FrameStats s;
  s.frames = static_cast<int>(ms.size());
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  s.mean = sum / static_cast<double>(ms.size());
  // Picks a measured time, without averaging neighbours: for 10 frames, p = 0.50 gives rank 5 and
  // p = 0.95 gives ceil(9.5) = 10, the slowest frame. In short runs p95 and p99 therefore equal
  // the maximum.
  auto rank = [&](double p) {
    const size_t n = ms.size();
    size_t k = static_cast<size_t>(std::ceil(p * static_cast<double>(n)));
    k = std::clamp<size_t>(k, 1, n);
    return ms[k - 1];
  };
  s.p50 = rank(0.50);
  s.p95 = rank(0.95);
  s.p99 = rank(0.99);
  s.max = ms.back();
  return s;
}

namespace {
bool Has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// The component type of a hook section ("Update:AIVehicle" → "AIVehicle"), else "".
std::string HookType(const std::string& section) {
  const size_t colon = section.find(':');
  return colon == std::string::npos ? std::string() : section.substr(colon + 1);
}

const std::vector<std::string>& CategoryOrder() {
  static const std::vector<std::string> order = {"physics step", "wheels",        "character motors", "animators",
                                                 "navmesh/crowd", "traffic AI",   "pedestrian AI",    "population",
                                                 "UI/HUD",        "render",       "rest"};
  return order;
}
}  // namespace

// The first match wins, so the order of the tests matters: "CopVehicleAI" is traffic AI only
// because that test comes before the one for "Cop". Matching is by case-sensitive substring unless
// a whole name is compared.
std::string CategoryOf(const std::string& section) {
  const std::string type = HookType(section);
  if (!type.empty()) {
    // Component hooks, by the gameplay's type names.
    if (Has(type, "Population") || Has(type, "Spawner") || Has(type, "Spawn") || type == "AIContoller" ||
        type == "CreateAI" || type == "DestroyGameObject")
      return "population";
    if (Has(type, "AIVehicle") || Has(type, "Traffic") || Has(type, "WaysControl") || Has(type, "VehiclePath") ||
        type == "StandInDriver" || type == "Node" || type == "CopVehicleAI" || type == "PathFinding")
      return "traffic AI";
    if (Has(type, "Pedestrian") || Has(type, "NPC") || Has(type, "Cop") || Has(type, "Police") ||
        Has(type, "Wanted") || type == "StandInWalker" || type == "AICharacterControl" || type == "AIBehaviour" ||
        type == "AIAgent" || type == "Ragdoll")
      return "pedestrian AI";
    if (Has(type, "VehicleControl") || Has(type, "Wheel")) return "wheels";
    if (Has(type, "Character") || Has(type, "ThirdPerson") || Has(type, "Motor") || Has(type, "Crawl")) return "character motors";
    if (Has(type, "Animator")) return "animators";
    if (Has(type, "UI") || Has(type, "HUD") || Has(type, "Joystick") || Has(type, "Button") || Has(type, "Canvas") ||
        Has(type, "TouchField") || Has(type, "Slider"))
      return "UI/HUD";
    if (Has(type, "NavMesh")) return "navmesh/crowd";
    return "rest";
  }
  // Sections without a type after a colon land here. "wheel" is tested before the "physics."
  // prefix, so a physics section that names wheels counts as wheels; rfind with position 0 is a
  // starts-with test.
  if (Has(section, "wheel")) return "wheels";
  if (Has(section, "ThirdPersonCharacter") || Has(section, "Motor")) return "character motors";
  if (Has(section, "PhysicsWorld") || section.rfind("physics.", 0) == 0) return "physics step";
  if (Has(section, "AnimationSystem")) return "animators";
  if (Has(section, "Navigation")) return "navmesh/crowd";
  if (Has(section, "UISystem")) return "UI/HUD";
  if (section.rfind("render.", 0) == 0) return "render";
  return "rest";
}

void ProfilerShares(int frames, double frameMsTotal, std::vector<Share>& categories, std::vector<Share>& sections) {
  categories.clear();
  sections.clear();
  const auto& all = FrameProfiler::sections();
  const double perFrame = frames > 0 ? 1.0 / frames : 0;
  const double meanFrame = frames > 0 ? frameMsTotal / frames : 0;
  auto pct = [&](double ms) { return meanFrame > 0 ? 100.0 * ms / meanFrame : 0; };
  // Child sections move their time from the parent's category to their own.
  std::vector<double> exclusive(all.size());
  // A parent of 10 ms with children of 4 and 3 ms keeps 3 ms. Each section is subtracted from its
  // direct parent only, so nested time is counted once when the categories are added up.
  for (size_t i = 0; i < all.size(); ++i) exclusive[i] = static_cast<double>(all[i].totalNs) * 1e-6;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].parent >= 0) exclusive[static_cast<size_t>(all[i].parent)] -= static_cast<double>(all[i].totalNs) * 1e-6;
  std::map<std::string, Share> byCategory;
  // Seeded up front so that a category without any sections still comes out, named and with zeros.
  for (const std::string& c : CategoryOrder()) byCategory[c].name = c;
  double covered = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].calls == 0) continue;
    Share& c = byCategory[CategoryOf(all[i].name)];
    c.msPerFrame += exclusive[i] * perFrame;
    c.calls += all[i].calls;
    covered += exclusive[i];
    // The section list keeps inclusive times, children and all, so a section can show more time
    // than the category it belongs to.
    if (all[i].parent < 0) {
      Share s;
      s.name = all[i].name;
      s.msPerFrame = static_cast<double>(all[i].totalNs) * 1e-6 * perFrame;
      s.percent = pct(s.msPerFrame);
      s.calls = all[i].calls;
      sections.push_back(s);
    }
  }
  // With 100 frames of 1000 ms in total and 940 ms covered, this adds 0.6 ms per frame. The max
  // keeps the addition from going negative when the sections cover more than the measured frame
  // time.
  byCategory["rest"].msPerFrame += std::max(0.0, frameMsTotal - covered) * perFrame;  // loop overhead
  for (const std::string& c : CategoryOrder()) {
    Share s = byCategory[c];
    s.percent = pct(s.msPerFrame);
    categories.push_back(s);
  }
  std::sort(sections.begin(), sections.end(), [](const Share& a, const Share& b) { return a.msPerFrame > b.msPerFrame; });
}

Json ToJson(const FrameStats& s) {
  return Json{{"frames", s.frames}, {"meanMs", s.mean}, {"p50Ms", s.p50}, {"p95Ms", s.p95}, {"p99Ms", s.p99}, {"maxMs", s.max}};
}

Json ToJson(const std::vector<Share>& shares) {
  Json out = Json::array();
  for (const Share& s : shares)
    out.push_back({{"name", s.name}, {"msPerFrame", s.msPerFrame}, {"percent", s.percent}, {"calls", s.calls}});
  return out;
}

void PrintFrameStats(const char* title, const FrameStats& s) {
  std::printf("%s (%d frames)\n", title, s.frames);
  std::printf("  mean %8.3f ms   p50 %8.3f ms   p95 %8.3f ms   p99 %8.3f ms   max %8.3f ms\n", s.mean, s.p50, s.p95,
              s.p99, s.max);
}

// A limit of 0 prints every row; otherwise the first `limit` rows in the given order, which for
// the sorted section list are the most expensive.
void PrintShares(const char* title, const std::vector<Share>& shares, size_t limit) {
  std::printf("%s\n", title);
  std::printf("  %-40s %12s %8s %10s\n", "", "ms/frame", "share", "calls");
  size_t n = 0;
  for (const Share& s : shares) {
    if (limit && n++ >= limit) break;
    std::printf("  %-40s %12.4f %7.1f%% %10lld\n", s.name.c_str(), s.msPerFrame, s.percent, s.calls);
  }
}

}  // namespace bench
