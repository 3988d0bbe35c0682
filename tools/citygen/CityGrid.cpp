/*
 * Turns street lines into lane counts and ground rectangles. Block (i, j) lies between lines i and
 * i + 1 and lines j and j + 1, so its last valid index is one below the last line's.
 */
#include "tools/citygen/CityGrid.h"

namespace citygen {

int CityGrid::LanesUpX(int i) const {
  const StreetClass& c = ClassX(i);
  // With 2 forward and 0 backward lanes, a reversed line has 0 up and 2 down; the road width stays
  // the same.
  return d_->streetsX[static_cast<size_t>(i)].reverse ? c.lanesBackward : c.lanesForward;
}
int CityGrid::LanesDownX(int i) const {
  const StreetClass& c = ClassX(i);
  return d_->streetsX[static_cast<size_t>(i)].reverse ? c.lanesForward : c.lanesBackward;
}
int CityGrid::LanesUpZ(int j) const {
  const StreetClass& c = ClassZ(j);
  return d_->streetsZ[static_cast<size_t>(j)].reverse ? c.lanesBackward : c.lanesForward;
}
int CityGrid::LanesDownZ(int j) const {
  const StreetClass& c = ClassZ(j);
  return d_->streetsZ[static_cast<size_t>(j)].reverse ? c.lanesForward : c.lanesBackward;
}

CityGrid::Rect CityGrid::BlockGround(int i, int j) const {
  return Rect{LineX(i) + HalfRoadX(i), LineX(i + 1) - HalfRoadX(i + 1), LineZ(j) + HalfRoadZ(j), LineZ(j + 1) - HalfRoadZ(j + 1)};
}

CityGrid::Rect CityGrid::BlockInterior(int i, int j) const {
  // With the default pitch, origin and class, block 0 spans x -396.5 to -303.5, and its interior
  // -393 to -307.
  Rect g = BlockGround(i, j);
  g.minX += PavementX(i);
  g.maxX -= PavementX(i + 1);
  g.minZ += PavementZ(j);
  g.maxZ -= PavementZ(j + 1);
  return g;
}

CityGrid::Rect CityGrid::CityExtent() const {
  const WaterEdge& w = d_->water;
  // On the water's edge the quay takes the place of the outer pavement.
  auto outer = [&](const std::string& edge, double pavement) { return w.edge == edge ? w.quay : pavement; };
  const int lx = linesX() - 1, lz = linesZ() - 1;
  return Rect{LineX(0) - HalfRoadX(0) - outer("west", PavementX(0)), LineX(lx) + HalfRoadX(lx) + outer("east", PavementX(lx)),
              LineZ(0) - HalfRoadZ(0) - outer("south", PavementZ(0)), LineZ(lz) + HalfRoadZ(lz) + outer("north", PavementZ(lz))};
}

}  // namespace citygen
