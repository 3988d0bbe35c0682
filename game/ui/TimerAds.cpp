/*
 * Runs a repeating countdown that ends in an ad request. Update counts down and, at zero, hands
 * over to the ResetTime routine, which starts the next cycle after a wait; timerIsRunning keeps
 * Update idle meanwhile. resetPending_ lets OnEnable finish a reset that disabling cut short.
 */
#include "game/ui/TimerAds.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ads/AddsCalling.h"

namespace game {

using engine::Log;
using engine::Routine;

void TimerAds::Reflect(engine::TypeBuilder<TimerAds>& t) {
  t.field("totaltime", &TimerAds::totaltime)
      .field("timeRemaining", &TimerAds::timeRemaining)
      .field("timerIsRunning", &TimerAds::timerIsRunning)
      .field("timeText", &TimerAds::timeText)
      .field("Timer", &TimerAds::Timer);
}

void TimerAds::Start() {
  timerIsRunning = true;
  timeRemaining = totaltime;
}

void TimerAds::Update() {
  if (!timerIsRunning) return;
  // With a totaltime of 240 the countdown shows once less than 5 s remain.
  if (timeRemaining < totaltime - 235) {
    if (Timer && !Timer->activeSelf()) {
      Timer->SetActive(true);
      DisplayTime(timeRemaining);
      Log::Info("ad countdown shown: " + (timeText ? timeText->text : std::string()));
    }
    DisplayTime(timeRemaining);
  }
  if (timeRemaining > 0) {
    timeRemaining -= engine::Time::deltaTime();
  } else {
    Log::Info("Time has run out!");
    timeRemaining = 0;
    // Cleared before the routine starts, so later frames return early and do not start a second
    // reset.
    timerIsRunning = false;
    StartRoutine(ResetTime());
  }
}

void TimerAds::DisplayTime(float timeToDisplay) {
  // The added second makes rounding down count like a clock: 4.5 left becomes 5.5 and reads 00:05,
  // 0.3 left reads 00:01.
  const float t = timeToDisplay + 1;
  const int minutes = static_cast<int>(std::floor(t / 60));
  const int seconds = static_cast<int>(std::floor(std::fmod(t, 60.0f)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes, seconds);
  if (timeText) timeText->text = buffer;
}

Routine TimerAds::ResetTime() {
  resetPending_ = true;
  // The next cycle must start whatever the ad layer does.
  try {
    AddsCalling::Show_Ads();
  } catch (...) {
    Log::Info("add exception");
  }
  if (Timer) Timer->SetActive(false);
  Log::Info("Resetting Time");
  co_await engine::WaitForSeconds{10.0f};
  timerIsRunning = true;
  timeRemaining = totaltime;
  resetPending_ = false;
}

void TimerAds::OnDisable() {
  // Routines stop with the component; a reset cut short is finished when it comes back.
}

void TimerAds::OnEnable() {
  // Skips what was left of the wait and begins a full cycle; without this the timer would stay
  // stopped.
  if (resetPending_) {
    if (Timer) Timer->SetActive(false);
    timerIsRunning = true;
    timeRemaining = totaltime;
    resetPending_ = false;
  }
}

}  // namespace game
