#pragma once
// Boots the engine the way the skyreach program does (app/Game.cpp), headless: project settings,
// a settings store in memory, every registered type, the world, the input system, then a scene
// from the build list. The benchmarks drive World::Frame themselves.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class World;
class SettingsStore;
}  // namespace engine

namespace bench {

class CityBoot {
 public:
  CityBoot();
  ~CityBoot();
  CityBoot(const CityBoot&) = delete;
  CityBoot& operator=(const CityBoot&) = delete;

  /// Everything before the scene load. False with `error` set on bad content.
  bool Boot(uint32_t seed, std::string& error);
  /// Loads a scene of the build list by name, at once (outside a frame).
  bool LoadScene(const std::string& name, std::string& error);
  engine::World& world() { return *world_; }

 private:
  std::unique_ptr<engine::SettingsStore> store_;
  std::unique_ptr<engine::World> world_;
};

/// Peak resident set size of this process so far, in MiB.
double PeakRssMiB();
/// Current resident set size, in MiB.
double CurrentRssMiB();

}  // namespace bench
