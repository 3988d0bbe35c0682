#pragma once
// The built-in sprites, drawn procedurally into one alpha texture: "solid", "rounded" (a rounded
// rectangle drawn nine-sliced, corners keep their size), "circle", "ring", and the arrow icons
// "arrowLeft", "arrowRight", "arrowUp", "arrowDown". Colour comes from the Image.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/render/Rect.h"

namespace engine {

struct Sprite {
  Rect uv;             // region in the atlas, 0..1 (v = 0 at the bottom)
  float border = 0;    // nine-slice border as a fraction of the region (0 = stretch whole)
  float cornerUnits = 0;  // size of the nine-slice corners in canvas units
};

class SpriteAtlas {
 public:
  static const SpriteAtlas& Get();
  /// The sprite of that name, or null (an empty name is "solid").
  const Sprite* Find(const std::string& name) const;
  int width() const { return width_; }
  int height() const { return height_; }
  /// Coverage 0..255, rows bottom to top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  SpriteAtlas();
  int width_ = 512;
  int height_ = 128;
  std::vector<uint8_t> pixels_;
  std::vector<std::pair<std::string, Sprite>> sprites_;
};

}  // namespace engine
