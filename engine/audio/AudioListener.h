#pragma once
// The ears of the scene, usually on the game camera. One listener is heard: the oldest enabled
// one on an active entity (a second one is ignored with a warning). Without any listener nothing
// is heard, though sources still advance their clocks.

#include "engine/core/Reflect.h"

namespace engine {

class AudioListener : public Component {
 public:
  /// Master gain of everything heard, 0..1 (default 1).
  static float volume;
  /// Pauses every source and one-shot (clocks stop) while true (default false).
  static bool pause;

  static void Reflect(TypeBuilder<AudioListener>& t) {}

  /// The listener being heard, or null.
  static AudioListener* Current();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace engine
