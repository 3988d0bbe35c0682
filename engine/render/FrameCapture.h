#pragma once
// Pixels read back from a render target: RGBA8, rows from the bottom up (as GL and the engine's
// screen coordinates count them).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"

namespace engine {

struct FrameCapture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4, row 0 = bottom

  bool empty() const { return width <= 0 || height <= 0; }
  /// Pixel at (x, y) in screen pixels, origin bottom-left; clamped to the image.
  Color GetPixel(int x, int y) const;
  /// Writes a PNG, top row first. False (logged) on failure.
  bool WritePng(const std::string& path) const;
};

}  // namespace engine
