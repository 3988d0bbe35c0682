#include "StatsLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/Entity.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIContoller.h"

namespace skyreach {

namespace {

/// Resident set size in kB (0 when /proc is not there).
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

StatsLog::~StatsLog() {
  if (file_) std::fclose(file_);
}

bool StatsLog::Open(const std::string& path, std::string& error) {
  if (const char* v = std::getenv("SKYREACH_STATS_INTERVAL"); v && std::atof(v) > 0) interval_ = std::atof(v);
  next_ = interval_;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) error = "--stats: cannot write " + path + ": " + std::strerror(errno);
  return file_ != nullptr;
}

void StatsLog::Range::Add(int value, int capNow) {
  now = value;
  min = std::min(min, value);
  max = std::max(max, value);
  cap = std::max(cap, capNow);
}

// Every frame: a counter that goes out of its bounds for a frame or two between two lines
// still shows in the next line's min and max.
void StatsLog::ReadCounters() {
  if (!population_) population_ = game::AIContoller::Manager();
  if (const game::AIContoller* m = population_.get()) {
    humans_.Add(m->currentHumans, m->maxPeople);
    vehicles_.Add(m->currentVehicles, m->maxCars);
  }
  // Looked up again only when the scene changed (a restart brings a new one).
  if (!police_ && population_) police_ = game::WantedLevelManager::Find();
  if (const game::WantedLevelManager* w = police_.get()) {
    copNpcs_.Add(w->currentNumberOfCopNpcsInScene, w->maxCopNpcsInScene);
    copVehicles_.Add(w->currentNumberOfCopVehiclesInScene, w->maxCopVehiclesInScene);
    wanted_.Add(w->currentWantedLevel, w->topLevel());
  }
}

void StatsLog::FollowPlayer() {
  // The search walks every entity: made again only when the player is gone, and then at most
  // once a second of frames.
  if (!player_ && engine::Time::frameCount() >= nextPlayerLookup_) {
    player_ = engine::World::Current().FindWithTag("Player");
    nextPlayerLookup_ = engine::Time::frameCount() + 30;
  }
  const engine::Entity* p = player_.get();
  if (!p || !p->activeInHierarchy()) return;
  const engine::Vector3 at = p->transform().position();
  if (!playerSeen_ || at.y < lowestY_) {
    lowestY_ = at.y;
    lowestAt_ = engine::Time::unscaledTime();
    lowestPosition_ = at;
  }
  playerSeen_ = true;
}

void StatsLog::AfterFrame() {
  if (!file_) return;
  ReadCounters();
  FollowPlayer();
  if (engine::Time::unscaledTime() + 1e-6 < next_) return;
  next_ += interval_;
  Sample();
}

void StatsLog::Sample() {
  if (!file_ || engine::Time::frameCount() == lastFrame_) return;  // the end on a minute: sampled already
  lastFrame_ = engine::Time::frameCount();
  engine::World& world = engine::World::Current();
  size_t entities = 0, nonFinite = 0;
  for (engine::Entity* e : world.AllEntities()) {
    ++entities;
    const engine::Transform& t = e->transform();
    if (!Finite(t.position()) || !Finite(t.eulerAngles())) ++nonFinite;
  }
  engine::Json line = {{"t", engine::Time::unscaledTime()},
                       {"frame", engine::Time::frameCount()},
                       {"scene", world.activeScene().name()},
                       {"entities", entities},
                       {"nonFinite", nonFinite},
                       {"rssKB", ResidentKb()}};
  // Where the player is: a long run must not lose it through the floor or off the map.
  if (engine::Entity* player = world.FindWithTag("Player")) {
    const engine::Vector3 p = player->transform().position();
    line["player"] = {{"name", player->name}, {"position", {p.x, p.y, p.z}}};
  }
  if (playerSeen_) {
    engine::Json& j = line["player"];
    j["lowestY"] = lowestY_;
    j["lowestAt"] = lowestAt_;
    j["lowestPosition"] = {lowestPosition_.x, lowestPosition_.y, lowestPosition_.z};
    playerSeen_ = false;
  }
  if (humans_.seen() || copNpcs_.seen()) {
    engine::Json counters = engine::Json::object();
    auto put = [&](const char* name, Range& r) {
      if (!r.seen()) return;
      counters[name] = {{"now", r.now}, {"min", r.min}, {"max", r.max}, {"cap", r.cap}};
      r = Range{};
    };
    put("humans", humans_);
    put("vehicles", vehicles_);
    put("copNpcs", copNpcs_);
    put("copVehicles", copVehicles_);
    put("wantedLevel", wanted_);
    line["counters"] = std::move(counters);
  }
  const std::string text = line.dump() + '\n';
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace skyreach
