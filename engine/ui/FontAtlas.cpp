/*
 * Rasterises a fixed codepoint range into one coverage texture and answers glyph lookups from it.
 * The constructor does all the work with the font; Glyph and Advance afterwards read just the
 * packed table. Both the pixel rows and the glyph boxes are turned from stb's y-down order to
 * y-up, and the two flips must stay in step.
 */
#include "engine/ui/FontAtlas.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"

namespace engine {
namespace {
constexpr int kFirst = 32;
constexpr int kCount = 224;  // 32..255
}  // namespace

struct FontAtlas::Packed {
  stbtt_packedchar chars[kCount];
};

FontAtlas::FontAtlas(const Font& font, int pixelSize) : pixelSize_(pixelSize), packed_(std::make_unique<Packed>()) {
  const auto* info = static_cast<const stbtt_fontinfo*>(font.info());
  const float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(pixelSize));
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
  ascent_ = asc * scale;
  descent_ = desc * scale;
  // desc is negative, so subtracting it adds the depth below the baseline.
  lineHeight_ = (asc - desc + gap) * scale;
  // Grow the texture until every glyph fits.
  std::vector<uint8_t> top;  // stb writes rows top to bottom
  // Each round starts over with a blank texture of twice the side: 512, 1024, 2048, 4096.
  for (int size = pixelSize <= 40 ? 512 : 1024;; size *= 2) {
    width_ = height_ = size;
    top.assign(static_cast<size_t>(size * size), 0);
    stbtt_pack_context pc;
    // If stb cannot start packing, the texture stays blank.
    if (!stbtt_PackBegin(&pc, top.data(), size, size, 0, 1, nullptr)) break;
    stbtt_PackSetOversampling(&pc, 1, 1);
    const int ok = stbtt_PackFontRange(&pc, font.data().data(), 0, static_cast<float>(pixelSize), kFirst, kCount, packed_->chars);
    stbtt_PackEnd(&pc);
    // At 4096 the loop ends even when glyphs are left over, and the last result is kept.
    if (ok || size >= 4096) {
      if (!ok) Log::Error("UI: glyphs of size " + std::to_string(pixelSize) + " do not fit a 4096 atlas");
      break;
    }
  }
  pixels_.resize(top.size());
  for (int y = 0; y < height_; ++y)
    std::copy(top.begin() + static_cast<long>(y) * width_, top.begin() + static_cast<long>(y + 1) * width_,
              pixels_.begin() + static_cast<long>(height_ - 1 - y) * width_);
}

// Defined here, where Packed is complete, as the unique_ptr needs for deletion.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Glyph(uint32_t cp, GlyphQuad& out) const {
  if (cp < static_cast<uint32_t>(kFirst) || cp >= static_cast<uint32_t>(kFirst + kCount)) cp = '?';
  const stbtt_packedchar& c = packed_->chars[cp - kFirst];
  // Set before the ink test, so a space still moves the pen although the result is false.
  out.advance = c.xadvance;
  if (c.x1 <= c.x0 || c.y1 <= c.y0) return false;
  // stb: y grows downwards from the baseline; ours grows upwards.
  out.min = {c.xoff, -c.yoff2};
  // The signs flip, so stb's upper edge yoff becomes the maximum: yoff -12 gives a top of 12.
  out.max = {c.xoff2, -c.yoff};
  // Row 0 is the top, hence v = 1 there: rows 0 to 128 of a 512 texture span v 0.75 to 1.
  out.uvMin = {static_cast<float>(c.x0) / width_, 1.0f - static_cast<float>(c.y1) / height_};
  out.uvMax = {static_cast<float>(c.x1) / width_, 1.0f - static_cast<float>(c.y0) / height_};
  return true;
}

float FontAtlas::Advance(uint32_t cp) const {
  if (cp < static_cast<uint32_t>(kFirst) || cp >= static_cast<uint32_t>(kFirst + kCount)) cp = '?';
  return packed_->chars[cp - kFirst].xadvance;
}

}  // namespace engine
