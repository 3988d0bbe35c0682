#pragma once
// The one boundary between our frame (+X right, +Y up, +Z forward, left-handed) and the frame of
// Recast/Detour (right-handed, +Y up). Every position that enters or leaves the libraries goes
// through these helpers: z is negated both ways. Negating z mirrors the geometry, which turns the
// winding of every triangle over, so triangles are also re-ordered (a, c, b) both ways: a face whose
// Cross(b - a, c - a) points up in our frame still points up for Recast (its slope test and the
// upward faces of the built mesh depend on it). Half extents are sizes, not positions: no sign.
//
// Internal header: only this module's sources include it.

#include "engine/core/Vector3.h"

namespace engine::navframe {

inline void ToRecast(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

inline Vector3 FromRecast(const float* p) { return Vector3{p[0], p[1], -p[2]}; }

/// A direction (velocity, normal) crosses the same way as a position.
inline Vector3 DirectionFromRecast(const float* d) { return Vector3{d[0], d[1], -d[2]}; }
inline void DirectionToRecast(const Vector3& v, float* out) { ToRecast(v, out); }

}  // namespace engine::navframe
