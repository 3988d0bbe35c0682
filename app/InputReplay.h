#pragma once
// Plays an input log (--replay FILE, written by --record) back: each frame gets the recorded
// frame time and, before its input edges are formed, the recorded events: script events through
// the input script's own event path, device events through the input system's SDL adapter.
// With the same content and seed the session ends in the same state (the same state hash).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {
class InputScript;
}

namespace skyreach {

class InputReplay : public engine::EngineSystem {
 public:
  /// Largest log read (bytes): a two-hour windowed session is a few MB.
  static constexpr size_t kMaxLogBytes = 256u << 20;

  InputReplay();
  ~InputReplay() override;

  /// Reads and checks the whole log; throws std::runtime_error naming the file and line.
  void Load(const std::string& path);
  const engine::Json& header() const { return header_; }
  /// The frame count of the recorded session (the end line; the last frame line when the log
  /// has none, e.g. the session crashed).
  uint64_t frames() const { return frames_; }
  /// The recorded state hash ("" when the log has no end line).
  const std::string& recordedHash() const { return recordedHash_; }
  /// The frame time of frame `frame` (1-based) as recorded.
  float DeltaFor(uint64_t frame) const;

  /// Before the input system forms the frame's edges (-900).
  int priority() const override { return -950; }
  void BeginFrame() override;

 private:
  struct Item {
    bool device = false;  // an SDL event, else a script event
    engine::Json sdl;     // the device event
    double order = 0;     // the script event's place on the replay script's timeline
  };
  engine::Json header_;
  std::map<uint64_t, std::vector<Item>> events_;  // by frame
  std::map<uint64_t, float> deltas_;              // frame → frame time from that frame on
  std::unique_ptr<engine::InputScript> script_;   // every script event, timed by its order
  uint64_t frames_ = 0;
  std::string recordedHash_;
  std::string path_;
};

}  // namespace skyreach
