/*
 * Builds a model matrix by scaling the rotation's columns, so scale applies before rotation, then
 * sets the translation.
 */
#include "engine/core/Math.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

glm::mat4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  glm::mat4 m = glm::mat4_cast(ToGlm(rotation.normalized()));
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(position.x, position.y, position.z, 1.0f);
  return m;
}

}  // namespace engine
