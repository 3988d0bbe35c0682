/*
 * Samples and saves pixels read back from the GPU; both functions turn away a capture without area
 * before touching the buffer, and rely on rgba holding width × height × 4 bytes.
 */
#include "engine/render/FrameCapture.h"

#include <stb_image_write.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

Color FrameCapture::GetPixel(int x, int y) const {
  if (empty()) return Color::clear;
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  // Widening to size_t before multiplying keeps large images from overflowing int. In an image 4
  // wide, (1, 2) gives (2 * 4 + 1) * 4 = 36.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

bool FrameCapture::WritePng(const std::string& path) const {
  if (empty()) {
    Log::Error("screenshot " + path + ": nothing has been rendered");
    return false;
  }
  // PNG rows run top to bottom: write the image flipped, with opaque alpha.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(rgba.size());
  for (int y = 0; y < height; ++y) {
    // With height 3, output row 0 takes source row 2.
    const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * stride;
    uint8_t* dst = flipped.data() + static_cast<size_t>(y) * stride;
    std::copy(src, src + stride, dst);
    for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride))) {
    Log::Error("screenshot " + path + ": cannot write the PNG file");
    return false;
  }
  return true;
}

}  // namespace engine
