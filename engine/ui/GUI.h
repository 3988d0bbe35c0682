#pragma once
// Immediate-mode debug overlay for components' OnGUI (Dear ImGui underneath; the render system
// runs OnGUI inside its ImGui frame). Rects are in window pixels with the origin at the top-left,
// as immediate-mode GUIs count them: GUI::Label({10, 30, 200, 20}, "FPS: 30.0"). Outside an
// ImGui frame (headless, no window) the calls do nothing and Button returns false.

#include <string_view>

#include "engine/core/Color.h"
#include "engine/render/Rect.h"

namespace engine {

class GUI {
 public:
  /// Colour of label text (default black).
  static Color contentColor;
  /// Text in the box, clipped to it.
  static void Label(const Rect& box, std::string_view text);
  /// A push button filling the box; true in the frame it was clicked.
  static bool Button(const Rect& box, std::string_view text);
  /// True while an ImGui frame is open (inside OnGUI of a windowed run).
  static bool active();
};

}  // namespace engine
