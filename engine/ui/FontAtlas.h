#pragma once
// Glyphs of one font at one pixel size, packed into an alpha texture on first use (codepoints
// 32..255). The GL renderer uploads `pixels` again whenever `version` changes.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Vector2.h"

namespace engine {

class Font;

/// One glyph quad: corners relative to the pen on the baseline (pixels, y up) and its uvs.
struct GlyphQuad {
  Vector2 min, max;      // pixels relative to the pen position, y up
  Vector2 uvMin, uvMax;  // 0..1, v = 0 at the bottom
  float advance = 0;     // pixels to the next pen position
};

class FontAtlas {
 public:
  FontAtlas(const Font& font, int pixelSize);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  int pixelSize() const { return pixelSize_; }
  int width() const { return width_; }
  int height() const { return height_; }
  /// Coverage 0..255, rows bottom to top (GL order).
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint32_t version() const { return version_; }
  /// Glyph of a codepoint (unknown ones map to '?'); false for codepoints without ink (space).
  bool Glyph(uint32_t codepoint, GlyphQuad& out) const;
  float Advance(uint32_t codepoint) const;
  /// Ascent, descent (negative) and line height in pixels at this size.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float lineHeight() const { return lineHeight_; }

 private:
  struct Packed;
  int pixelSize_;
  int width_ = 512;
  int height_ = 512;
  std::vector<uint8_t> pixels_;
  std::unique_ptr<Packed> packed_;
  uint32_t version_ = 1;
  float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

}  // namespace engine
