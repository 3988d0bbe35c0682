#pragma once
// Shows an interstitial at a fixed rhythm during play: counts a cycle down from `totaltime`; in
// the cycle's last seconds it shows the countdown panel `Timer` with the time left as "MM:SS";
// at zero it asks for an interstitial, hides the panel, pauses 10 s of game time and starts the
// next cycle (with the defaults one interstitial every 250 s; it stops while the game is paused).

#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class TimerAds : public engine::Component {
 public:
  float totaltime = 240;               // seconds, cycle length
  float timeRemaining = 240;           // seconds left in the current cycle
  bool timerIsRunning = false;         // state: the countdown is running
  engine::Ref<engine::Text> timeText;  // the countdown text
  engine::Ref<engine::Entity> Timer;   // the countdown panel

  /// Writes `timeToDisplay` + 1 s as "MM:SS" (so the last seconds read 00:05 .. 00:01).
  void DisplayTime(float timeToDisplay);
  /// Asks for the interstitial, hides the panel, waits 10 s, starts the next cycle.
  engine::Routine ResetTime();

  static void Reflect(engine::TypeBuilder<TimerAds>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool resetPending_ = false;  // a reset routine was started and has not finished
};

}  // namespace game
