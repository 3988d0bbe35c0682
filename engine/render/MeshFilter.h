#pragma once
// Holds the mesh that the MeshRenderer on the same entity draws.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;  // a built-in name ("Cube", ...) in files; null draws nothing

  static void Reflect(TypeBuilder<MeshFilter>& t) { t.field("mesh", &MeshFilter::mesh); }
};

}  // namespace engine
