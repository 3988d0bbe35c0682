#pragma once
// A text label: DejaVu Sans (regular or bold) at `fontSize` canvas units, wrapped to the rect's
// width, aligned inside the rect. Glyphs are rasterised at the on-screen pixel size, so text stays
// sharp at any canvas scale. Text is UTF-8; characters beyond Latin-1 show as '?'.

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal = 0, Bold = 1 };

class Text : public Graphic {
 public:
  std::string text;                                // UTF-8
  int fontSize = 14;                               // canvas units (line height of the font)
  FontStyle fontStyle = FontStyle::Normal;         // Bold uses DejaVu Sans Bold
  TextAnchor alignment = TextAnchor::UpperLeft;    // placement of the block inside the rect
  bool wrap = true;                                // break lines at the rect's width
  float lineSpacing = 1;                           // multiple of the font's line height

  static void Reflect(TypeBuilder<Text>& t);
  void Populate(UIDrawList& list, const RectTransform& rt) const override;

  /// Lines after wrapping at `width` canvas units (no font: one line per '\n').
  std::vector<std::string> Lines(float width) const;
  /// Width of one line in canvas units (0 without a font).
  float LineWidth(const std::string& line) const;

  Text() { raycastTarget = false; }
};

}  // namespace engine
