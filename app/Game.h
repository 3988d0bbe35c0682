#pragma once
// The skyreach program: boots the engine, loads the first scene and runs the frame loop, in a
// window or headless, with optional scripted input, end-state dump and screenshot.

#include <memory>
#include <string>

#include "Options.h"
#include "engine/core/Reflection.h"
#include "engine/input/MouseCapture.h"

namespace engine {
class World;
class SettingsStore;
}  // namespace engine

namespace skyreach {

class InputRecorder;
class InputReplay;
class StatsLog;

class Game {
 public:
  explicit Game(Options options);
  ~Game();
  /// Runs to the end; returns the process exit code (0 success, 2 bad input or content).
  int Run();

  /// The end state as written by --dump (docs/scripting.md).
  static engine::Json Dump();
  /// A 64-bit FNV-1a hash (16 hex digits) of a dump without its log: the end state a replay
  /// must reach (entities with their fields, time, frame, scene, settings).
  static std::string StateHash(const engine::Json& dump);

 private:
  bool Boot();
  void RunHeadless();
  bool RunWindowed();
  bool Finished() const;
  bool WriteDump(const engine::Json& dump) const;
  bool StartRecordOrReplay();
  /// The next frame's time: recorded when replaying, else `live`.
  float NextDelta(float live) const;
  /// Holds or frees the mouse after a windowed frame (mouse look in the simple control mode).
  void UpdateMouseCapture();

  Options options_;
  InputRecorder* recorder_ = nullptr;  // the world's, while --record
  InputReplay* replay_ = nullptr;      // the world's, while --replay
  std::unique_ptr<engine::SettingsStore> store_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<StatsLog> stats_;
  engine::MouseCapture mouseCapture_;
  bool offscreen_ = false;  // the window runs on the offscreen video driver
  bool screenshotFailed_ = false;  // a script's screenshot event could not be written
};

/// Registers every component type of the engine modules and the game with the scene loader.
void RegisterAllTypes();

}  // namespace skyreach
