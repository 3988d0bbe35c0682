#pragma once
// Command-line options of the skyreach program.

#include <optional>
#include <string>
#include <vector>

namespace skyreach {

struct Options {
  bool headless = false;           // no window, no audio, fixed frame time
  std::string scene;               // scene name to start in (default: first of the build list)
  int frames = -1;                 // stop after this many frames (-1: run until quit)
  double seconds = -1;             // stop after this much game time, in seconds
  std::optional<uint32_t> seed;    // random seed (headless default 1)
  std::string prefs;               // settings store file (default: the user data folder)
  std::string script;              // scripted input timeline (docs/scripting.md)
  std::string dump;                // write the end state as JSON here (docs/scripting.md)
  std::string screenshot;          // write a PNG of the last frame here
  std::string record;              // write the session's input log here (docs/scripting.md)
  std::string replay;              // play this input log back (docs/scripting.md)
  std::string stats;               // write a line of run statistics per minute of game time here
  std::string network;             // "online" / "offline": override the reachability check
  std::string content;             // content folder (default: the one the build knows)
  std::string controls;            // "simple" (keyboard, mouse, gamepad) or "touch" (on-screen); empty: the scene's
  bool windowed = false;           // keep a window even when the game asks for full screen
  float frameTime = 1.0f / 30.0f;  // seconds per headless frame
  float population = 1;            // × the city's traffic and pedestrian caps (1: as authored)
  bool fixedFrameTime = false;     // --frame-time given: windowed frames are fixed-length too
  bool help = false;
};

/// Parses argv; on a bad argument returns nullopt and fills `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* Usage();

}  // namespace skyreach
