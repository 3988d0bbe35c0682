#pragma once
// Decides, frame by frame, whether the window holds the mouse in relative mode (pointer hidden,
// motion read as deltas) so mouse look can turn without the pointer leaving the window.
//
// The mouse is held only while the player is in control in the simple (desktop) control mode,
// the window has focus and the game runs. Escape lets it go; so do a focus loss and a pause. After
// Escape or a focus loss it stays free until the player clicks into the game again (the click that
// brings the window back must not throw the view around). A pause that ends by itself and a fresh
// start of play take it back at once. Menus (no player in control) never hold it.

namespace engine {

class MouseCapture {
 public:
  /// What the frame looks like to the decision.
  struct Frame {
    bool playing = false;  // the player controls a character or vehicle in the simple mode
    bool focused = true;   // the window has input focus
    bool paused = false;   // the application or the game time is paused
    bool escape = false;   // Escape went down this frame
    bool click = false;    // a mouse button went down this frame
  };

  /// Advances the decision by one frame; returns whether the mouse is to be held.
  bool Update(const Frame& frame);
  bool captured() const { return captured_; }

 private:
  bool captured_ = false;
  bool waitForClick_ = false;  // let go by Escape or a focus loss: a click takes it back
};

}  // namespace engine
