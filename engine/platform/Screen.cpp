/*
 * Holds the requested screen settings in one static struct and passes accepted requests to hooks.
 * Invalid requests are logged and change nothing; valid ones are stored first, then given to the
 * hook if one is set. Size reports from the window go the other way and call no hook.
 */
#include "engine/platform/Screen.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct ScreenState {
  int width = 960;   // px
  int height = 540;  // px
  bool fullscreen = false;
  int sleepTimeout = SleepTimeout::SystemSetting;  // s, or a SleepTimeout value
  std::function<void(int, int, bool)> resolutionHook;
  std::function<void(int)> sleepHook;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

}  // namespace

void Screen::SetResolution(int width, int height, bool fullscreen) {
  if (width <= 0 || height <= 0) {
    Log::Error("screen: resolution " + std::to_string(width) + " x " + std::to_string(height) + " ignored");
    return;
  }
  ScreenState& s = State();
  s.width = width;
  s.height = height;
  s.fullscreen = fullscreen;
  // Runs even when nothing changed. A hook installed later is not told of earlier requests.
  if (s.resolutionHook) s.resolutionHook(width, height, fullscreen);
}

int Screen::Width() { return State().width; }
int Screen::Height() { return State().height; }
bool Screen::FullScreen() { return State().fullscreen; }

int Screen::sleepTimeout() { return State().sleepTimeout; }
void Screen::SetSleepTimeout(int value) {
  // With SystemSetting at -2, this refuses 0 and anything from -3 down; -1, -2 and positive
  // seconds pass.
  if (value == 0 || value < SleepTimeout::SystemSetting) {
    Log::Error("screen: sleep timeout " + std::to_string(value) + " ignored");
    return;
  }
  State().sleepTimeout = value;
  if (State().sleepHook) State().sleepHook(value);
}

void Screen::SetResolutionHook(std::function<void(int, int, bool)> hook) { State().resolutionHook = std::move(hook); }
void Screen::SetSleepHook(std::function<void(int)> hook) { State().sleepHook = std::move(hook); }

void Screen::NotifyWindowSize(int width, int height) {
  // Leaves the full-screen flag alone and skips the hook, so a report cannot come back as a new
  // request.
  if (width <= 0 || height <= 0) return;
  State().width = width;
  State().height = height;
}

void Screen::Reset() { State() = ScreenState{}; }

}  // namespace engine
