#pragma once
// Application-wide platform state: quit request, target frame rate, focus and pause notices,
// network reachability, safe link opening and the user data folder.
//
// Everything here is called from the engine's main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// How the device can reach the network. Anything but NotReachable counts as connected.
enum class NetworkReachability : int {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class Application {
 public:
  /// Longest link OpenURL accepts, in bytes.
  static constexpr size_t kMaxUrlLength = 2048;
  /// Most opener processes that may run at once; further links are refused until some exit.
  static constexpr size_t kMaxPendingOpeners = 8;

  // --- Quit -------------------------------------------------------------------------------------
  /// Asks the frame loop to stop after the current frame.
  static void Quit();
  static bool QuitRequested();

  // --- Frame rate -------------------------------------------------------------------------------
  /// Frames per second the frame loop aims for; -1 (default) means as fast as the display allows.
  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);

  // --- Headless ---------------------------------------------------------------------------------
  /// Headless runs have no window or sound, and OpenURL only logs the request.
  static void SetHeadless(bool headless);
  static bool IsHeadless();

  // --- Focus and pause --------------------------------------------------------------------------
  /// Listener ids are for RemoveListener; ids are never reused within a run.
  static int AddFocusListener(std::function<void(bool focused)> listener);
  static int AddPauseListener(std::function<void(bool paused)> listener);
  static void RemoveListener(int id);
  /// Called by the frame loop from window events. Listeners run only when the state changes.
  static void NotifyFocus(bool focused);
  static void NotifyPause(bool paused);
  static bool IsFocused();  // default true
  static bool IsPaused();   // default false

  // --- Network ----------------------------------------------------------------------------------
  /// Local area network when any interface other than loopback is up and running. The interface
  /// list is read at most once per second of real time, so polling every frame is cheap.
  static NetworkReachability internetReachability();
  /// Forces the reported state (tests, `--network online|offline`); std::nullopt detects again.
  static void SetReachabilityOverride(std::optional<NetworkReachability> state);

  // --- Links ------------------------------------------------------------------------------------
  /// Opens `url` with the desktop's opener, without a shell and without waiting for it. Accepts
  /// only an absolute URL of an allowed scheme (https, http and those added by AllowUrlScheme),
  /// made of URL characters (no whitespace, control or non-ASCII bytes), at most kMaxUrlLength
  /// long. Headless runs log the request and open nothing. Every refusal and failure is logged
  /// and returns false; never throws.
  static bool OpenURL(std::string_view url) noexcept;
  /// Adds a scheme (e.g. "market") that OpenURL accepts. Returns false for a malformed name.
  static bool AllowUrlScheme(std::string_view scheme);
  /// The program and leading arguments the URL is appended to (default {"xdg-open"}).
  static void SetUrlOpener(std::vector<std::string> command);
  /// Collects exited opener processes (logging a failed exit). The frame loop calls this each
  /// frame; OpenURL also calls it.
  static void ReapChildren();
  /// Opener processes started and not yet collected.
  static size_t PendingChildren();
  /// Percent-encodes everything but unreserved URL characters (for ids appended to links).
  static std::string UrlEncode(std::string_view text);

  // --- Storage ----------------------------------------------------------------------------------
  /// The user's data folder for the game (SDL's pref path for "Skyreach"/"Skyreach", created when
  /// missing, no trailing slash); empty when it cannot be determined.
  static std::string persistentDataPath();

  /// Restores the start-up state: no quit request, frame rate -1, focused, not paused, no
  /// listeners, no reachability override, default schemes and opener, not headless. Running
  /// openers are still collected by later ReapChildren calls.
  static void Reset();
};

}  // namespace engine
