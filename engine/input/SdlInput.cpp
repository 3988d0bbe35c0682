/*
 * Turns SDL events into calls on the Input state, converting key codes, coordinates and axis
 * ranges on the way. HandleEvent is the entry point: keyboard, mouse and finger events go to Input
 * directly, while controller events pass through ControllerButton and ControllerAxis, which end in
 * named buttons, keys or axes. The object remembers what single events do not carry: finger ids,
 * opened controllers, stick positions and trigger states. Losing window focus runs ReleaseAll,
 * since the matching release events may never arrive. Controllers are opened only once SDL's
 * controller subsystem runs, which EnableGamepads sees to.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Letters and digits pass straight through because SDL and KeyCode both use ASCII for them: SDLK_c
// is 99, which is KeyCode::C. Keys without an entry, such as punctuation or the keypad digits,
// give None, and HandleEvent drops them.
KeyCode FromSdlKey(SDL_Keycode k) {
  if (k >= 'a' && k <= 'z') return static_cast<KeyCode>(k);
  if (k >= '0' && k <= '9') return static_cast<KeyCode>(k);
  switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;  // the "back key"
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    default: break;
  }
  // SDL numbers F1 to F12 consecutively, as KeyCode does, so the offset carries over: F3 is 2 past
  // SDLK_F1 and becomes 282 + 2 = 284.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

// SDL counts left, middle, right as 1, 2, 3, whereas the result is 0 for left, 1 for right and 2
// for middle. Extra side buttons give -1, which HandleEvent ignores.
int MouseButtonIndex(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

/// Window pixel (origin top-left) to engine screen pixel (origin bottom-left).
Vector2 FromWindow(float x, float y) { return {x, static_cast<float>(Screen::Height()) - y}; }

/// SDL's normalised finger coordinates (0..1, origin top-left) to engine screen pixels.
Vector2 FromFinger(float nx, float ny) {
  return {nx * static_cast<float>(Screen::Width()), (1.0f - ny) * static_cast<float>(Screen::Height())};
}

}  // namespace

SdlInput::~SdlInput() {
  for (auto& [id, pad] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

bool SdlInput::EnableGamepads() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(std::string("input: game controllers unavailable: ") + SDL_GetError());
    return false;
  }
  // Device indices can shift as pads come and go, so pads are stored under their instance id,
  // which is also what the removal event carries. Finding no pad still counts as success.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i))
      controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
  }
  return true;
}

void SdlInput::ReleaseAll() {
  for (int k = 1; k < static_cast<int>(KeyCode::Max); ++k)
    if (Input::GetKey(static_cast<KeyCode>(k))) Input::SetKey(static_cast<KeyCode>(k), false);
  // No finger-up event supplies a position here, so the touches end at the current mouse position.
  // Clearing the map frees their ids; a finger still resting on the screen is then ignored until
  // it is pressed anew.
  for (const auto& [key, id] : fingers_) Input::TouchUp(id, Input::mousePosition());
  fingers_.clear();
  left_ = right_ = Stick{};
  ApplyStick(left_, true);
  ApplyStick(right_, false);
  for (const char* b : {"Jump", "VehicleInteraction", "Fire1", "Fire2", "Fire3", "Sprint"}) Input::SetDeviceButton(b, false);
  Input::SetDeviceAxis("Mouse ScrollWheel", 0);
  Input::SetDeviceAxis("UpDown", 0);
  // Keeps the stored states in step with the buttons just released; a trigger still pulled past
  // the threshold presses its button again on its next axis event.
  leftTrigger_ = rightTrigger_ = false;
}

// Picks the lowest free id: with 0 and 2 in use, a new finger gets 1. With create false an unknown
// finger gives -1, so moves and lifts without a recorded press are dropped.
int SdlInput::FingerId(int64_t touch, int64_t finger, bool create) {
  const auto key = std::make_pair(touch, finger);
  if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
  if (!create) return -1;
  std::set<int> used;
  for (const auto& [k, id] : fingers_) used.insert(id);
  int id = 0;
  while (used.count(id)) ++id;
  fingers_[key] = id;
  return id;
}

void SdlInput::ApplyStick(const Stick& s, bool left) {
  // Radial dead zone, rescaled so the value still spans 0..1 outside it.
  float x = s.x, y = s.y;
  const float m = std::sqrt(x * x + y * y);
  // The m <= 0 test matters when the dead zone is set to 0: a centred stick would otherwise divide
  // 0 by 0.
  if (m < stickDeadZone || m <= 0) {
    x = y = 0;
  } else {
    // With a dead zone of 0.2, a push of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The cap handles
    // diagonals whose length exceeds 1: (1, 1) comes out as about (0.71, 0.71).
    const float scaled = std::min(1.0f, (m - stickDeadZone) / (1.0f - stickDeadZone));
    x = x / m * scaled;
    y = y / m * scaled;
  }
  if (left) {
    Input::SetDeviceAxis("Horizontal", x);
    Input::SetDeviceAxis("Vertical", y);
  } else {
    Input::SetDeviceAxis("Camera X", x);
    Input::SetDeviceAxis("Camera Y", y);
    Input::SetDeviceAxis("Mouse X", x * lookStickScale);
    Input::SetDeviceAxis("Mouse Y", y * lookStickScale);
  }
}

void SdlInput::ControllerButton(int button, bool down) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: Input::SetDeviceButton("Jump", down); break;
    case SDL_CONTROLLER_BUTTON_B: Input::SetDeviceButton("VehicleInteraction", down); break;
    case SDL_CONTROLLER_BUTTON_X: Input::SetDeviceButton("Fire3", down); break;
    case SDL_CONTROLLER_BUTTON_Y: Input::SetDeviceButton("Sprint", down); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: Input::SetDeviceAxis("Mouse ScrollWheel", down ? -1.0f : 0.0f); break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: Input::SetDeviceAxis("Mouse ScrollWheel", down ? 1.0f : 0.0f); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: Input::SetDeviceAxis("UpDown", down ? 1.0f : 0.0f); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: Input::SetDeviceAxis("UpDown", down ? -1.0f : 0.0f); break;
    case SDL_CONTROLLER_BUTTON_BACK: Input::SetKey(KeyCode::Escape, down); break;
    case SDL_CONTROLLER_BUTTON_START: Input::SetKey(KeyCode::Return, down); break;
    default: break;
  }
}

void SdlInput::ControllerAxis(int axis, int16_t value) {
  // The int16 range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
  const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: left_.x = v; ApplyStick(left_, true); break;
    case SDL_CONTROLLER_AXIS_LEFTY: left_.y = -v; ApplyStick(left_, true); break;  // SDL: down is +
    case SDL_CONTROLLER_AXIS_RIGHTX: right_.x = v; ApplyStick(right_, false); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: right_.y = -v; ApplyStick(right_, false); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
      const bool held = v >= triggerThreshold;
      // Axis events keep coming while the trigger travels, so the button is set only when the
      // threshold is crossed: at 0.5 a value of 16384 counts as held and 16383 does not.
      if (held != leftTrigger_) Input::SetDeviceButton("Fire2", held);
      leftTrigger_ = held;
      break;
    }
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const bool held = v >= triggerThreshold;
      if (held != rightTrigger_) Input::SetDeviceButton("Fire1", held);
      rightTrigger_ = held;
      break;
    }
    default: break;
  }
}

void SdlInput::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;  // held keys are states, not repeated presses
      const KeyCode k = FromSdlKey(e.key.keysym.sym);
      if (k != KeyCode::None) Input::SetKey(k, e.type == SDL_KEYDOWN);
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      Input::SetMousePosition(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      Input::AddMouseDelta({static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const int b = MouseButtonIndex(e.button.button);
      if (b < 0) return;
      // Set before the button, so the press is seen where the click happened.
      Input::SetMousePosition(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      Input::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      Input::AddScroll({sign * static_cast<float>(e.wheel.x), sign * static_cast<float>(e.wheel.y)});
      return;
    }
    case SDL_FINGERDOWN: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, true);
      Input::TouchDown(id, FromFinger(e.tfinger.x, e.tfinger.y));
      return;
    }
    case SDL_FINGERMOTION: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      if (id >= 0) Input::TouchMove(id, FromFinger(e.tfinger.x, e.tfinger.y));
      return;
    }
    case SDL_FINGERUP: {
      const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, false);
      if (id < 0) return;
      Input::TouchUp(id, FromFinger(e.tfinger.x, e.tfinger.y));
      // Erased last, so the id becomes free for another finger only after its TouchUp has been
      // sent.
      fingers_.erase(std::make_pair(static_cast<int64_t>(e.tfinger.touchId), static_cast<int64_t>(e.tfinger.fingerId)));
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        // Here "which" is a device index, as SDL_GameControllerOpen expects; in the removal event
        // below it is the instance id, so it can be looked up in the map directly.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
          Log::Info(std::string("input: game controller connected: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
        }
      }
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        controllers_.erase(it);
        // A pad pulled out mid-press must not leave buttons held or sticks deflected.
        left_ = right_ = Stick{};
        ApplyStick(left_, true);
        ApplyStick(right_, false);
        // Sending a release for every button number resets named buttons, keys and button-driven
        // axes through the same mapping as a real release; unmapped numbers do nothing.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) ControllerButton(b, false);
        ControllerAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        ControllerAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
      }
      return;
    case SDL_CONTROLLERAXISMOTION:
      ControllerAxis(e.caxis.axis, e.caxis.value);
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      ControllerButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
      return;
    default:
      return;
  }
}

}  // namespace engine
