#pragma once
// Draws a UIDrawList with OpenGL 3.3 core (libepoxy): one shader, one dynamic vertex buffer,
// the sprite atlas and the font atlases as alpha textures, external RGBA textures (render
// textures) as they are. Needs a current GL context; GL objects are made on the first Draw.

#include <cstdint>
#include <map>

#include "engine/ui/UIDrawList.h"

namespace engine {

class UIRenderer {
 public:
  UIRenderer() = default;
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  /// Draws over the current framebuffer, whose size is screenWidth x screenHeight pixels.
  void Draw(const UIDrawList& list, int screenWidth, int screenHeight);

 private:
  bool Init();
  uint32_t TextureFor(const UITexture& t);

  bool ready_ = false;
  bool failed_ = false;
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
  int uScreen_ = -1, uTex_ = -1, uAlphaOnly_ = -1;
  uint32_t spriteTexture_ = 0;
  struct FontTexture {
    uint32_t texture = 0;
    uint32_t version = 0;
  };
  std::map<const void*, FontTexture> fontTextures_;
};

}  // namespace engine
