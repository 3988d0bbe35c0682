#pragma once
// Where the street lines of a description lie and how wide they are: the measures that the
// ground, the buildings and the street graph all share.

#include "tools/citygen/CityDescription.h"

namespace citygen {

/// Height of the asphalt top, the pavement (kerb) top and the bottom of the ground slabs, m.
inline constexpr double kAsphaltTop = 0.0;
inline constexpr double kPavementTop = 0.15;
inline constexpr double kGroundBottom = -1.0;
/// A crossing strip starts this far from the junction box and is this long along the road, m.
inline constexpr double kCrossingGap = 0.5;
inline constexpr double kCrossingLength = 4.0;

class CityGrid {
 public:
  explicit CityGrid(const CityDescription& d) : d_(&d) {}

  int linesX() const { return d_->blocksX + 1; }
  int linesZ() const { return d_->blocksZ + 1; }
  /// Centre coordinate of street line i (x lines) or j (z lines).
  double LineX(int i) const { return d_->origin.x + i * d_->pitch; }
  double LineZ(int j) const { return d_->origin.z + j * d_->pitch; }
  const StreetClass& ClassX(int i) const { return d_->ClassOf(d_->streetsX[static_cast<size_t>(i)]); }
  const StreetClass& ClassZ(int j) const { return d_->ClassOf(d_->streetsZ[static_cast<size_t>(j)]); }
  /// Half the asphalt width of a line.
  double HalfRoadX(int i) const { return ClassX(i).roadWidth() / 2; }
  double HalfRoadZ(int j) const { return ClassZ(j).roadWidth() / 2; }
  double PavementX(int i) const { return ClassX(i).pavement; }
  double PavementZ(int j) const { return ClassZ(j).pavement; }

  /// Lanes towards increasing / decreasing coordinate, after the line's `reverse`.
  int LanesUpX(int i) const;
  int LanesDownX(int i) const;
  int LanesUpZ(int j) const;
  int LanesDownZ(int j) const;

  /// Ground of block (i, j) between the asphalt edges: pavements included.
  struct Rect {
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    double cx() const { return (minX + maxX) / 2; }
    double cz() const { return (minZ + maxZ) / 2; }
    double w() const { return maxX - minX; }
    double d() const { return maxZ - minZ; }
    bool Contains(double x, double z, double margin = 0) const {
      return x >= minX + margin && x <= maxX - margin && z >= minZ + margin && z <= maxZ - margin;
    }
    bool Overlaps(const Rect& o, double tolerance = 1e-6) const {
      return minX < o.maxX - tolerance && o.minX < maxX - tolerance && minZ < o.maxZ - tolerance && o.minZ < maxZ - tolerance;
    }
  };
  Rect BlockGround(int i, int j) const;
  /// The block's ground inside its pavement ring.
  Rect BlockInterior(int i, int j) const;
  /// Everything the city covers: outer pavements and quay included, outskirts and water excluded.
  Rect CityExtent() const;

  const CityDescription& description() const { return *d_; }

 private:
  const CityDescription* d_;
};

}  // namespace citygen
