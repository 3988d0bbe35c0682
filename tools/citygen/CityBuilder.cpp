/*
 * Turns a city description into a model of axis-aligned boxes, named markers and a street graph.
 * Blocks are first planned as lots, then built into boxes, and the building footprints, parking
 * bays and park centres gathered on the way decide where markers may go. These lists are shared
 * members of one builder object, so the steps have to run in the order Build gives them.
 * Randomness comes from streams made from the description's seed and a label, and for block-level
 * work from the block's indices too. A description that cannot be met, such as a roof zone on a
 * block without buildings, ends in a CityDescriptionError.
 */
#include "tools/citygen/CityBuilder.h"

#include <algorithm>
#include <cmath>

#include "tools/citygen/CityGrid.h"
#include "tools/citygen/CityRandom.h"
#include "tools/citygen/Rounding.h"

namespace citygen {
namespace {

using Rect = CityGrid::Rect;

constexpr double kPi = 3.14159265358979323846;
constexpr double kParkingTop = 0.16;  // just above the pavement so the two tops never fight
constexpr double kPathTop = 0.17;     // park footpaths over the grass
constexpr double kHelipadTop = 0.45;
constexpr double kCrossingTop = 0.02;

// A lot starts as Building or Empty in PlanLots, and ChooseParkingLots later turns some Building
// lots into Parking. Block has to run after both.
enum class LotUse { Building, Empty, Parking };

struct Lot {
  Rect rect;
  LotUse use = LotUse::Building;
};

// Filled in two stages: PlanBlocks sets the rectangles and lots, then Buildings adds the
// footprints and the tallest roof. Until the second stage has run for all blocks, the hidden
// spawns and roof zones have nothing to work from.
struct BlockPlan {
  int i = 0, j = 0;
  const District* district = nullptr;
  Rect ground, interior;
  std::vector<Lot> lots;
  std::vector<Rect> footprints;  // building footprints (for hidden spots and free ground)
  double tallest = 0;            // height of the tallest building
  // For a tower this is the narrower upper part and not the podium, so a roof marker lands on the
  // real top.
  Rect tallestFootprint;
};

// Yaw is in degrees, with 0 facing increasing z and 90 facing increasing x.
struct Slot {
  Vec3 position;
  double yaw = 0;
};

// 2-D segment against axis-aligned rectangle (slab test).
bool SegmentHitsRect(double x0, double z0, double x1, double z1, const Rect& r) {
  // t0 to t1 is the part of the segment still inside the sides tested so far, as fractions of its
  // length.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dz = z1 - z0;
  // Keeps the values of t for which p * t <= q. For x running from 0 to 10 against a rectangle
  // from 4 to 6, the first call raises t0 to 0.4 and the second lowers t1 to 0.6.
  auto clip = [&](double p, double q) {
    // The segment runs parallel to this side, so there is nothing to divide by: it is either
    // within the side along its whole length or outside it.
    if (std::abs(p) < 1e-12) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  return clip(-dx, x0 - r.minX) && clip(dx, r.maxX - x0) && clip(-dz, z0 - r.minZ) && clip(dz, r.maxZ - z0) && t0 <= t1;
}

// Squared distance on the ground plane, ignoring height. Callers compare it with a squared limit.
double Distance2(const Vec3& a, const Vec3& b) {
  const double dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// Good for a single Build, which moves the model out. It keeps a reference to the description, so
// the description has to outlive it.
class Builder {
 public:
  explicit Builder(const CityDescription& d) : d_(d), grid_(d) {}

  // Lots must exist for all blocks before parking is chosen among them. Block then fills the
  // footprints, bays and park spots that PlaceMarkers reads, and TrafficLightPoles needs the graph
  // made in the first step.
  CityModel Build() {
    model_.graph = BuildStreetGraph(grid_);
    std::string problem;
    if (!model_.graph.StronglyConnected(&problem))
      throw CityDescriptionError(d_.file + ": the street network is not strongly connected (" + problem +
                                 "); give every one-way street a way back");
    PlanBlocks();
    ChooseParkingLots();
    Streets();
    for (BlockPlan& b : blocks_) Block(b);
    Edges();
    TrafficLightPoles();
    PlaceMarkers();
    Bounds();  // last: it encloses everything above and nothing is placed against it
    return std::move(model_);
  }

 private:
  // ---- boxes ----

  Box& Add(std::string name, const char* group, BoxKind kind, double minX, double maxX, double minY, double maxY,
           double minZ, double maxZ, Rgb color, std::string district = "") {
    // Callers give the two extremes on each axis, and the box stores a centre and a size, both
    // rounded: x from 2 to 5 becomes centre 3.5 and size 3.
    Box b;
    b.name = std::move(name);
    b.group = group;
    b.kind = kind;
    b.center = Round(Vec3{(minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2});
    b.size = Round(Vec3{maxX - minX, maxY - minY, maxZ - minZ});
    b.color = color;
    b.district = std::move(district);
    model_.boxes.push_back(std::move(b));
    // The reference points into the vector, so the next Add may invalidate it. Use it at once or
    // not at all.
    return model_.boxes.back();
  }
  Box& AddRect(std::string name, const char* group, BoxKind kind, const Rect& r, double minY, double maxY, Rgb color,
               std::string district = "") {
    return Add(std::move(name), group, kind, r.minX, r.maxX, minY, maxY, r.minZ, r.maxZ, color, std::move(district));
  }
  // Anything other than "grass" counts as pavement. GroundKind makes the same test, and the two
  // must agree or a block would get the colour of one ground and the kind of the other.
  Rgb GroundColor(const std::string& ground) const { return ground == "grass" ? d_.palette.grass : d_.palette.pavement; }
  BoxKind GroundKind(const std::string& ground) const { return ground == "grass" ? BoxKind::Grass : BoxKind::Pavement; }

  static std::string Id(int i, int j) { return std::to_string(i) + "_" + std::to_string(j); }

  // ---- streets ----

  void Streets() {
    const Palette& p = d_.palette;
    // Streets along x, one piece between each two neighbouring junctions. Each end stops at the
    // edge of the crossing road, so the pieces meet the junction boxes without overlapping them.
    for (int j = 0; j < grid_.linesZ(); ++j)
      for (int i = 0; i + 1 < grid_.linesX(); ++i)
        Add("Street.Z" + std::to_string(j) + "." + std::to_string(i), "Streets", BoxKind::Asphalt,
            grid_.LineX(i) + grid_.HalfRoadX(i), grid_.LineX(i + 1) - grid_.HalfRoadX(i + 1), kGroundBottom, kAsphaltTop,
            grid_.LineZ(j) - grid_.HalfRoadZ(j), grid_.LineZ(j) + grid_.HalfRoadZ(j), p.asphalt);
    // The same for streets along z, with the roles of the axes exchanged.
    for (int i = 0; i < grid_.linesX(); ++i)
      for (int j = 0; j + 1 < grid_.linesZ(); ++j)
        Add("Street.X" + std::to_string(i) + "." + std::to_string(j), "Streets", BoxKind::Asphalt,
            grid_.LineX(i) - grid_.HalfRoadX(i), grid_.LineX(i) + grid_.HalfRoadX(i), kGroundBottom, kAsphaltTop,
            grid_.LineZ(j) + grid_.HalfRoadZ(j), grid_.LineZ(j + 1) - grid_.HalfRoadZ(j + 1), p.asphalt);
    for (int j = 0; j < grid_.linesZ(); ++j)
      for (int i = 0; i < grid_.linesX(); ++i) {
        const double x = grid_.LineX(i), z = grid_.LineZ(j), hx = grid_.HalfRoadX(i), hz = grid_.HalfRoadZ(j);
        Add("Street.Junction." + Id(i, j), "Streets", BoxKind::Asphalt, x - hx, x + hx, kGroundBottom, kAsphaltTop, z - hz,
            z + hz, p.asphalt);
        // A crossing strip across every arm, just outside the junction box.
        const double a = kCrossingGap, b = kCrossingGap + kCrossingLength, cy0 = -0.2;
        // An arm exists only where the grid goes on in that direction, so junctions on the rim get
        // fewer strips: a corner junction has two.
        if (i + 1 < grid_.linesX())
          Add("Crossing." + Id(i, j) + ".east", "Streets", BoxKind::Crossing, x + hx + a, x + hx + b, cy0, kCrossingTop,
              z - hz, z + hz, p.crossing);
        if (i > 0)
          Add("Crossing." + Id(i, j) + ".west", "Streets", BoxKind::Crossing, x - hx - b, x - hx - a, cy0, kCrossingTop,
              z - hz, z + hz, p.crossing);
        if (j + 1 < grid_.linesZ())
          Add("Crossing." + Id(i, j) + ".north", "Streets", BoxKind::Crossing, x - hx, x + hx, cy0, kCrossingTop,
              z + hz + a, z + hz + b, p.crossing);
        if (j > 0)
          Add("Crossing." + Id(i, j) + ".south", "Streets", BoxKind::Crossing, x - hx, x + hx, cy0, kCrossingTop,
              z - hz - b, z - hz - a, p.crossing);
      }
  }

  // ---- blocks ----

  void PlanBlocks() {
    for (int j = 0; j < d_.blocksZ; ++j)
      for (int i = 0; i < d_.blocksX; ++i) {
        BlockPlan b;
        b.i = i;
        b.j = j;
        b.district = &d_.DistrictOf(i, j);
        b.ground = grid_.BlockGround(i, j);
        b.interior = grid_.BlockInterior(i, j);
        if (b.district->buildings) PlanLots(b);
        // Blocks are stored row by row, so block (i, j) sits at j * blocksX + i. MissionZones
        // computes its index from this order.
        blocks_.push_back(std::move(b));
      }
  }

  void PlanLots(BlockPlan& b) {
    // Each block draws from a stream of its own, so a different number of draws in one block does
    // not shift the lots of the next.
    CityRandom rng = CityRandom::Stream(d_.seed, "lots", b.i, b.j);
    const District& dist = *b.district;
    const Rect& in = b.interior;
    // Lots narrower than 12 m make no building; use fewer lots instead.
    auto fit = [&](int n, double length) {
      while (n > 1 && (length - (n - 1) * dist.alley) / n < 12) --n;
      // Never falls below 1, so a short side still gets one lot. With length 50, alley 4 and n = 4
      // the mean width is 9.5, too narrow; n = 3 gives 14 and stays.
      return n;
    };
    auto split = [&](int n, double lo, double length) {
      // n lots of random widths (0.7 .. 1.3 of the mean) with alleys between.
      std::vector<double> weights;
      double total = 0;
      for (int k = 0; k < n; ++k) total += weights.emplace_back(rng.Uniform(0.7, 1.3));
      // The alleys are taken off first and the rest is shared by weight, so the last lot ends
      // exactly at the far side. Length 50 with two alleys of 4 leaves 42; weights 0.8, 1.0 and
      // 1.2 give 11.2, 14 and 16.8. A single lot can therefore come out below the 12 m that fit
      // asks of the mean.
      const double usable = length - (n - 1) * dist.alley;
      std::vector<std::pair<double, double>> spans;
      double at = lo;
      for (int k = 0; k < n; ++k) {
        const double w = usable * weights[static_cast<size_t>(k)] / total;
        spans.emplace_back(at, at + w);
        at += w + dist.alley;
      }
      return spans;
    };
    const int rows = fit(rng.Range(dist.lotsMin, dist.lotsMax), in.d());
    // Every row has its own lot count and widths, so the alleys between the lots of one row do
    // not line up with the next row's: the inner rows' alleys are hidden from the streets.
    for (const auto& [z0, z1] : split(rows, in.minZ, in.d())) {
      const int cols = fit(rng.Range(dist.lotsMin, dist.lotsMax), in.w());
      for (const auto& [x0, x1] : split(cols, in.minX, in.w())) {
        Lot lot;
        lot.rect = Rect{x0, x1, z0, z1};
        // The draw is made for each lot. Lots left as Building here are the pool from which
        // ChooseParkingLots picks.
        lot.use = rng.Chance(dist.emptyLotChance) ? LotUse::Empty : LotUse::Building;
        b.lots.push_back(lot);
      }
    }
  }

  void ChooseParkingLots() {
    // Parking lots go to blocks of low districts (not the towers), lots big enough for two rows.
    std::vector<Lot*> candidates;
    // The candidates are pointers into the lots vectors, so neither blocks_ nor a block's lots may
    // grow while they are in use.
    for (BlockPlan& b : blocks_) {
      if (b.district->heightMax > 40) continue;
      // A short side of 17 m puts the bay centres of the two rows at least 11.5 m apart. A long
      // side of 18 m gives five bays a row, ten in all.
      for (Lot& l : b.lots)
        if (l.use == LotUse::Building && std::min(l.rect.w(), l.rect.d()) >= 17 && std::max(l.rect.w(), l.rect.d()) >= 18)
          candidates.push_back(&l);
    }
    CityRandom rng = CityRandom::Stream(d_.seed, "parking");
    // Picks without repetition. When the candidates run out the city simply gets fewer parking
    // lots than asked for, without an error.
    for (int n = 0; n < d_.placements.parkingLots && !candidates.empty(); ++n) {
      const size_t k = rng.Index(candidates.size());
      candidates[k]->use = LotUse::Parking;
      candidates.erase(candidates.begin() + static_cast<long>(k));
    }
  }

  void Block(BlockPlan& b) {
    const std::string id = Id(b.i, b.j);
    const Rect& g = b.ground;
    const Rect& in = b.interior;
    const Rgb pave = d_.palette.pavement;
    const std::string& dn = b.district->name;
    // Pavement ring: the south and north strips run the whole width, west and east fill between.
    Add("Block." + id + ".Pavement.south", "Ground", BoxKind::Pavement, g.minX, g.maxX, kGroundBottom, kPavementTop, g.minZ,
        in.minZ, pave, dn);
    Add("Block." + id + ".Pavement.north", "Ground", BoxKind::Pavement, g.minX, g.maxX, kGroundBottom, kPavementTop, in.maxZ,
        g.maxZ, pave, dn);
    Add("Block." + id + ".Pavement.west", "Ground", BoxKind::Pavement, g.minX, in.minX, kGroundBottom, kPavementTop, in.minZ,
        in.maxZ, pave, dn);
    Add("Block." + id + ".Pavement.east", "Ground", BoxKind::Pavement, in.maxX, g.maxX, kGroundBottom, kPavementTop, in.minZ,
        in.maxZ, pave, dn);
    AddRect("Block." + id + ".Ground", "Ground", GroundKind(b.district->ground), in, kGroundBottom, kPavementTop,
            GroundColor(b.district->ground), dn);
    Lamps(b);
    // Buildings has to come before Park, which keeps its trees clear of the footprints collected
    // here.
    if (b.district->buildings) Buildings(b);
    if (b.district->paths || b.district->trees > 0) Park(b);
    if (b.district->helipad) {
      // Half the side of the pad: a quarter of the shorter interior side, at most 10. An interior
      // of 60 by 30 gives 7.5, so a pad 15 m wide.
      const double h = std::min(10.0, std::min(in.w(), in.d()) / 4);
      Add("Helipad", "Ground", BoxKind::Helipad, in.cx() - h, in.cx() + h, -0.2, kHelipadTop, in.cz() - h, in.cz() + h,
          d_.palette.helipad, dn);
      // Remembered for the helicopter marker in PlaceMarkers. There is one position, so the last
      // block with a helipad decides it.
      helipad_ = Vec3{in.cx(), kHelipadTop, in.cz()};
      hasHelipad_ = true;
    }
  }

  void Lamps(const BlockPlan& b) {
    const Rect& g = b.ground;
    const double inset = 0.7, half = 0.125, top = kPavementTop + d_.lampHeight;
    // Shared by the four kerbs, so lamp names stay unique within the block.
    int n = 0;
    auto along = [&](double x0, double z0, double x1, double z1) {
      // The kerbs run parallel to an axis, so one of the two terms is zero and the sum is the true
      // length.
      const double len = std::abs(x1 - x0) + std::abs(z1 - z0);
      const double usable = len - 12;  // keep the corners free for crossings and traffic lights
      if (usable <= 0) return;
      // Rounding down keeps the gap between lamps at or above lampSpacing. A kerb of 72 m with
      // spacing 25 has 60 m usable, which gives 3 lamps at 6, 36 and 66 m.
      const int count = std::max(1, static_cast<int>(usable / d_.lampSpacing) + 1);
      for (int k = 0; k < count; ++k) {
        // A single lamp stands in the middle; the general formula would divide by zero for it.
        const double s = count == 1 ? len / 2 : 6 + usable * k / (count - 1);
        const double t = s / len;
        const double x = x0 + (x1 - x0) * t, z = z0 + (z1 - z0) * t;
        Add("Lamp." + Id(b.i, b.j) + "." + std::to_string(++n), "Furniture", BoxKind::LampPost, x - half, x + half,
            kPavementTop, top, z - half, z + half, d_.palette.lamp);
      }
    };
    along(g.minX, g.minZ + inset, g.maxX, g.minZ + inset);  // south kerb
    along(g.minX, g.maxZ - inset, g.maxX, g.maxZ - inset);  // north kerb
    along(g.minX + inset, g.minZ, g.minX + inset, g.maxZ);  // west kerb
    along(g.maxX - inset, g.minZ, g.maxX - inset, g.maxZ);  // east kerb
  }

  void Buildings(BlockPlan& b) {
    CityRandom rng = CityRandom::Stream(d_.seed, "buildings", b.i, b.j);
    const District& dist = *b.district;
    const std::string id = Id(b.i, b.j);
    int n = 0;
    for (const Lot& lot : b.lots) {
      // Counted before empty lots are skipped, so the number in a name is the lot's place in the
      // block and the numbering can have gaps.
      ++n;
      const std::string name = "Building." + id + "." + std::to_string(n);
      if (lot.use == LotUse::Empty) continue;
      if (lot.use == LotUse::Parking) {
        ParkingLot(b, lot.rect, name);
        continue;
      }
      Rect f = lot.rect;
      // Each side moves in by its own random amount, up to 1.5 m, so neighbouring fronts do not
      // line up. The footprint loses at most 3 m in either direction.
      f.minX += rng.Uniform(0, 1.5);
      f.maxX -= rng.Uniform(0, 1.5);
      f.minZ += rng.Uniform(0, 1.5);
      f.maxZ -= rng.Uniform(0, 1.5);
      // Rounds to half metres: 23.37 doubles to 46.74, rounds to 47 and gives 23.5.
      const double height = std::round(rng.Uniform(dist.heightMin, dist.heightMax) * 2) / 2;
      const Rgb color = dist.colors[rng.Index(dist.colors.size())];
      // The chance is drawn before the size is tested, so the draw is used up on small footprints
      // too.
      const bool tower = rng.Chance(dist.towerChance) && std::min(f.w(), f.d()) > 20;
      // Buildings start at 0 so that they sink into the ground slab: no gap at the kerb.
      if (tower) {
        const double podium = std::round(rng.Uniform(8, 16));
        AddRect(name, "Buildings", BoxKind::Building, f, 0, podium, color, dist.name);
        Rect t = f;
        // Cutting 15 to 25 percent from both sides leaves the tower 50 to 70 percent of the
        // podium's width and depth.
        const double ix = f.w() * rng.Uniform(0.15, 0.25), iz = f.d() * rng.Uniform(0.15, 0.25);
        t.minX += ix;
        t.maxX -= ix;
        t.minZ += iz;
        t.maxZ -= iz;
        // Keeps the upper part at least 12 m tall even when the drawn height is low: height 20 on
        // a podium of 14 gives a top of 26. The result can therefore exceed the district's maximum
        // height.
        const double top = std::max(height, podium + 12);
        AddRect(name + ".Tower", "Buildings", BoxKind::Building, t, podium, top, color, dist.name);
        // The wider podium is stored, since it is what blocks the ground and the view from the
        // street.
        b.footprints.push_back(f);
        // The strict comparison lets the first of several equally tall buildings keep the title.
        if (top > b.tallest) {
          b.tallest = top;
          b.tallestFootprint = t;
        }
      } else {
        AddRect(name, "Buildings", BoxKind::Building, f, 0, height, color, dist.name);
        b.footprints.push_back(f);
        if (height > b.tallest) {
          b.tallest = height;
          b.tallestFootprint = f;
        }
      }
    }
  }

  void ParkingLot(BlockPlan& b, const Rect& r, const std::string& name) {
    // No footprint is recorded for a parking lot, because it hides nothing. HiddenSpawns excludes
    // it through the lot's use instead.
    AddRect(name + ".Parking", "Ground", BoxKind::ParkingLot, r, -0.2, kParkingTop, d_.palette.parking, b.district->name);
    // Perpendicular bays 3 m wide in two rows facing a middle aisle.
    const bool longX = r.w() >= r.d();
    // lo and hi run along the longer side, s0 and s1 across the shorter one, so the bay arithmetic
    // below is the same for both orientations.
    const double lo = longX ? r.minX : r.minZ, hi = longX ? r.maxX : r.maxZ;
    const double s0 = longX ? r.minZ : r.minX, s1 = longX ? r.maxZ : r.maxX;
    // Leaves a margin of 1 m at each end: a side of 21 m has 19 m to share and holds 6 bays.
    const int bays = static_cast<int>((hi - lo - 2) / 3);
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < bays; ++k) {
        // The last term centres the row by halving the unused length. For 21 m and 6 bays, 1 m is
        // left over, so the first bay centre lies at lo + 3 and the last at lo + 18.
        const double along = lo + 1 + 1.5 + 3 * k + ((hi - lo - 2) - 3 * bays) / 2;
        const double across = row == 0 ? s0 + 2.75 : s1 - 2.75;
        Slot s;
        s.position = Round(longX ? Vec3{along, kParkingTop, across} : Vec3{across, kParkingTop, along});
        // Nose towards the aisle: row 0 faces increasing `across`.
        s.yaw = longX ? (row == 0 ? 0 : 180) : (row == 0 ? 90 : 270);
        // Only collected here. PlaceMarkers shuffles the bays of all lots together before it hands
        // any out.
        parkingSlots_.push_back(s);
      }
  }

  void Park(BlockPlan& b) {
    CityRandom rng = CityRandom::Stream(d_.seed, "park", b.i, b.j);
    const Rect& in = b.interior;
    const std::string id = Id(b.i, b.j);
    const double pw = 2;  // half width of a footpath
    if (b.district->paths) {
      Add("Block." + id + ".Path.east-west", "Ground", BoxKind::Pavement, in.minX, in.maxX, -0.2, kPathTop, in.cz() - pw,
          in.cz() + pw, d_.palette.pavement, b.district->name);
      Add("Block." + id + ".Path.north-south", "Ground", BoxKind::Pavement, in.cx() - pw, in.cx() + pw, -0.2, kPathTop,
          in.minZ, in.maxZ, d_.palette.pavement, b.district->name);
    }
    std::vector<Vec3> trees;
    for (int n = 0; n < b.district->trees; ++n) {
      // A tree that finds no place in 40 tries is dropped, so a crowded block can end up with
      // fewer trees than the district asks for.
      for (int attempt = 0; attempt < 40; ++attempt) {
        const Vec3 p{rng.Uniform(in.minX + 3, in.maxX - 3), kPavementTop, rng.Uniform(in.minZ + 3, in.maxZ - 3)};
        // Keeps trunks at least 4.5 m from the centre line of either footpath, which is 2.5 m from
        // its edge.
        if (b.district->paths && (std::abs(p.x - in.cx()) < pw + 2.5 || std::abs(p.z - in.cz()) < pw + 2.5)) continue;
        bool clear = true;
        for (const Vec3& t : trees) clear = clear && Distance2(t, p) >= 7 * 7;
        for (const Rect& f : b.footprints) clear = clear && !f.Contains(p.x, p.z, -3);
        if (!clear) continue;
        trees.push_back(p);
        // Numbered by the trees actually placed, so dropped ones leave no gaps in the names.
        Tree("Tree." + id + "." + std::to_string(trees.size()), p, rng.Uniform(0.8, 1.3));
        break;
      }
    }
    // Offered to PlaceMarkers as a place for every fourth cash pickup.
    parkSpots_.push_back(Vec3{in.cx(), kPathTop, in.cz()});
  }

  void Tree(const std::string& name, Vec3 p, double scale) {
    const double trunk = 3 * scale, half = 0.25;
    Add(name + ".Trunk", "Furniture", BoxKind::TreeTrunk, p.x - half, p.x + half, p.y, p.y + trunk, p.z - half, p.z + half,
        d_.palette.trunk);
    // The canopy starts half a metre below the top of the trunk so that the two overlap. At scale
    // 1 the trunk is 3 m high and the canopy, 3.6 m wide, reaches from 2.5 to 5.5 m above the
    // ground.
    const double c = 1.8 * scale;
    Add(name + ".Canopy", "Furniture", BoxKind::TreeCanopy, p.x - c, p.x + c, p.y + trunk - 0.5, p.y + trunk + 2.5 * scale,
        p.z - c, p.z + c, d_.palette.canopy);
  }

  // ---- the city's edges: outer pavements, quay, outskirts, water ----

  void Edges() {
    const Rect ext = grid_.CityExtent();
    const int lx = grid_.linesX() - 1, lz = grid_.linesZ() - 1;
    // The outer edges of the outermost roads. The strips below fill the ring between these and the
    // city's extent.
    const double roadW = grid_.LineX(0) - grid_.HalfRoadX(0), roadE = grid_.LineX(lx) + grid_.HalfRoadX(lx);
    const double roadS = grid_.LineZ(0) - grid_.HalfRoadZ(0), roadN = grid_.LineZ(lz) + grid_.HalfRoadZ(lz);
    const WaterEdge& w = d_.water;
    auto strip = [&](const std::string& edge, double minX, double maxX, double minZ, double maxZ) {
      const bool quay = w.edge == edge;
      // The quay is a wall down to the seabed, so the water lies against it.
      AddRect(quay ? "Edge.Quay" : "Edge." + edge, "Ground", BoxKind::Pavement, Rect{minX, maxX, minZ, maxZ},
              quay ? -w.depth : kGroundBottom, kPavementTop, quay ? d_.palette.quay : d_.palette.pavement);
    };
    // South and north take the corners, and west and east fit between them, so no ground is laid
    // twice.
    strip("south", ext.minX, ext.maxX, ext.minZ, roadS);
    strip("north", ext.minX, ext.maxX, roadN, ext.maxZ);
    strip("west", ext.minX, roadW, roadS, roadN);
    strip("east", roadE, ext.maxX, roadS, roadN);

    const double o = d_.outskirts;
    // The side facing the water gets no outskirts, so the water starts right at the quay, while
    // the other three sides are widened. The water itself then spans the widened length.
    auto land = [&](const std::string& edge) { return w.edge == edge ? 0.0 : o; };
    const Rect all{ext.minX - land("west"), ext.maxX + land("east"), ext.minZ - land("south"), ext.maxZ + land("north")};
    if (o > 0) {
      auto slab = [&](const std::string& edge, const Rect& r) {
        if (w.edge != edge) AddRect("Outskirts." + edge, "Ground", BoxKind::Grass, r, kGroundBottom, kPavementTop, d_.palette.grass);
      };
      // The same pattern as the pavement strips: south and north cover the corners. The slab on
      // the water side is skipped inside the lambda.
      slab("south", Rect{all.minX, all.maxX, all.minZ, ext.minZ});
      slab("north", Rect{all.minX, all.maxX, ext.maxZ, all.maxZ});
      slab("west", Rect{all.minX, ext.minX, ext.minZ, ext.maxZ});
      slab("east", Rect{ext.maxX, all.maxX, ext.minZ, ext.maxZ});
    }
    Rect water;
    // The last branch takes whatever is not south, north or west as east, so the edge has to be
    // one of the four names.
    if (w.edge == "south") water = Rect{all.minX, all.maxX, ext.minZ - w.width, ext.minZ};
    else if (w.edge == "north") water = Rect{all.minX, all.maxX, ext.maxZ, ext.maxZ + w.width};
    else if (w.edge == "west") water = Rect{ext.minX - w.width, ext.minX, all.minZ, all.maxZ};
    else water = Rect{ext.maxX, ext.maxX + w.width, all.minZ, all.maxZ};
    AddRect("Water.Volume", "Water", BoxKind::Water, water, -w.depth, w.surface, d_.palette.water);
    AddRect("Water.Seabed", "Water", BoxKind::Seabed, water, -w.depth - 1, -w.depth, d_.palette.seabed);

    // Trees along the quay promenade.
    const bool alongX = w.edge == "south" || w.edge == "north";
    // Halfway between the road and the water on the quay's side.
    const double mid = w.edge == "south" ? (ext.minZ + roadS) / 2
                       : w.edge == "north" ? (ext.maxZ + roadN) / 2
                       : w.edge == "west"  ? (ext.minX + roadW) / 2
                                           : (ext.maxX + roadE) / 2;
    const double lo = alongX ? ext.minX : ext.minZ, hi = alongX ? ext.maxX : ext.maxZ;
    CityRandom rng = CityRandom::Stream(d_.seed, "promenade");
    int n = 0;
    // Starting half a spacing in leaves equal ends when the spacing divides the length: 100 m at
    // 20 gives trees at 10, 30, 50, 70 and 90. The spacing must be positive for the loop to end.
    for (double s = lo + d_.promenadeTreeSpacing / 2; s < hi; s += d_.promenadeTreeSpacing) {
      const Vec3 p = alongX ? Vec3{s, kPavementTop, mid} : Vec3{mid, kPavementTop, s};
      Tree("Tree.Promenade." + std::to_string(++n), p, rng.Uniform(0.9, 1.2));
    }
  }

  // ---- the boundary: invisible walls and a lid just outside everything built ----

  void Bounds() {
    double minX = 1e18, maxX = -1e18, minZ = 1e18, maxZ = -1e18, bottom = 0, top = 0;
    // Measures the boxes added so far, water and trees included. A box added after this loop would
    // not be enclosed.
    for (const Box& b : model_.boxes) {
      minX = std::min(minX, b.minX());
      maxX = std::max(maxX, b.maxX());
      minZ = std::min(minZ, b.minZ());
      maxZ = std::max(maxZ, b.maxZ());
      bottom = std::min(bottom, b.bottom());
      top = std::max(top, b.top());
    }
    const Boundary& bd = d_.boundary;
    // Equality is refused as well, because the underside of the lid lies exactly at this height.
    if (bd.height <= top)
      throw CityDescriptionError(d_.file + ": boundary.height " + std::to_string(bd.height) +
                                 " m must be above the tallest building (" + std::to_string(top) + " m)");
    // The walls reach bd.depth below the lowest box, which leaves a gap between the built ground
    // and the floor.
    const double t = bd.thickness, low = bottom - bd.depth, high = bd.height;
    // The walls' inner faces lie on the outer edges of the ground and the water; the north and
    // south walls run over the corners. The floor under everything catches what falls through
    // the ground (a body pushed into a ground slab finds no floor under it otherwise).
    Add("Boundary.West", "Boundary", BoxKind::Boundary, minX - t, minX, low, high, minZ, maxZ, Rgb{});
    Add("Boundary.East", "Boundary", BoxKind::Boundary, maxX, maxX + t, low, high, minZ, maxZ, Rgb{});
    Add("Boundary.South", "Boundary", BoxKind::Boundary, minX - t, maxX + t, low, high, minZ - t, minZ, Rgb{});
    Add("Boundary.North", "Boundary", BoxKind::Boundary, minX - t, maxX + t, low, high, maxZ, maxZ + t, Rgb{});
    Add("Boundary.Lid", "Boundary", BoxKind::Boundary, minX - t, maxX + t, high, high + t, minZ - t, maxZ + t, Rgb{});
    Add("Boundary.Floor", "Boundary", BoxKind::Boundary, minX - t, maxX + t, low - t, low, minZ - t, maxZ + t, Rgb{});
    // Solid land from the ground's edge on, under the walls and beyond them: a body pressed into
    // a wall (a punch's lunge, a push) still has ground under it and its ground check finds it,
    // where it would otherwise drop beside the slab's edge and end up inside the slab; beyond the
    // walls it is drawn, for a camera that swings past a wall the hero stands against.
    const double a = t + bd.apron, x0 = minX - a, x1 = maxX + a;
    const Rgb& g = d_.palette.grass;
    // West and east cover the corners, and south and north fit between them. The ring begins at
    // the inner faces of the walls, so it lies under them too.
    Add("Boundary.Apron.West", "Boundary", BoxKind::Apron, x0, minX, kGroundBottom, kPavementTop, minZ - a, maxZ + a, g);
    Add("Boundary.Apron.East", "Boundary", BoxKind::Apron, maxX, x1, kGroundBottom, kPavementTop, minZ - a, maxZ + a, g);
    Add("Boundary.Apron.South", "Boundary", BoxKind::Apron, minX, maxX, kGroundBottom, kPavementTop, minZ - a, minZ, g);
    Add("Boundary.Apron.North", "Boundary", BoxKind::Apron, minX, maxX, kGroundBottom, kPavementTop, maxZ, maxZ + a, g);
  }

  void TrafficLightPoles() {
    for (const GraphJunction& jn : model_.graph.junctions)
      for (const TrafficLightSpot& s : jn.lights)
        Add("TrafficLightPole." + Id(jn.i, jn.j) + "." + std::to_string(s.way), "Furniture", BoxKind::TrafficLightPole,
            s.position.x - 0.15, s.position.x + 0.15, kPavementTop, kPavementTop + 4.5, s.position.z - 0.15,
            s.position.z + 0.15, d_.palette.trafficLight);
  }

  // ---- placements ----

  void Mark(const std::string& kind, const std::string& name, Vec3 p, double yaw = 0, const std::string& item = "",
            Vec3 size = Vec3{}) {
    // Position, yaw and size are rounded here, as Add does for boxes, so callers pass raw values.
    Marker m;
    m.name = name;
    m.kind = kind;
    m.item = item;
    m.position = Round(p);
    m.yaw = Round(yaw);
    m.size = Round(size);
    model_.markers.push_back(std::move(m));
  }

  // Searches in storage order, so the match with the lowest j wins, then the lowest i. The result
  // is null when the layout has no such district.
  const BlockPlan* FirstBlockOf(const std::string& district) const {
    for (const BlockPlan& b : blocks_)
      if (b.district->name == district) return &b;
    return nullptr;
  }

  /// A point on the block's pavement ring: side 0..3 (south, north, west, east), `t` 0..1 along
  /// it, `depth` 0..1 across it from the kerb.
  Vec3 PavementPoint(const BlockPlan& b, int side, double t, double depth) const {
    // Side 0 with t = 0.5 and depth = 0.6 is the middle of the south pavement, 60 percent of the
    // way from the kerb to the interior. On the west and east sides t runs from south to north.
    const Rect& g = b.ground;
    const Rect& in = b.interior;
    switch (side) {
      case 0: return Vec3{g.minX + (g.w()) * t, kPavementTop, g.minZ + (in.minZ - g.minZ) * depth};
      case 1: return Vec3{g.minX + (g.w()) * t, kPavementTop, g.maxZ - (g.maxZ - in.maxZ) * depth};
      case 2: return Vec3{g.minX + (in.minX - g.minX) * depth, kPavementTop, g.minZ + g.d() * t};
      default: return Vec3{g.maxX - (g.maxX - in.maxX) * depth, kPavementTop, g.minZ + g.d() * t};
    }
  }

  bool FarFromSpots(const Vec3& p, double minDistance) const {
    for (const Vec3& q : spots_)
      if (Distance2(p, q) < minDistance * minDistance) return false;
    return true;
  }

  // The hero comes first because the nearby vehicles and the first pistol are placed relative to
  // that point, and the later pickups keep their distance from it.
  void PlaceMarkers() {
    const citygen::Placements& pl = d_.placements;
    const BlockPlan* start = FirstBlockOf(pl.heroStart);
    if (!start) throw CityDescriptionError(d_.file + ": field 'placements.heroStart': no block of district '" + pl.heroStart + "' in the layout");

    // Hero: on open ground of the start block, facing north (into the square); a block with
    // buildings puts the hero on its south pavement instead.
    Vec3 hero = start->district->buildings ? PavementPoint(*start, 0, 0.5, 0.6)
                                           : Vec3{start->interior.cx(), kPavementTop, start->interior.minZ + 8};
    Mark("HeroStart", "Spawn/HeroStart", hero, 0);
    spots_.push_back(hero);

    // Vehicles by the hero: two cars and two bikes in the open start block (or its kerb).
    std::vector<Slot> nearHero;
    // The cars stand 10 and 14 m to the west of the hero, and the bikes further down 8 and 9.5 m
    // to the east, which leaves the way north open.
    for (int k = 0; k < 2; ++k) {
      Slot car;
      car.position = Vec3{hero.x - 10 - 4 * k, hero.y, hero.z + 2};
      car.yaw = 0;
      nearHero.push_back(car);
    }
    int cars = 0, bikes = 0;
    for (const Slot& s : nearHero) {
      // The requested total also limits the vehicles by the hero: a count of 1 places one car here
      // and none in the parking lots.
      if (cars >= pl.parkedCars) break;
      Mark("ParkedCar", "Placement/ParkedCar/" + std::to_string(++cars), s.position, s.yaw);
    }
    for (int k = 0; k < 2 && bikes < pl.bikes; ++k)
      Mark("ParkedBike", "Placement/ParkedBike/" + std::to_string(++bikes),
           Vec3{hero.x + 8 + 1.5 * k, hero.y, hero.z + 2}, 0);

    // The rest in the parking lots, bays shuffled so cars and bikes spread over all lots.
    CityRandom rng = CityRandom::Stream(d_.seed, "vehicles");
    std::vector<Slot> bays = parkingSlots_;
    // Shuffles by swapping the last unsettled bay with a random one at or before it, then
    // shortening the range by one.
    for (size_t k = bays.size(); k > 1; --k) std::swap(bays[k - 1], bays[rng.Index(k)]);
    // Shared by both loops, so a car and a bike never get the same bay. Once the bays run out, the
    // remaining vehicles are left out without an error.
    size_t next = 0;
    while (cars < pl.parkedCars && next < bays.size()) {
      Mark("ParkedCar", "Placement/ParkedCar/" + std::to_string(++cars), bays[next].position, bays[next].yaw);
      ++next;
    }
    while (bikes < pl.bikes && next < bays.size()) {
      Mark("ParkedBike", "Placement/ParkedBike/" + std::to_string(++bikes), bays[next].position, bays[next].yaw);
      ++next;
    }
    if (hasHelipad_) Mark("Helicopter", "Placement/Helicopter/1", helipad_, 0);

    // Pickups: the first pistol lies by the hero; everything else on pavements around the city,
    // clear of each other and of the lamp line along the kerb.
    CityRandom prng = CityRandom::Stream(d_.seed, "pickups");
    auto pavementSpot = [&]() {
      Vec3 p;
      // After 60 failed tries the last point is used even though it is too close, so the requested
      // number of pickups is still reached. The ranges keep points away from the block corners and
      // from the kerb side of the pavement.
      for (int attempt = 0; attempt < 60; ++attempt) {
        const BlockPlan& b = blocks_[prng.Index(blocks_.size())];
        p = PavementPoint(b, prng.Range(0, 3), prng.Uniform(0.12, 0.88), prng.Uniform(0.45, 0.75));
        if (FarFromSpots(p, 6)) break;
      }
      spots_.push_back(p);
      return p;
    };
    for (const auto& [kind, count] : pl.weapons)
      for (int n = 1; n <= count; ++n) {
        Vec3 p = kind == "Pistol" && n == 1 ? Vec3{hero.x + 3, hero.y, hero.z + 4} : pavementSpot();
        // pavementSpot records its own points, so only the fixed pistol has to be added to spots_
        // by hand.
        if (kind == "Pistol" && n == 1) spots_.push_back(p);
        Mark("Weapon", "Placement/Weapon/" + kind + "/" + std::to_string(n), p, 0, kind);
      }
    // Park spots are taken in turn: with two parks, pickup 4 uses index 1 and pickup 8 uses index
    // 0.
    for (int n = 1; n <= pl.cash; ++n) {
      // Every fourth cash spot is in a park, if there is one.
      Vec3 p = (n % 4 == 0 && !parkSpots_.empty()) ? parkSpots_[static_cast<size_t>(n / 4) % parkSpots_.size()] : pavementSpot();
      if (n % 4 == 0 && !parkSpots_.empty()) {
        // Spreads the pickups along the east-west footpath. The half metre in z keeps them on the
        // path, which reaches 2 m to either side of its centre.
        p.x += prng.Uniform(-12, 12);
        p.z += 0.5;
      }
      Mark("Cash", "Placement/Cash/" + std::to_string(n), p, 0);
    }

    HiddenSpawns();
    MissionZones();
  }

  bool HiddenFromStreets(const BlockPlan& b, const std::vector<const Rect*>& occluders, double x, double z) const {
    // Seen from any point of the four surrounding street centre lines, some building of the
    // block must be in the way.
    const double x0 = grid_.LineX(b.i), x1 = grid_.LineX(b.i + 1), z0 = grid_.LineZ(b.j), z1 = grid_.LineZ(b.j + 1);
    // The viewpoints run on past both ends of the block, so slanting views from further along the
    // street count as well.
    const double ext = d_.pitch / 2;
    auto blocked = [&](double sx, double sz) {
      for (const Rect* f : occluders)
        if (SegmentHitsRect(sx, sz, x, z, *f)) return true;
      return false;
    };
    // Viewpoints are sampled every 4 m, and a single open line of sight is enough to reject the
    // point.
    for (double s = x0 - ext; s <= x1 + ext; s += 4) {
      if (!blocked(s, z0) || !blocked(s, z1)) return false;
    }
    for (double s = z0 - ext; s <= z1 + ext; s += 4) {
      if (!blocked(x0, s) || !blocked(x1, s)) return false;
    }
    return true;
  }

  void HiddenSpawns() {
    std::vector<Vec3> candidates;
    for (const BlockPlan& b : blocks_) {
      // A block without buildings is skipped even if its neighbours might hide part of it.
      if (b.footprints.empty()) continue;
      const Rect& in = b.interior;
      // Buildings of the neighbouring blocks stand in the way of long sightlines too.
      std::vector<const Rect*> occluders;
      // Includes the block itself, since its own index differs by 0. The pointers stay valid
      // because no footprints are added after Block has run.
      for (const BlockPlan& n : blocks_)
        if (std::abs(n.i - b.i) <= 1 && std::abs(n.j - b.j) <= 1)
          for (const Rect& f : n.footprints) occluders.push_back(&f);
      // Tests a 3 m grid that starts 8 m inside the block. An interior less than 16 m across
      // yields no candidates.
      for (double z = in.minZ + 8; z <= in.maxZ - 8; z += 3)
        for (double x = in.minX + 8; x <= in.maxX - 8; x += 3) {
          bool inside = false;
          for (const Rect& f : b.footprints) inside = inside || f.Contains(x, z, -1.0);
          // Parking lots are ruled out because PlaceMarkers puts vehicles there.
          for (const Lot& l : b.lots) inside = inside || (l.use == LotUse::Parking && l.rect.Contains(x, z, -1.0));
          if (!inside && HiddenFromStreets(b, occluders, x, z)) candidates.push_back(Vec3{x, kPavementTop, z});
        }
    }
    hiddenCandidates_ = candidates.size();
    CityRandom rng = CityRandom::Stream(d_.seed, "hidden");
    // The candidates come out in grid order, so taking them unshuffled would crowd the spawns into
    // the first blocks.
    for (size_t k = candidates.size(); k > 1; --k) std::swap(candidates[k - 1], candidates[rng.Index(k)]);
    std::vector<Vec3> chosen;
    // Takes candidates greedily when they lie at least 25 m from those already chosen. There may
    // be fewer spawns than requested if the city has too few hidden places.
    for (const Vec3& c : candidates) {
      if (static_cast<int>(chosen.size()) >= d_.placements.hiddenSpawns) break;
      bool far = true;
      for (const Vec3& q : chosen) far = far && Distance2(c, q) >= 25 * 25;
      if (far) chosen.push_back(c);
    }
    int n = 0;
    for (const Vec3& c : chosen) Mark("HiddenSpawn", "Spawn/Hidden/" + std::to_string(++n), c, 0);
  }

  void MissionZones() {
    for (const MissionZone& z : d_.missionZones) {
      // Follows the order in which PlanBlocks stored the blocks: with blocksX = 5, block (2, 1) is
      // at 1 * 5 + 2 = 7. The zone's block has to lie inside the layout.
      const BlockPlan& b = blocks_[static_cast<size_t>(z.blockZ * d_.blocksX + z.blockX)];
      Vec3 p;
      if (z.roof) {
        if (b.tallest <= 0)
          throw CityDescriptionError(d_.file + ": mission zone '" + z.name + "' is on a roof, but block [" +
                                     std::to_string(z.blockX) + ", " + std::to_string(z.blockZ) + "] has no building");
        p = Vec3{b.tallestFootprint.cx(), b.tallest, b.tallestFootprint.cz()};
      } else {
        // The open interior point nearest the block's centre, else its south pavement.
        const Rect& in = b.interior;
        // Set first as the fallback, and replaced as soon as the grid search finds an open point.
        p = PavementPoint(b, 0, 0.5, 0.5);
        double best = 1e18;
        for (double zz = in.minZ + 2; zz <= in.maxZ - 2; zz += 2)
          for (double xx = in.minX + 2; xx <= in.maxX - 2; xx += 2) {
            bool inside = false;
            for (const Rect& f : b.footprints) inside = inside || f.Contains(xx, zz, -1.0);
            const double dd = (xx - in.cx()) * (xx - in.cx()) + (zz - in.cz()) * (zz - in.cz());
            // The strict comparison keeps the first of equally near points, which is the one
            // furthest south, then furthest west.
            if (!inside && dd < best) {
              best = dd;
              p = Vec3{xx, b.district->paths ? kPathTop : kPavementTop, zz};
            }
          }
      }
      Mark("MissionZone", "Zone/Mission/" + z.name, p, 0, z.name, z.size);
    }
  }

  const CityDescription& d_;
  CityGrid grid_;
  CityModel model_;
  std::vector<BlockPlan> blocks_;
  std::vector<Slot> parkingSlots_;
  std::vector<Vec3> parkSpots_;
  std::vector<Vec3> spots_;  // pickups and the hero: kept apart
  Vec3 helipad_;
  bool hasHelipad_ = false;
  size_t hiddenCandidates_ = 0;
};

}  // namespace

// Makes a new builder for each call, so nothing carries over from one city to the next.
CityModel BuildCity(const CityDescription& description) { return Builder(description).Build(); }

}  // namespace citygen
