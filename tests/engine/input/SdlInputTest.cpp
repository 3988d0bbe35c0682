// The SDL adapter: key codes, pointer origin, fingers, synthetic mouse events, game controllers.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Builds SDL events by hand, passes them to SdlInput::HandleEvent and reads the outcome from the
// static Input and VirtualInput. Key, button and touch states are read after Input::BeginFrame,
// which turns the events handled so far into the new frame's state, while the stick axes are read
// straight after their event. The static state outlives a test, so the fixture resets it before
// and after each one.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Screen::Reset();
    // Screen and Input get the same size; the pixel positions expected in the mouse and finger
    // tests are computed from 1920 by 1080.
    Screen::NotifyWindowSize(1920, 1080);
    Input::SetScreenSize(1920, 1080);
  }
  void TearDown() override {
    Input::Reset();
    Screen::Reset();
  }
  static SDL_Event Key(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  // x and y are fractions of the window measured from the top left, as SDL reports fingers, not
  // pixels.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Axis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
  }
  SdlInput sdl;
};

TEST_F(SdlInputTest, KeysMapOntoEngineKeyCodes) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode key;
    int code;
  };
  const Case cases[] = {
      {SDLK_c, KeyCode::C, 99},           {SDLK_ESCAPE, KeyCode::Escape, 27},
      {SDLK_PAGEUP, KeyCode::PageUp, 280}, {SDLK_PAGEDOWN, KeyCode::PageDown, 281},
      {SDLK_LSHIFT, KeyCode::LeftShift, 304}, {SDLK_RSHIFT, KeyCode::RightShift, 303},
      {SDLK_SPACE, KeyCode::Space, 32},    {SDLK_1, KeyCode::Alpha1, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    // Pins the number as well as the mapping, so renumbering the enum fails here even if both
    // sides still agree.
    EXPECT_EQ(static_cast<int>(c.key), c.code);
    sdl.HandleEvent(Key(c.sdl, true));
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetKeyDown(c.key));
    sdl.HandleEvent(Key(c.sdl, true, /*repeat=*/true));
    Input::BeginFrame(0.02f);
    EXPECT_FALSE(Input::GetKeyDown(c.key)) << "a key repeat is not a new press";
    EXPECT_TRUE(Input::GetKey(c.key));
    sdl.HandleEvent(Key(c.sdl, false));
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetKeyUp(c.key));
  }
}

TEST_F(SdlInputTest, MouseHasItsOriginAtTheBottomLeftAndIgnoresTouchSynthesizedEvents) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 100;
  m.motion.y = 80;
  m.motion.xrel = 4;
  m.motion.yrel = 2;
  sdl.HandleEvent(m);
  Input::BeginFrame(0.02f);
  // The y axis is flipped: 1080 - 80 = 1000.
  EXPECT_EQ(Input::mousePosition(), Vector2(100, 1000));
  // A yrel of 2 gives -0.2, so one pixel counts 0.1 and the sign is turned.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.2f);  // SDL's y grows downwards

  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.which = SDL_TOUCH_MOUSEID;  // SDL's copy of a finger press
  b.button.x = 500;
  b.button.y = 500;
  sdl.HandleEvent(b);
  m.motion.which = SDL_TOUCH_MOUSEID;
  sdl.HandleEvent(m);
  Input::BeginFrame(0.02f);
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Had the press at 500, 500 been accepted, the pointer would now be at 500, 580.
  EXPECT_EQ(Input::mousePosition(), Vector2(100, 1000));

  // The same press from a real mouse counts, and moves the pointer without a motion event.
  b.button.which = 0;
  sdl.HandleEvent(b);
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(500, 580));
}

TEST_F(SdlInputTest, FingersGetSmallIdsAndWindowPixelPositions) {
  sdl.HandleEvent(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f));
  sdl.HandleEvent(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Input::BeginFrame(0.02f);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  // 0.25 * 1920 = 480 and (1 - 0.75) * 1080 = 270.
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(480, 270));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(960, 540));

  sdl.HandleEvent(Finger(SDL_FINGERMOTION, 9001, 0.30f, 0.75f));
  sdl.HandleEvent(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
  Input::BeginFrame(0.02f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // (0.30 - 0.25) * 1920 = 96, with a tolerance for float rounding.
  EXPECT_NEAR(Input::GetTouch(0).deltaPosition.x, 96.0f, 1e-3f);
  // The lifted finger stays listed for this one frame; in the next it is gone, which is why the
  // count there is 2 and not 3.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);

  // The freed id 1 is given to the next new finger.
  sdl.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  Input::BeginFrame(0.02f);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(SdlInputTest, GamepadSticksFeedTheNamedAxesOutsideTheDeadZone) {
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, 5000));  // ≈ 0.15: inside the 0.2 dead zone
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, 0));
  // Full deflection still has to reach 1 in spite of the dead zone.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, 0));
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768));  // pushed up
  // SDL reports up as negative, so the sign flips. The negative range is one step longer, and
  // -32768 must give 1, not 32768 / 32767.
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Vertical"), 1.0f);

  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768));
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Camera X"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -1.0f);
}

TEST_F(SdlInputTest, GamepadButtonsAndTriggersPressNamedButtons) {
  SDL_Event a{};
  a.type = SDL_CONTROLLERBUTTONDOWN;
  a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  sdl.HandleEvent(a);
  // A trigger is an analogue axis, so press and release come from its value: 30000 counts as down,
  // 1000 as up.
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(VirtualInput::GetButtonDown("Jump"));
  EXPECT_TRUE(VirtualInput::GetButtonDown("Fire1"));
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1000));
  a.type = SDL_CONTROLLERBUTTONUP;
  sdl.HandleEvent(a);
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(VirtualInput::GetButtonUp("Jump"));
  EXPECT_TRUE(VirtualInput::GetButtonUp("Fire1"));
}

TEST_F(SdlInputTest, LosingFocusReleasesEverythingHeld) {
  sdl.HandleEvent(Key(SDLK_w, true));
  sdl.HandleEvent(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
  sdl.HandleEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
  Input::BeginFrame(0.02f);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  sdl.HandleEvent(w);
  Input::BeginFrame(0.02f);
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  // The release shows up as a normal key-up, although no SDL_KEYUP was sent, and the touch below
  // likewise ends with a phase instead of vanishing.
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace engine
