#pragma once
// A screenshot read back from its PNG, with the few measures the screen tests judge a picture
// by: the colour of a region, how much of a region is near a colour, how varied a region is.
// Coordinates are image pixels with the origin at the top-left (as an image viewer shows them).

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace skyreach::screens {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

/// #RRGGBB as written in the content files.
inline Rgb Hex(uint32_t v) { return {static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)}; }

/// Largest channel difference.
inline int Distance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
inline bool Near(const Rgb& a, const Rgb& b, int tolerance) { return Distance(a, b) <= tolerance; }

/// Left, top, right, bottom (exclusive), in pixels.
struct Box {
  int x0, y0, x1, y1;
};

class ScreenImage {
 public:
  static std::optional<ScreenImage> Load(const std::filesystem::path& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!data) return std::nullopt;
    ScreenImage img;
    img.width = w;
    img.height = h;
    img.rgb.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    stbi_image_free(data);
    return img;
  }

  Rgb At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  Box Whole() const { return {0, 0, width, height}; }

  /// Share (0..1) of the region's pixels that satisfy `test`.
  double Share(const Box& b, const std::function<bool(const Rgb&)>& test) const {
    long hits = 0, all = 0;
    ForEach(b, [&](const Rgb& c) {
      ++all;
      hits += test(c) ? 1 : 0;
    });
    return all ? static_cast<double>(hits) / static_cast<double>(all) : 0;
  }
  double ShareNear(const Box& b, const Rgb& colour, int tolerance) const {
    return Share(b, [&](const Rgb& c) { return Near(c, colour, tolerance); });
  }
  Rgb Mean(const Box& b) const {
    long r = 0, g = 0, bl = 0, n = 0;
    ForEach(b, [&](const Rgb& c) {
      r += c.r;
      g += c.g;
      bl += c.b;
      ++n;
    });
    if (!n) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(bl / n)};
  }
  /// Distinct colours in the region after dropping the low `drop` bits of each channel: a flat
  /// fill (a blank screen, one panel) has a handful, a drawn scene hundreds.
  size_t Colours(const Box& b, int drop = 3) const {
    std::set<int> seen;
    ForEach(b, [&](const Rgb& c) { seen.insert((c.r >> drop) << 16 | (c.g >> drop) << 8 | (c.b >> drop)); });
    return seen.size();
  }

  /// Share (0..1) of the region taken by its most common colour (channels without their low
  /// `drop` bits): near 1 when one thing (the sky, a wall, a panel) fills the region.
  double DominantShare(const Box& b, int drop = 3) const {
    std::map<int, long> counts;
    long all = 0, top = 0;
    ForEach(b, [&](const Rgb& c) {
      ++all;
      top = std::max(top, ++counts[(c.r >> drop) << 16 | (c.g >> drop) << 8 | (c.b >> drop)]);
    });
    return all ? static_cast<double>(top) / static_cast<double>(all) : 0;
  }

  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows from the top

 private:
  void ForEach(const Box& b, const std::function<void(const Rgb&)>& fn) const {
    for (int y = std::max(0, b.y0); y < std::min(height, b.y1); ++y)
      for (int x = std::max(0, b.x0); x < std::min(width, b.x1); ++x) fn(At(x, y));
  }
};

}  // namespace skyreach::screens
