#pragma once
// Every number the generator writes is rounded to centimetres, so the files do not depend on
// the last bits of floating-point arithmetic and read well.

#include <cmath>

#include "tools/citygen/CityDescription.h"

namespace citygen {

inline double Round(double v) {
  const double r = std::round(v * 100.0) / 100.0;
  return r == 0.0 ? 0.0 : r;  // no "-0"
}
inline Vec3 Round(Vec3 v) { return Vec3{Round(v.x), Round(v.y), Round(v.z)}; }
inline Json ToJson3(Vec3 v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

}  // namespace citygen
