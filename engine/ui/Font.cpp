/*
 * Reads TrueType files into memory and hands out glyph atlases by pixel size. Get loads each
 * weight once through Load and keeps it in a static slot; Atlas then builds and caches one
 * FontAtlas per size from the loaded bytes.
 */
#include "engine/ui/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/ui/FontAtlas.h"

namespace engine {

std::unique_ptr<Font> Font::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "font " + path + " not found (install the fonts-dejavu-core package)";
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->path_ = path;
  f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto info = std::make_shared<stbtt_fontinfo>();
  // The font info keeps pointing into data_, so those bytes must not change or move afterwards.
  // Emptiness is tested first because stb reads the header at once.
  if (f->data_.empty() || !stbtt_InitFont(info.get(), f->data_.data(), stbtt_GetFontOffsetForIndex(f->data_.data(), 0))) {
    if (error) *error = "font " + path + " is not a TrueType font";
    return nullptr;
  }
  f->info_ = info;
  return f;
}

// Defined here because destroying the atlas map needs the complete FontAtlas type.
Font::~Font() = default;

Font* Font::Get(bool bold) {
  struct Slot {
    std::unique_ptr<Font> font;
    bool tried = false;
  };
  static Slot slots[2];
  Slot& s = slots[bold ? 1 : 0];
  if (!s.tried) {
    // Set before loading, so a failure is remembered and neither retried nor logged again.
    s.tried = true;
    std::string error;
    s.font = Load(bold ? kBoldPath : kRegularPath, &error);
    if (!s.font) Log::Error("UI: " + error + "; text is not drawn");
  }
  return s.font.get();
}

FontAtlas& Font::Atlas(int pixelSize) {
  // Sizes out of range share the end atlases: 300 gets the one for 256.
  pixelSize = std::clamp(pixelSize, 1, 256);
  auto it = atlases_.find(pixelSize);
  if (it == atlases_.end()) it = atlases_.emplace(pixelSize, std::make_unique<FontAtlas>(*this, pixelSize)).first;
  return *it->second;
}

}  // namespace engine
