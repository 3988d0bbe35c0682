#pragma once
// --stats FILE: one JSON line per minute of game time (and one at the end) with the frame, the
// entity count, how many entities have a non-finite position or rotation, the process's
// resident memory and the player's position. Soak runs read it to see that nothing grows without bound.

#include <cstdint>
#include <cstdio>
#include <string>

namespace skyreach {

class StatsLog {
 public:
  static constexpr double kInterval = 60;  // seconds of game time between samples (SKYREACH_STATS_INTERVAL overrides)

  StatsLog() = default;
  ~StatsLog();
  StatsLog(const StatsLog&) = delete;
  StatsLog& operator=(const StatsLog&) = delete;

  /// Opens `path` (truncating it); false with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  /// After each frame: samples when a minute of game time has passed since the last sample.
  void AfterFrame();
  /// Writes a sample now (the end of the run).
  void Sample();

 private:
  std::FILE* file_ = nullptr;
  double interval_ = kInterval;
  double next_ = kInterval;
  uint64_t lastFrame_ = ~uint64_t{0};
};

}  // namespace skyreach
