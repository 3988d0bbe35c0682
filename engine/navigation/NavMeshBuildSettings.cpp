/*
 * Forces requested build settings into the ranges that the mesh builder can work with. Validated
 * copies the settings and passes the fields one by one through a helper that corrects the copy in
 * place and logs a warning, so the caller's own object stays as it was.
 */
#include "engine/navigation/NavMeshBuildSettings.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
template <class T>
void ClampField(T& v, T lo, T hi, const char* name) {
  // Negated on purpose: NaN fails both comparisons and so enters the branch, where v != v sends it
  // to lo.
  if (!(v >= lo && v <= hi)) {  // also catches NaN
    const T fixed = (v < lo || v != v) ? lo : hi;
    Log::Warning(std::string("navmesh build settings: ") + name + " = " + std::to_string(v) + " is out of range, using " +
                 std::to_string(fixed));
    v = fixed;
  }
}
}  // namespace

NavMeshBuildSettings NavMeshBuildSettings::Validated() const {
  NavMeshBuildSettings s = *this;
  ClampField(s.cellSize, 0.05f, 2.0f, "cellSize");
  ClampField(s.cellHeight, 0.05f, 2.0f, "cellHeight");
  ClampField(s.agentRadius, 0.0f, 5.0f, "agentRadius");
  ClampField(s.agentHeight, 0.1f, 10.0f, "agentHeight");
  ClampField(s.agentMaxClimb, 0.0f, 5.0f, "agentMaxClimb");
  ClampField(s.agentMaxSlope, 0.0f, 89.0f, "agentMaxSlope");
  // 0 asks for a single tile, so it must not be raised to 16.
  if (s.tileSize != 0) ClampField(s.tileSize, 16, 1024, "tileSize");
  ClampField(s.minRegionArea, 0.0f, 1e6f, "minRegionArea");
  ClampField(s.mergeRegionArea, 0.0f, 1e6f, "mergeRegionArea");
  ClampField(s.maxEdgeLength, 0.0f, 1e4f, "maxEdgeLength");
  ClampField(s.maxSimplificationError, 0.1f, 3.0f, "maxSimplificationError");
  // 0 switches height sampling off, so only other values are clamped: 0.5 becomes 0.9.
  if (s.detailSampleDistance != 0) ClampField(s.detailSampleDistance, 0.9f, 1e4f, "detailSampleDistance");
  ClampField(s.detailSampleMaxError, 0.0f, 1e4f, "detailSampleMaxError");
  ClampField(s.buildThreads, 0, 64, "buildThreads");
  return s;
}

}  // namespace engine
