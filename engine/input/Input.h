#pragma once
// Input state read by the gameplay. Devices (keyboard, mouse, touch, gamepad), on-screen controls
// and scripted timelines all write into it between frames; edges ("went down this frame") are
// formed once per frame in BeginFrame, so every callback of a frame — frame, step and trigger
// callbacks alike — sees the same edges. A press registered between frames N-1 and N is "down"
// during frame N only.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 deltaPosition;  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// A named axis built from keys (project settings "input.axes"): value moves towards the target
/// (−1, 0 or 1) at `sensitivity` per second and back to 0 at `gravity` per second; `snap` jumps to
/// 0 when the opposite key is pressed. Mouse axes take the pointer delta times sensitivity.
struct AxisSettings {
  std::string name;
  KeyCode positive = KeyCode::None;
  KeyCode negative = KeyCode::None;
  KeyCode altPositive = KeyCode::None;
  KeyCode altNegative = KeyCode::None;
  float gravity = 3;      // units per second back to 0
  float sensitivity = 3;  // units per second towards the pressed direction
  float dead = 0.001f;
  bool snap = true;
  enum class Kind { Keys, MouseX, MouseY, MouseWheel } kind = Kind::Keys;
};

class Input {
 public:
  // ---- reading (gameplay) ----
  /// Smoothed value of a named axis: the device axis plus any script/virtual value, clamped −1..1
  /// for key axes.
  static float GetAxis(std::string_view name);
  /// Unsmoothed value (−1, 0 or 1 for key axes).
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  static Vector2 mouseScrollDelta();
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool anyKey();

  // ---- writing (devices, scripts) ----
  static void SetKey(KeyCode key, bool down);
  static void SetMouseButton(int button, bool down);
  static void SetMousePosition(Vector2 position);
  static void AddMouseDelta(Vector2 delta);
  static void AddScroll(Vector2 delta);
  /// Touch events by finger id; positions in screen pixels (origin bottom-left).
  static void TouchDown(int fingerId, Vector2 position);
  static void TouchMove(int fingerId, Vector2 position);
  static void TouchUp(int fingerId, Vector2 position);
  /// A device axis value (gamepad stick, script) added to the named axis until changed.
  static void SetDeviceAxis(std::string_view name, float value);
  /// A device button (gamepad, script) held state for a named button.
  static void SetDeviceButton(std::string_view name, bool down);

  // ---- configuration and frame ----
  static void ConfigureAxes(std::vector<AxisSettings> axes);
  /// Reads "axes" and "buttons" of the project settings' input section.
  static void ConfigureFromProject();
  /// Named buttons bound to keys ("Jump" → space). Binding the same key twice adds nothing.
  static void BindButton(std::string_view name, KeyCode key);
  /// Removes every key of a named button (a rebinding then binds the new ones); a key held now
  /// no longer holds the button.
  static void UnbindButton(std::string_view name);
  /// The keys bound to a named button, in the order they were bound (empty when none).
  static std::vector<KeyCode> ButtonKeys(std::string_view name);
  /// The settings of a configured axis, or nullopt when there is no axis of that name.
  static std::optional<AxisSettings> FindAxis(std::string_view name);
  /// Replaces the settings of the axis named `settings.name` (its current value is kept), or adds it.
  static void SetAxisSettings(const AxisSettings& settings);
  /// Forms this frame's edges and advances smoothed axes by `dt` (unscaled seconds).
  /// Called once per frame, by InputSystem::BeginFrame only.
  static void BeginFrame(float dt);
  /// Folds presses and releases registered since this frame's BeginFrame into this frame's
  /// edges. The UI calls it after routing the frame's pointers, so an on-screen button pressed
  /// by this frame's touch is "down" in this same frame (and not again in the next).
  static void MergeLateEdges();
  /// Forgets all state (tests, scene-independent reset).
  static void Reset();
  /// Screen size in pixels, for clamping pointers (set by the window or the headless default).
  static void SetScreenSize(int width, int height);
};

/// The virtual layer of named buttons and axes that on-screen controls press. Gameplay reads it
/// through `VirtualInput::GetAxis/GetButton…`; desktop devices and scripts feed it too, so a
/// control reads the same whether the joystick, the keyboard or a script moved it.
class VirtualInput {
 public:
  static float GetAxis(std::string_view name, bool raw = false);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool AxisExists(std::string_view name);
  static bool ButtonExists(std::string_view name);

  /// Sets the value of an axis written by an on-screen control (kept until changed).
  static void SetAxis(std::string_view name, float value);
  static void SetAxisPositive(std::string_view name) { SetAxis(name, 1); }
  static void SetAxisNegative(std::string_view name) { SetAxis(name, -1); }
  static void SetAxisZero(std::string_view name) { SetAxis(name, 0); }
  static void SetButtonDown(std::string_view name);
  static void SetButtonUp(std::string_view name);
};

}  // namespace engine
