#pragma once
// SIGTERM and SIGINT end a headless run the way its time limit does: the frame in progress
// finishes, then the end-of-run work follows (the last --stats line, the dump, the recorded log,
// the sanitizers' leak check at exit), so a long run stopped from outside still leaves its
// results. Windowed runs leave the two signals to the window layer (a quit request).

namespace skyreach {

class StopSignal {
 public:
  /// Installs the handlers for SIGTERM and SIGINT.
  static void Install();
  /// Whether one of them has arrived since Install.
  static bool Raised();
};

}  // namespace skyreach
