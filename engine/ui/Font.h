#pragma once
// A TrueType font read at run time (stb_truetype): DejaVu Sans and DejaVu Sans Bold from the
// fonts-dejavu-core package. A missing font file is one clear error; text then is not drawn.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontAtlas;

class Font {
 public:
  /// Where the fonts are read from (the Debian package's folder).
  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  /// The regular or bold UI font, loaded on first use; null (logged once) when unreadable.
  static Font* Get(bool bold);
  /// Loads a font file; null with `error` set on failure.
  static std::unique_ptr<Font> Load(const std::string& path, std::string* error);
  ~Font();

  /// The glyph atlas at this pixel size (1..256), made on first use.
  FontAtlas& Atlas(int pixelSize);
  const std::vector<unsigned char>& data() const { return data_; }
  const void* info() const { return info_.get(); }  // stbtt_fontinfo
  const std::string& path() const { return path_; }

 private:
  Font() = default;
  std::string path_;
  std::vector<unsigned char> data_;
  std::shared_ptr<void> info_;
  std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

}  // namespace engine
