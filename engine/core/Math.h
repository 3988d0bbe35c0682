#pragma once
// The engine's math vocabulary in one include: scalar helpers (Mathf), vectors, rotations,
// colours and curves, plus the transform-matrix helper the renderer needs.
//
// Frame: +X right, +Y up, +Z forward, left-handed. Angles in degrees unless a name says radians.
// GLM stays below these types; ToGlm/FromGlm convert at the boundary.

#include <glm/mat4x4.hpp>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

/// Model matrix of translation · rotation · scale: maps a local point p to
/// position + rotation * Scale(p, scale).
glm::mat4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

}  // namespace engine
