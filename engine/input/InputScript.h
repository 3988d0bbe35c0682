#pragma once
// A scripted timeline of input events by game time, for scenario tests, bots and benchmarks.
// Format: docs/scripting.md. Events due at a frame are applied before that frame's input edges
// are formed, so a scripted press is "down" in exactly that frame.

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class InputScript : public EngineSystem {
 public:
  struct Event {
    double time = 0;  // seconds of unscaled game time since the run started
    Json body;
    size_t index = 0;
  };

  /// Reads a script file; throws std::runtime_error naming the file and event on bad input.
  void Load(const std::string& path);
  void LoadJson(const Json& doc, const std::string& label);
  int priority() const override { return -1000; }
  void BeginFrame() override;
  /// Applies every event due at `now` (seconds); returns how many were applied.
  size_t Apply(double now);
  size_t remaining() const { return events_.size() - next_; }
  size_t applied() const { return next_; }
  /// The files of the screenshot events applied since the last call, in order. The program
  /// saves each one after the frame that applied it is drawn.
  std::vector<std::string> TakeScreenshots();
  /// False after a `"draw": false` event: the window need not draw frames until a `"draw": true`.
  bool drawing() const { return drawing_; }
  /// This frame must be drawn: drawing is on, or a screenshot event was applied in it.
  bool WantsDraw() const { return drawing_ || !screenshots_.empty(); }

 private:
  void ApplyOne(const Event& e);
  std::vector<Event> events_;
  size_t next_ = 0;
  std::string label_;
  std::vector<std::string> screenshots_;  // requested by applied events, not yet taken
  bool drawing_ = true;                   // the last "draw" event's value
};

}  // namespace engine
