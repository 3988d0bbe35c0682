/*
 * Breaks a UTF-8 string into lines and emits one textured quad per glyph into a UIDrawList. Two
 * atlases can be involved: Lines and LineWidth measure with the one for the nominal font size,
 * while Populate draws with one chosen for the size on screen. Both convert atlas pixels to canvas
 * units through fontSize / pixelSize, so positions are computed in the rect's local units and only
 * the final corners go through localToScreen.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace engine {
namespace {

/// Decodes UTF-8; malformed bytes read as '?'.
std::vector<uint32_t> Codepoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of bytes that follow; a stray continuation byte
    // (0x80..0xBF) matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string also lands here, which keeps the reads below in
    // bounds. Only one byte is skipped, so decoding resumes at the very next one.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The shifted mask strips the length bits from the lead byte. For C3 A9, extra is 1, the mask
    // is 0x1F, and (3 << 6) | 0x29 gives 0xE9.
    uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

/// The atlas used for measuring at the nominal size (layout is size-independent in units).
FontAtlas* MeasureAtlas(const Text& t) {
  Font* f = Font::Get(t.fontStyle == FontStyle::Bold);
  return f ? &f->Atlas(std::max(1, t.fontSize)) : nullptr;
}

}  // namespace

void Text::Reflect(TypeBuilder<Text>& t) {
  t.base<Graphic>()
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("fontStyle", &Text::fontStyle)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap)
      .field("lineSpacing", &Text::lineSpacing);
}

float Text::LineWidth(const std::string& line) const {
  FontAtlas* a = MeasureAtlas(*this);
  if (!a) return 0;
  float w = 0;
  for (uint32_t cp : Codepoints(line)) w += a->Advance(cp);
  return w * static_cast<float>(fontSize) / static_cast<float>(a->pixelSize());
}

std::vector<std::string> Text::Lines(float width) const {
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= lets empty text, or text ending in a newline, still yield a final empty line.
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!wrap || LineWidth(para) <= width) {
      lines.push_back(para);
    } else {
      // Greedy word wrap; a word longer than the width gets a line of its own.
      std::string cur;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        if (sp == std::string::npos) sp = para.size();
        const std::string word = para.substr(i, sp - i);
        const std::string candidate = cur.empty() ? word : cur + " " + word;
        // The test for an empty cur stops an overlong first word from pushing a blank line before
        // itself.
        if (!cur.empty() && LineWidth(candidate) > width) {
          lines.push_back(cur);
          cur = word;
        } else {
          cur = candidate;
        }
        // At the last word sp equals para.size(), so this steps past the end and stops the loop;
        // cur then still holds the last line and is pushed below.
        i = sp + 1;
      }
      lines.push_back(cur);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void Text::Populate(UIDrawList& list, const RectTransform& rt) const {
  const Color c = drawColor();
  if (c.a <= 0 || text.empty() || fontSize <= 0) return;
  Font* font = Font::Get(fontStyle == FontStyle::Bold);
  if (!font) return;
  const Affine2& m = rt.localToScreen();
  // Rasterise at the size the text covers on screen.
  const float screenScale = std::sqrt(std::abs(m.determinant()));
  FontAtlas& atlas = font->Atlas(static_cast<int>(std::lround(static_cast<float>(fontSize) * std::max(screenScale, 0.01f))));
  const float k = static_cast<float>(fontSize) / static_cast<float>(atlas.pixelSize());  // units per atlas pixel
  const Rect& r = rt.rect();
  const std::vector<std::string> lines = Lines(r.width);
  const float lineH = atlas.lineHeight() * k * lineSpacing;
  const float blockH = lineH * static_cast<float>(lines.size());
  const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // Local y points up, so top is the upper edge of the block and falls by lineH per line. For the
  // middle row, r.y = -50, height 100 and blockH 40 give 20, leaving 30 units above and below.
  float top = row == 0 ? r.yMax() : row == 1 ? r.y + (r.height + blockH) * 0.5f : r.y + blockH;
  // The draw list keeps only a pointer to the atlas, so the atlas must stay alive until the list
  // is drawn.
  const UITexture tex{UITexture::Kind::Font, &atlas, 0};
  for (const std::string& line : lines) {
    const float baseline = top - atlas.ascent() * k;
    float width = 0;
    const std::vector<uint32_t> cps = Codepoints(line);
    for (uint32_t cp : cps) width += atlas.Advance(cp) * k;
    float pen = col == 0 ? r.x : col == 1 ? r.x + (r.width - width) * 0.5f : r.xMax() - width;
    for (uint32_t cp : cps) {
      GlyphQuad g;
      if (atlas.Glyph(cp, g)) {
        const Vector2 lo{pen + g.min.x * k, baseline + g.min.y * k};
        const Vector2 hi{pen + g.max.x * k, baseline + g.max.y * k};
        const Vector2 p[4] = {m * lo, m * Vector2{hi.x, lo.y}, m * hi, m * Vector2{lo.x, hi.y}};
        const Vector2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
        list.AddQuad(tex, p, uv, c);
      }
      // The pen moves on even when there is no quad to draw, which keeps the gap for characters
      // such as spaces.
      pen += g.advance * k;
    }
    top -= lineH;
  }
}

}  // namespace engine
