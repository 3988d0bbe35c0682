#pragma once
// Screen settings the game asks for: resolution, full screen and whether the display may sleep.
//
// The window belongs to the render module. Screen keeps the requested values and hands each
// request to a hook that the window owner installs; without a hook the request is only kept.

#include <functional>

namespace engine {

/// Values for Screen::SetSleepTimeout besides a positive number of seconds.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;     // keep the display awake
  static constexpr int SystemSetting = -2;  // follow the desktop's own setting
};

class Screen {
 public:
  /// Requests a window size in pixels (> 0) and full screen or windowed.
  static void SetResolution(int width, int height, bool fullscreen);
  /// Current size in pixels: the last size the window owner reported, else the last request
  /// (default 960 x 540).
  static int Width();
  static int Height();
  static bool FullScreen();  // default false

  /// Seconds of inactivity before the display may dim, or SleepTimeout::NeverSleep /
  /// SleepTimeout::SystemSetting (default).
  static int sleepTimeout();
  static void SetSleepTimeout(int value);

  /// Installed by the window owner: applies a resolution request to the real window.
  static void SetResolutionHook(std::function<void(int width, int height, bool fullscreen)> hook);
  /// Installed by the window owner: applies a sleep request (e.g. by disabling the screensaver).
  static void SetSleepHook(std::function<void(int sleepTimeout)> hook);
  /// Called by the window owner when the real window size changes.
  static void NotifyWindowSize(int width, int height);

  /// Restores the defaults and removes the hooks.
  static void Reset();
};

}  // namespace engine
