#include "engine/input/MouseCapture.h"

namespace engine {

bool MouseCapture::Update(const Frame& f) {
  if (!f.playing) {
    // Leaving play (a menu, a scene without a player) forgets an Escape: play takes it at once.
    waitForClick_ = false;
    captured_ = false;
    return captured_;
  }
  if (!f.focused) {
    waitForClick_ = true;
    captured_ = false;
    return captured_;
  }
  if (f.paused) {
    captured_ = false;
    return captured_;
  }
  if (captured_ && f.escape) {
    waitForClick_ = true;
    captured_ = false;
    return captured_;
  }
  if (waitForClick_ && f.click && !f.escape) waitForClick_ = false;
  captured_ = !waitForClick_;
  return captured_;
}

}  // namespace engine
