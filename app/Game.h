#pragma once
// The skyreach program: boots the engine, loads the first scene and runs the frame loop, in a
// window or headless, with optional scripted input, end-state dump and screenshot.

#include <memory>

#include "Options.h"
#include "engine/core/Reflection.h"

namespace engine {
class World;
class SettingsStore;
}  // namespace engine

namespace skyreach {

class Game {
 public:
  explicit Game(Options options);
  ~Game();
  /// Runs to the end; returns the process exit code (0 success, 2 bad input or content).
  int Run();

  /// The end state as written by --dump (docs/scripting.md).
  static engine::Json Dump();

 private:
  bool Boot();
  void RunHeadless();
  bool RunWindowed();
  bool Finished() const;
  bool WriteDump() const;

  Options options_;
  std::unique_ptr<engine::SettingsStore> store_;
  std::unique_ptr<engine::World> world_;
};

/// Registers every component type of the engine modules and the game with the scene loader.
void RegisterAllTypes();

}  // namespace skyreach
