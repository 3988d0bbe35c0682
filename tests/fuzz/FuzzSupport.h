#pragma once
// Shared set-up of the libFuzzer targets: one world with every component type registered, a
// scratch content folder the inputs are written into (the loaders read files, so their size
// and depth caps are part of what is fuzzed), and the log kept quiet.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game.h"
#include "engine/animation/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

namespace skyreach::fuzz {

namespace fs = std::filesystem;

struct FuzzWorld {
  fs::path root;
  engine::World* world = nullptr;

  FuzzWorld() {
    engine::Log::SetEchoLevel(static_cast<engine::LogLevel>(99));
    root = fs::temp_directory_path() / ("skyreach-fuzz-" + std::to_string(getpid()));
    fs::create_directories(root / "templates");
    fs::create_directories(root / "animation");
    fs::create_directories(root / "scenes");
    // The real clips, so controllers that name them get past the clip lookup.
    const fs::path clips = fs::path(engine::ContentRoot()) / "animation/clips.json";
    std::error_code ec;
    fs::copy_file(clips, root / "animation/clips.json", fs::copy_options::overwrite_existing, ec);
    engine::SetContentRoot(root.string());
    engine::ClipLibrary::Reload();
    RegisterAllTypes();
    world = new engine::World();  // lives for the whole run
    world->scenes().NewEmptyScene("Fuzz");
  }

  /// Writes one input to `relative` under the scratch content folder; returns the full path.
  std::string Write(const std::string& relative, const uint8_t* data, size_t size) const {
    const fs::path p = root / relative;
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p.string();
  }

  /// Back to an empty scene and an empty log between inputs.
  void Reset() {
    world->scenes().NewEmptyScene("Fuzz");
    engine::Log::Clear();
  }
};

inline FuzzWorld& Get() {
  static FuzzWorld w;
  return w;
}

}  // namespace skyreach::fuzz
