#pragma once
// Writes the input log of a session (--record FILE): every input event the engine saw, frame by
// frame, so --replay can play the session back. The log is JSON Lines (docs/scripting.md, "Input
// log"): a header with the seed and start options, one line per frame that had events or a new
// frame time, and an end line with the frame count and the state hash. Lines are flushed as they
// are written, so the log of a session that crashed replays up to its last frame.
//
// Two sources are recorded: the script's events (as the script wrote them, at the frame they
// were applied) and the window's device events (keys, mouse, wheel, fingers, game controller
// buttons and axes, focus changes), as the SDL fields the device adapter reads.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/World.h"

union SDL_Event;

namespace engine {
class InputScript;
}

namespace skyreach {

class InputRecorder : public engine::EngineSystem {
 public:
  InputRecorder() = default;
  ~InputRecorder() override;
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  /// Opens `path` (truncating it) and writes the header. `script` is the session's input script
  /// (null without one) and `scriptDoc` the document it was loaded from. Throws
  /// std::runtime_error naming the file when it cannot be written.
  void Start(const std::string& path, engine::Json header, const engine::InputScript* script,
             const engine::Json& scriptDoc);
  /// Listens to the open window's events (call once the window exists).
  void AttachToWindow();
  /// After the script (-1000) and the window's event pump (render system, -1000), before the
  /// input edges are formed (-900): everything written into the input state this frame is known.
  int priority() const override { return -950; }
  void BeginFrame() override;
  /// Writes the end line; the log is complete.
  void Finish(uint64_t frames, const std::string& stateHash);

  /// The SDL event as the log stores it; null for events the input layer does not read.
  static engine::Json FromSdl(const SDL_Event& e);

 private:
  void WriteLine(const engine::Json& line);

  std::FILE* file_ = nullptr;
  std::string path_;
  const engine::InputScript* script_ = nullptr;
  std::vector<engine::Json> scriptEvents_;  // in the order the script applies them
  size_t scriptApplied_ = 0;
  std::vector<engine::Json> pending_;       // device events since the last frame line
  float lastDelta_ = 0;                     // frame time of the last line (the header's at first)
  void* window_ = nullptr;
  int listener_ = 0;
  bool failed_ = false;
};

}  // namespace skyreach
