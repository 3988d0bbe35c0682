/*
 * Static functions over one shared clock state, with setters for the step length, the scale and
 * the frame cap. The counters and times are only read here; World and SceneManager, as friends,
 * can write them. While inFixed is set, deltaTime and time switch from frame values to fixed-step
 * values.
 */
#include "engine/core/Time.h"

#include <chrono>

#include "engine/core/Log.h"

namespace engine {

Time::State& Time::state() {
  static State s;
  return s;
}

float Time::deltaTime() { return state().inFixed ? state().fixedDelta : state().delta; }
float Time::unscaledDeltaTime() { return state().unscaledDelta; }
float Time::fixedDeltaTime() { return state().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negation so that NaN is refused along with zero and negatives.
  if (!(seconds > 0)) {
    Log::Error("fixed delta time must be > 0");
    return;
  }
  state().fixedDelta = seconds;
}
float Time::timeScale() { return state().scale; }
void Time::SetTimeScale(float scale) { state().scale = scale < 0 ? 0 : scale; }
double Time::time() { return state().inFixed ? state().fixedTime : state().time; }
double Time::fixedTime() { return state().fixedTime; }
double Time::unscaledTime() { return state().unscaledTime; }
double Time::realtimeSinceStartup() {
  using namespace std::chrono;
  // Initialised by the first call, so the seconds count from that call.
  static const auto start = steady_clock::now();
  return duration<double>(steady_clock::now() - start).count();
}
double Time::timeSinceLevelLoad() { return time() - state().levelLoadTime; }
uint64_t Time::frameCount() { return state().frame; }
uint64_t Time::fixedStepCount() { return state().fixedSteps; }
float Time::maximumDeltaTime() { return state().maxDelta; }
void Time::SetMaximumDeltaTime(float seconds) {
  if (seconds > 0) state().maxDelta = seconds;
}
bool Time::inFixedTimeStep() { return state().inFixed; }

}  // namespace engine
