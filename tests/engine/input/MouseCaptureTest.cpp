// When the window holds the mouse: a frame-by-frame timeline through play, Escape, clicks,
// focus loss, pauses and menus.
#include <gtest/gtest.h>

#include "engine/input/MouseCapture.h"

namespace engine {
namespace {

// Feeds one MouseCapture a fixed sequence of frames and checks its decision after each. The rows
// depend on one another: the same kPlay frame expects true after a menu or a pause, but false
// after Escape or a focus loss, because the object remembers how the mouse was let go. Adding,
// removing or moving a row can therefore change what the later rows must expect.
struct Step {
  const char* what;
  MouseCapture::Frame frame;
  bool held;  // expected decision after the frame
};

// Frame fields: playing, focused, paused, escape, click.
constexpr MouseCapture::Frame kPlay{true, true, false, false, false};
constexpr MouseCapture::Frame kEscape{true, true, false, true, false};
constexpr MouseCapture::Frame kClick{true, true, false, false, true};
constexpr MouseCapture::Frame kUnfocused{true, false, false, false, false};
constexpr MouseCapture::Frame kPaused{true, true, true, false, false};
constexpr MouseCapture::Frame kPausedClick{true, true, true, false, true};
constexpr MouseCapture::Frame kMenu{false, true, false, false, false};
constexpr MouseCapture::Frame kMenuClick{false, true, false, false, true};

TEST(MouseCaptureTest, HeldOnlyInFocusedUnpausedPlayAndLetGoByEscapeFocusLossPauseAndMenus) {
  const Step timeline[] = {
      {"a menu never holds it", kMenu, false},
      {"a click in a menu does not either", kMenuClick, false},
      {"play starts: held at once", kPlay, true},
      {"still held", kPlay, true},
      {"Escape lets go", kEscape, false},
      {"it stays free while playing on", kPlay, false},
      {"Escape again changes nothing", kEscape, false},
      {"a click takes it back", kClick, true},
      {"focus lost: let go", kUnfocused, false},
      {"focus back: free until a click", kPlay, false},
      {"the click", kClick, true},
      {"paused: let go", kPaused, false},
      {"a click while paused does not hold it", kPausedClick, false},
      {"the pause ends: held again", kPlay, true},
      {"Escape", kEscape, false},
      {"back to the menu", kMenu, false},
      {"play again: held at once (the Escape is forgotten)", kPlay, true},
  };
  // Must live through the whole table, since rows such as kPlay after kEscape test what it
  // remembers.
  MouseCapture capture;
  for (const Step& s : timeline) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(capture.Update(s.frame), s.held) << s.what;
    // The getter has to agree with what Update just returned.
    EXPECT_EQ(capture.captured(), s.held) << s.what;
  }
}

}  // namespace
}  // namespace engine
