/*
 * Owns the settings store and the world of a benchmark run and reads the process's memory use.
 * Boot has to succeed before LoadScene or world() is used, because both dereference the world that
 * Boot creates last but for its input setup.
 */
#include "CityBoot.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Game.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"

namespace bench {

using namespace engine;

CityBoot::CityBoot() = default;

CityBoot::~CityBoot() {
  // The world goes first, while the store is still alive and current. The current pointer is then
  // cleared only if it is this store, which is freed right after this body.
  world_.reset();
  if (SettingsStore::Current() == store_.get()) SettingsStore::SetCurrent(nullptr);
}

bool CityBoot::Boot(uint32_t seed, std::string& error) {
  try {
    ProjectSettings::Get().Load(ContentPath("project.json"));
  } catch (const std::exception& e) {
    error = std::string("project settings: ") + e.what();
    return false;
  }
  // The benchmark never touches the user's stored settings.
  store_ = SettingsStore::OpenInMemory();
  SettingsStore::SetCurrent(store_.get());
  Application::SetHeadless(true);
  // Seeded before the world exists, so random draws made while loading and spawning follow from
  // the seed too.
  Random::InitState(seed);
  skyreach::RegisterAllTypes();
  world_ = std::make_unique<World>();
  Input::ConfigureFromProject();
  world_->GetOrAddSystem<InputSystem>();
  return true;
}

bool CityBoot::LoadScene(const std::string& name, std::string& error) {
  SceneManager& scenes = world_->scenes();
  const int index = scenes.BuildIndexOf(name);
  if (index < 0) {
    error = "no scene named '" + name + "' in the build list";
    return false;
  }
  scenes.LoadScene(index);
  // A failed load is noticed by comparing the active scene's build index with the one asked for.
  if (scenes.activeScene().buildIndex() != index) {
    error = "the scene '" + name + "' did not load (see the log)";
    return false;
  }
  return true;
}

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

double CurrentRssMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  // The second field of statm counts pages: 25600 pages of 4096 bytes are 100 MiB.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace bench
