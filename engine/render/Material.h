#pragma once
// A colour material: base colour (with alpha), emission, lighting on/off, blending. Materials are
// shared between renderers (`Renderer::sharedMaterial`); changing one changes every renderer that
// uses it, so per-object changes go through `Renderer::material()`, which makes a private copy.
//
// In files a material is a name (content/materials/<Name>.json, or one of the built-ins below)
// or an inline object {"color": ..., "emission": ..., "unlit": ..., "transparent": ...}.
// Built-ins: "Default" (light grey, lit), "Unlit" (white, unlit), "Burnt" (charred, lit),
// "VertexAlpha" (white, blended: vertex colours and their alpha show as they are).

#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Reflect.h"

namespace engine {

class Material {
 public:
  std::string name;
  Color color = Color::white;      // base colour, multiplied by vertex colours; alpha < 1 blends
  Color emission = Color::black;   // added after lighting (glowing lamps)
  bool unlit = false;              // ignore lights: show the colour as is
  bool transparent = false;        // alpha blending even when the colour is opaque (vertex alpha)
  bool doubleSided = false;        // draw back faces too
  bool additive = false;           // blended by adding light (fire, sparks); implies blending

  static void Reflect(TypeBuilder<Material>& t) {
    t.field("color", &Material::color)
        .field("emission", &Material::emission)
        .field("unlit", &Material::unlit)
        .field("transparent", &Material::transparent)
        .field("doubleSided", &Material::doubleSided)
        .field("additive", &Material::additive);
  }

  /// Drawn with blending (after the opaque objects, sorted back to front).
  bool blended() const { return transparent || additive || color.a < 0.999f; }
  /// A new material with the same settings (not shared, not an asset).
  std::shared_ptr<Material> Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->isAsset_ = false;
    return m;
  }
  /// Handed out by the loader under its name (written to files by name).
  bool isAsset() const { return isAsset_; }
  static std::shared_ptr<Material> Create(Color color, std::string name = "");

  /// The material used by renderers without one (light grey, lit).
  static std::shared_ptr<Material> Default();
  /// White and unlit: lines, trails and particles without a material.
  static std::shared_ptr<Material> DefaultUnlit();
  /// Built-in or content material by name (cached); null and a warning when unknown.
  static std::shared_ptr<Material> Find(const std::string& name);
  /// Installs the loader of named materials (built-ins, then content/materials/<Name>.json).
  static void InstallLoader();

 private:
  friend struct MaterialAssets;
  bool isAsset_ = false;
};

/// Material fields: a name, an inline object, or null (the default material).
template <> struct Codec<std::shared_ptr<Material>> {
  static std::string Name() { return "Material"; }
  static Json Save(const std::shared_ptr<Material>& m, SaveContext& ctx);
  static void Load(std::shared_ptr<Material>& m, const Json& j, LoadContext& ctx);
};

}  // namespace engine
