#pragma once
// Translates SDL events (keyboard, mouse, fingers, game controllers) into the Input state.
//
// Conventions it establishes for the whole engine:
// - keys: printable keys are their lower-case ASCII code ('c' = 99); others map onto KeyCode;
// - pointer positions in window pixels with the origin at the bottom-left (SDL's is top-left);
// - fingers get small ids, the lowest one free at the time of the press (0, 1, 2...), so a
//   pointer id is also a plausible index into the touch list; positions are SDL's normalised
//   finger coordinates scaled to the window size;
// - SDL's synthetic mouse events made from touches (which == SDL_TOUCH_MOUSEID) are ignored,
//   so a finger is never seen twice;
// - game controllers: the left stick feeds "Horizontal"/"Vertical", the right stick
//   "Camera X"/"Camera Y" and "Mouse X"/"Mouse Y"; buttons and triggers press named buttons
//   (table in docs/engine.md, "Input").

#include <cstdint>
#include <map>
#include <string>

union SDL_Event;

namespace engine {

class SdlInput {
 public:
  SdlInput() = default;
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  /// Feeds one SDL event into Input (events the adapter does not handle are ignored).
  void HandleEvent(const SDL_Event& event);
  /// Initialises SDL's game-controller subsystem and opens the controllers already attached
  /// (later ones are opened when SDL reports them). Returns false, logged, when SDL refuses.
  bool EnableGamepads();
  /// Releases every held key, button, finger and stick value (e.g. when the window loses focus).
  void ReleaseAll();

  // Settings.
  float stickDeadZone = 0.2f;     // 0..1, radial dead zone of both sticks (rescaled outside)
  float triggerThreshold = 0.5f;  // 0..1, trigger travel at which its button counts as held
  float lookStickScale = 1.0f;    // "Mouse X"/"Mouse Y" value at full right-stick deflection

 private:
  struct Stick {
    float x = 0;  // raw −1..1, +x right
    float y = 0;  // raw −1..1, +y up
  };
  void ApplyStick(const Stick& s, bool left);
  void ControllerButton(int button, bool down);
  void ControllerAxis(int axis, int16_t value);
  int FingerId(int64_t touch, int64_t finger, bool create);

  std::map<std::pair<int64_t, int64_t>, int> fingers_;  // (touch device, SDL finger) → small id
  std::map<int32_t, void*> controllers_;                // instance id → SDL_GameController*
  Stick left_, right_;
  bool leftTrigger_ = false;
  bool rightTrigger_ = false;
};

}  // namespace engine
