#pragma once
// Numbers the city benchmarks print: frame-time percentiles, the frame profiler's sections
// grouped into subsystems, and the human table / JSON forms of both.

#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace bench {

struct FrameStats {
  int frames = 0;
  double mean = 0, p50 = 0, p95 = 0, p99 = 0, max = 0;  // ms
};

/// Nearest-rank percentiles of per-frame times in milliseconds.
FrameStats Summarize(std::vector<double> frameMs);

/// The subsystem a frame-profiler section belongs to ("physics step", "wheels", "character
/// motors", "animators", "navmesh/crowd", "traffic AI", "pedestrian AI", "population",
/// "UI/HUD", "render", "rest").
std::string CategoryOf(const std::string& section);

struct Share {
  std::string name;
  double msPerFrame = 0;
  double percent = 0;  // of the mean frame
  long long calls = 0;
};

/// Profiler totals since the last reset, per subsystem (every category, in a fixed order) and
/// per top-level section (largest first). `frameMsTotal` is the summed frame time measured
/// outside the profiler; time not inside any section goes to "rest".
void ProfilerShares(int frames, double frameMsTotal, std::vector<Share>& categories, std::vector<Share>& sections);

engine::Json ToJson(const FrameStats& s);
engine::Json ToJson(const std::vector<Share>& shares);
/// "  p50 1.23 ms  p95 ..." lines and a share table.
void PrintFrameStats(const char* title, const FrameStats& s);
void PrintShares(const char* title, const std::vector<Share>& shares, size_t limit = 0);

}  // namespace bench
