/*
 * Holds the size, name and GPU handle of render targets, shares named ones through a weak map, and
 * converts them to and from JSON. Loading a name, or an object with one, goes through Named, so
 * every user of that name gets the same live texture.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

// The weak entries do not keep textures alive. The map is leaked on purpose so that it stays
// usable while other statics are destroyed at exit.
std::unordered_map<std::string, std::weak_ptr<RenderTexture>>& NamedTextures() {
  static auto* m = new std::unordered_map<std::string, std::weak_ptr<RenderTexture>>();  // never destroyed
  return *m;
}

int ClampSize(int v) { return std::clamp(v, 1, 8192); }

}  // namespace

std::shared_ptr<RenderTexture> RenderTexture::Create(int w, int h, std::string textureName) {
  std::shared_ptr<RenderTexture> t(new RenderTexture());
  t->width_ = ClampSize(w);
  t->height_ = ClampSize(h);
  t->name = std::move(textureName);
  return t;
}

std::shared_ptr<RenderTexture> RenderTexture::Named(const std::string& textureName, int w, int h) {
  auto& map = NamedTextures();
  // A live texture is returned at its present size and w and h are ignored; an expired entry is
  // replaced below.
  if (auto it = map.find(textureName); it != map.end())
    if (auto live = it->second.lock()) return live;
  auto t = Create(w, h, textureName);
  map[textureName] = t;
  return t;
}

RenderTexture::~RenderTexture() { detail::Release(gpu_); }

void RenderTexture::SetSize(int w, int h) {
  // Zero and negative sizes are refused here, whereas Create raises them to 1. Both cut 20000 down
  // to 8192.
  if (w <= 0 || h <= 0) {
    Log::Error("render texture '" + name + "': size " + std::to_string(w) + " x " + std::to_string(h) + " ignored");
    return;
  }
  width_ = ClampSize(w);
  height_ = ClampSize(h);
}

uint32_t RenderTexture::nativeTexture() const {
  // A handle from an earlier GPU generation no longer names a valid texture, so it reads as 0.
  return gpu_.generation != 0 && gpu_.generation == detail::GpuGeneration() ? gpu_.color : 0;
}

Json Codec<std::shared_ptr<RenderTexture>>::Save(const std::shared_ptr<RenderTexture>& t, SaveContext&) {
  if (!t) return nullptr;
  return Json{{"name", t->name}, {"width", t->width()}, {"height", t->height()}};
}

void Codec<std::shared_ptr<RenderTexture>>::Load(std::shared_ptr<RenderTexture>& t, const Json& j, LoadContext&) {
  if (j.is_null()) {
    t.reset();
    return;
  }
  if (j.is_string()) {
    t = RenderTexture::Named(j.get<std::string>());
    return;
  }
  if (!j.is_object()) throw FieldError("expected a render texture name or object, got " + detail::JsonTypeName(j));
  auto size = [&](const char* key) {
    if (!j.contains(key)) return 512;
    if (!j[key].is_number_integer() || j[key].get<int>() <= 0)
      throw FieldError(std::string("render texture ") + key + ": expected a positive integer");
    return j[key].get<int>();
  };
  const int w = size("width"), h = size("height");
  if (j.contains("name") && !j["name"].is_string()) throw FieldError("render texture name: expected string");
  const std::string n = j.value("name", std::string());
  // Without a name, each load makes a separate texture.
  t = n.empty() ? RenderTexture::Create(w, h) : RenderTexture::Named(n, w, h);
}

}  // namespace engine
