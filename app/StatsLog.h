#pragma once
// --stats FILE: one JSON line per minute of game time (and one at the end) with the frame, the
// entity count, how many entities have a non-finite position or rotation, the process's
// resident memory and the player's position. Soak runs read it to see that nothing grows without bound.
// The player ("Player" tag) is also followed every frame: "player": {"lowestY", "lowestAt",
// "lowestPosition"} give the lowest height it had since the last line, when (game time) and where,
// so a fall through the ground shows even when it is over before the next line.
//
// In a scene with a population manager and a wanted level, each line also carries the live
// counters with the lowest and highest value seen in any frame since the last line, and their
// caps: "counters": {"humans", "vehicles", "copNpcs", "copVehicles", "wantedLevel": {"now", "min",
// "max", "cap"}}. The caps are the authored ones as scaled (`maxPeople`, `maxCars`,
// `maxCopNpcsInScene`, `maxCopVehiclesInScene`; not the 0 of the civilian caps while wanted) and
// the top wanted level.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

namespace engine {
class Entity;
}  // namespace engine

namespace game {
class AIContoller;
class WantedLevelManager;
}  // namespace game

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
  /// One counter's extremes between two lines.
  struct Range {
    int now = 0, min = INT_MAX, max = INT_MIN, cap = INT_MIN;
    bool seen() const { return min <= max; }
    void Add(int value, int capNow);
  };
  void ReadCounters();
  void FollowPlayer();

  Range humans_, vehicles_, copNpcs_, copVehicles_, wanted_;
  engine::Ref<game::AIContoller> population_;
  engine::Ref<game::WantedLevelManager> police_;
  engine::Ref<engine::Entity> player_;
  bool playerSeen_ = false;        // the player was followed in a frame since the last line
  float lowestY_ = 0;              // m, its lowest height since the last line
  double lowestAt_ = 0;            // s of game time when it was there
  engine::Vector3 lowestPosition_; // where
  uint64_t nextPlayerLookup_ = 0;  // frame of the next search when there is no player
  std::FILE* file_ = nullptr;
  double interval_ = kInterval;
  double next_ = kInterval;
  uint64_t lastFrame_ = ~uint64_t{0};
};

}  // namespace skyreach
