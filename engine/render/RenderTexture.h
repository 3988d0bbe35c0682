#pragma once
// An off-screen colour + depth target a camera renders into (the mini-map and the big map); the
// UI draws its colour texture. The GL objects are made by the render backend the first time a
// camera renders into it; before that nativeTexture() is 0.
//
// In files: a name (shared by everything that names it; 512 x 512 unless made earlier with
// another size) or {"name": ..., "width": px, "height": px}. The texture's rows run bottom to
// top, as GL stores them: sample it with v = 0 at the bottom.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/render/GpuResources.h"

namespace engine {

class RenderTexture {
 public:
  static std::shared_ptr<RenderTexture> Create(int width, int height, std::string name = "");
  /// The shared texture of this name, created at the given size on first use.
  static std::shared_ptr<RenderTexture> Named(const std::string& name, int width = 512, int height = 512);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  std::string name;
  int width() const { return width_; }
  int height() const { return height_; }
  /// New size in pixels (1..8192); the GL objects are remade on the next render.
  void SetSize(int width, int height);
  /// GL texture name of the colour buffer (GL_TEXTURE_2D, RGBA8), 0 until first rendered.
  uint32_t nativeTexture() const;

  detail::GpuTarget& gpu() const { return gpu_; }

 private:
  RenderTexture() = default;
  int width_ = 512;
  int height_ = 512;
  mutable detail::GpuTarget gpu_;
};

template <> struct Codec<std::shared_ptr<RenderTexture>> {
  static std::string Name() { return "RenderTexture"; }
  static Json Save(const std::shared_ptr<RenderTexture>& t, SaveContext& ctx);
  static void Load(std::shared_ptr<RenderTexture>& t, const Json& j, LoadContext& ctx);
};

}  // namespace engine
