#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "CityTestSupport.h"

namespace citygen::test {
namespace {

class GeneratedCity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    description = new CityDescription(RealDescription());
    entities = new std::vector<SceneEntity>(SceneEntities(GenerateCity(*description, EmitOptions{}).sceneText));
  }
  static void TearDownTestSuite() {
    delete entities;
    delete description;
  }
  static std::vector<const SceneEntity*> Where(bool (*pred)(const SceneEntity&)) {
    std::vector<const SceneEntity*> out;
    for (const SceneEntity& e : *entities)
      if (pred(e)) out.push_back(&e);
    return out;
  }
  static bool IsBuilding(const SceneEntity& e) { return e.group == "Buildings"; }
  static bool IsGround(const SceneEntity& e) {
    return e.box && (e.tag == "street" || e.tag == "pavement" || e.tag == "grass");
  }
  /// The ground box a point stands on: the highest ground top under it, not above it.
  static const SceneEntity* GroundUnder(double x, double y, double z) {
    const SceneEntity* best = nullptr;
    for (const SceneEntity& e : *entities)
      if (IsGround(e) && e.CoversXZ(x, z) && e.top() <= y + 0.01 && (!best || e.top() > best->top())) best = &e;
    return best;
  }
  /// By path for markers ("Spawn/HeroStart"), by name for boxes ("Water.Volume").
  static const SceneEntity* Find(const std::string& name) {
    for (const SceneEntity& e : *entities)
      if (e.path == name || (e.box && e.name == name)) return &e;
    return nullptr;
  }
  static CityDescription* description;
  static std::vector<SceneEntity>* entities;
};
CityDescription* GeneratedCity::description = nullptr;
std::vector<SceneEntity>* GeneratedCity::entities = nullptr;

TEST_F(GeneratedCity, NoBuildingOverlapsAStreetOrACrossing) {
  const auto buildings = Where(IsBuilding);
  const auto streets = Where([](const SceneEntity& e) { return e.box && e.tag == "street" && e.name.rfind("Building.", 0) != 0; });
  ASSERT_GT(buildings.size(), 100u);
  ASSERT_GT(streets.size(), 100u);
  for (const SceneEntity* b : buildings) {
    EXPECT_EQ(b->layer, engine::LayerMask::NameToLayer("Impact")) << b->name << " must be a crawlable wall";
    for (const SceneEntity* s : streets) EXPECT_FALSE(b->OverlapsXZ(*s, 0.01)) << b->name << " overlaps " << s->name;
  }
}

TEST_F(GeneratedCity, HasTheDistrictsTheGameNeeds) {
  // At least 8 x 8 blocks of about 100 m, towers up to about 120 m downtown, a lower ring.
  EXPECT_GE(description->blocksX, 8);
  EXPECT_GE(description->blocksZ, 8);
  double tallest = 0, tallestResidential = 0;
  for (const SceneEntity* b : Where(IsBuilding)) {
    tallest = std::max(tallest, b->top());
    EXPECT_LE(b->top(), 121) << b->name;
  }
  for (const SceneEntity& e : *entities)
    if (e.group == "Buildings" && e.name.find("/Tower") == std::string::npos) {
      // Residential blocks are in the ring: the first and last block rows and columns.
      const auto i = std::stoi(e.name.substr(9)), j = std::stoi(e.name.substr(e.name.find('_') + 1));
      if (description->DistrictOf(i, j).name == "residential") tallestResidential = std::max(tallestResidential, e.top());
    }
  EXPECT_GT(tallest, 90);
  EXPECT_LE(tallestResidential, 30);
  // The park is grass with trees, the water is tagged "Water" and lies beyond the south quay.
  EXPECT_GT(std::count_if(entities->begin(), entities->end(), [](const SceneEntity& e) { return e.tag == "grass"; }), 8);
  EXPECT_GT(std::count_if(entities->begin(), entities->end(), [](const SceneEntity& e) { return e.name.rfind("Tree.", 0) == 0; }), 50);
  const SceneEntity* water = Find("Water.Volume");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->tag, "Water");
  const SceneEntity* quay = Find("Edge.Quay");
  ASSERT_NE(quay, nullptr);
  EXPECT_LE(water->pz + water->sz / 2, quay->pz - quay->sz / 2 + 0.01);
  EXPECT_LT(water->top(), 0);
  // The helicopter stands on the helipad.
  const SceneEntity* heli = Find("Placement/Helicopter/1");
  const SceneEntity* pad = Find("Helipad");
  ASSERT_TRUE(heli && pad);
  EXPECT_TRUE(pad->CoversXZ(heli->px, heli->pz));
  EXPECT_NEAR(heli->py, pad->top(), 0.01);
}

// The invisible box around the city: four walls whose inner faces touch the outermost ground and
// water all round, overlapping at the corners, a lid above every building and a floor well under
// the seabed; nothing of the city lies outside it. Only bodies meet it (a layer of its own kind,
// not the crawlable "Impact").
TEST_F(GeneratedCity, TheBoundaryWallsLidAndFloorEncloseEveryStreetGroundBuildingAndTheWater) {
  const SceneEntity* w = Find("Boundary.West");
  const SceneEntity* e = Find("Boundary.East");
  const SceneEntity* so = Find("Boundary.South");
  const SceneEntity* n = Find("Boundary.North");
  const SceneEntity* lid = Find("Boundary.Lid");
  const SceneEntity* floor = Find("Boundary.Floor");
  for (const SceneEntity* b : {w, e, so, n, lid, floor}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layer, engine::LayerMask::NameToLayer("Ignore Raycast")) << b->name;
    EXPECT_GE(std::min({b->sx, b->sy, b->sz}), 5) << b->name << " is too thin to hold a fast body";
  }
  const double inW = w->px + w->sx / 2, inE = e->px - e->sx / 2, inS = so->pz + so->sz / 2, inN = n->pz - n->sz / 2;
  const double lidBottom = lid->py - lid->sy / 2;
  // Closed at the corners: the north and south walls reach over the outer faces of the others,
  // which run from wall to wall; all walls reach the lid.
  for (const SceneEntity* ns : {so, n}) {
    EXPECT_LE(ns->px - ns->sx / 2, w->px - w->sx / 2 + 0.01);
    EXPECT_GE(ns->px + ns->sx / 2, e->px + e->sx / 2 - 0.01);
  }
  for (const SceneEntity* we : {w, e}) {
    EXPECT_LE(we->pz - we->sz / 2, inS + 0.01);
    EXPECT_GE(we->pz + we->sz / 2, inN - 0.01);
  }
  const double floorTop = floor->top();
  for (const SceneEntity* b : {w, e, so, n}) {
    EXPECT_GE(b->top(), lidBottom - 0.01) << b->name;
    EXPECT_LE(b->py - b->sy / 2, floorTop + 0.01) << b->name << " leaves a gap above the floor";
  }
  for (const SceneEntity* c : {lid, floor}) {
    EXPECT_LE(c->px - c->sx / 2, w->px - w->sx / 2 + 0.01) << c->name;
    EXPECT_GE(c->px + c->sx / 2, e->px + e->sx / 2 - 0.01) << c->name;
    EXPECT_LE(c->pz - c->sz / 2, so->pz - so->sz / 2 + 0.01) << c->name;
    EXPECT_GE(c->pz + c->sz / 2, n->pz + n->sz / 2 - 0.01) << c->name;
  }

  size_t inside = 0, streets = 0;
  double lowest = 0;
  for (const SceneEntity& b : *entities) {
    if (!b.box || b.group == "Boundary") continue;
    ++inside;
    streets += b.tag == "street";
    EXPECT_GE(b.px - b.sx / 2, inW - 0.01) << b.name;
    EXPECT_LE(b.px + b.sx / 2, inE + 0.01) << b.name;
    EXPECT_GE(b.pz - b.sz / 2, inS - 0.01) << b.name;
    EXPECT_LE(b.pz + b.sz / 2, inN + 0.01) << b.name;
    EXPECT_LT(b.top(), lidBottom) << b.name;
    lowest = std::min(lowest, b.py - b.sy / 2);
  }
  EXPECT_GT(streets, 100u);
  EXPECT_GT(inside, 2000u);
  EXPECT_LT(floorTop, lowest - 10) << "the floor lies well under the seabed";
  // The walls touch the ground's outer edge: the outskirts and the water reach them.
  const SceneEntity* east = Find("Outskirts.east");
  ASSERT_NE(east, nullptr);
  EXPECT_NEAR(east->px + east->sx / 2, inE, 0.01);
  const SceneEntity* water = Find("Water.Volume");
  ASSERT_NE(water, nullptr);
  EXPECT_NEAR(water->pz - water->sz / 2, inS, 0.01);
}

TEST_F(GeneratedCity, TheHeroStartsOnAStreetOrPavement) {
  const SceneEntity* hero = Find("Spawn/HeroStart");
  ASSERT_NE(hero, nullptr);
  const SceneEntity* ground = GroundUnder(hero->px, hero->py, hero->pz);
  ASSERT_NE(ground, nullptr) << "nothing under the hero";
  EXPECT_TRUE(ground->tag == "street" || ground->tag == "pavement") << "hero on " << ground->name << " (" << ground->tag << ")";
  EXPECT_NEAR(hero->py, ground->top(), 0.01);
}

TEST_F(GeneratedCity, EveryMarkerStandsOnWalkableGroundOutsideBuildings) {
  std::map<std::string, int> kinds;
  const auto buildings = Where(IsBuilding);
  for (const SceneEntity& m : *entities) {
    if (m.box || (m.path.rfind("Spawn/", 0) != 0 && m.path.rfind("Placement/", 0) != 0)) continue;
    const std::string kind = m.path.substr(0, m.path.find('/', m.path.find('/') + 1));
    ++kinds[kind];
    if (kind == "Placement/Helicopter") continue;  // on the pad, checked above
    const SceneEntity* ground = GroundUnder(m.px, m.py, m.pz);
    ASSERT_NE(ground, nullptr) << m.path;
    EXPECT_NEAR(m.py, ground->top(), 0.01) << m.path << " floats or sinks over " << ground->name;
    for (const SceneEntity* b : buildings) EXPECT_FALSE(b->CoversXZ(m.px, m.pz, 0.5)) << m.path << " inside " << b->name;
  }
  EXPECT_EQ(kinds["Spawn/HeroStart"], 1);
  EXPECT_EQ(kinds["Placement/ParkedCar"], description->placements.parkedCars);
  EXPECT_EQ(kinds["Placement/ParkedBike"], description->placements.bikes);
  EXPECT_EQ(kinds["Placement/Helicopter"], 1);
  EXPECT_EQ(kinds["Placement/Cash"], description->placements.cash);
  EXPECT_EQ(kinds["Spawn/Hidden"], description->placements.hiddenSpawns);
  int weapons = 0;
  for (const auto& [k, n] : description->placements.weapons) weapons += n;
  EXPECT_EQ(kinds["Placement/Weapon"], weapons);
  for (const char* gun : {"Pistol", "Rifle", "RocketLauncher"})
    EXPECT_NE(Find(std::string("Placement/Weapon/") + gun + "/1"), nullptr) << gun;
}

TEST_F(GeneratedCity, HiddenSpawnsCannotBeSeenFromTheSurroundingStreets) {
  // From the centre line of each of the four streets round the spot's block, every straight
  // line to the spot passes through a building.
  const auto buildings = Where(IsBuilding);
  auto crosses = [](const SceneEntity& b, double x0, double z0, double x1, double z1) {
    // Clip the segment against the box's x and z slabs.
    double t0 = 0, t1 = 1;
    const double o[2] = {x0, z0}, dir[2] = {x1 - x0, z1 - z0};
    const double lo[2] = {b.px - b.sx / 2, b.pz - b.sz / 2}, hi[2] = {b.px + b.sx / 2, b.pz + b.sz / 2};
    for (int a = 0; a < 2; ++a) {
      if (std::abs(dir[a]) < 1e-12) {
        if (o[a] < lo[a] || o[a] > hi[a]) return false;
        continue;
      }
      double ta = (lo[a] - o[a]) / dir[a], tb = (hi[a] - o[a]) / dir[a];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    return t0 <= t1;
  };
  auto blocked = [&](double x0, double z0, double x1, double z1) {
    for (const SceneEntity* b : buildings)
      if (crosses(*b, x0, z0, x1, z1)) return true;
    return false;
  };
  const double pitch = description->pitch;
  for (const SceneEntity& m : *entities) {
    if (m.path.rfind("Spawn/Hidden/", 0) != 0) continue;
    const int i = static_cast<int>(std::floor((m.px - description->origin.x) / pitch));
    const int j = static_cast<int>(std::floor((m.pz - description->origin.z) / pitch));
    const double x0 = description->origin.x + i * pitch, z0 = description->origin.z + j * pitch;
    for (double s = -pitch / 2; s <= pitch * 1.5; s += 10) {
      EXPECT_TRUE(blocked(x0 + s, z0, m.px, m.pz)) << m.path << " seen from the south street";
      EXPECT_TRUE(blocked(x0 + s, z0 + pitch, m.px, m.pz)) << m.path << " seen from the north street";
      EXPECT_TRUE(blocked(x0, z0 + s, m.px, m.pz)) << m.path << " seen from the west street";
      EXPECT_TRUE(blocked(x0 + pitch, z0 + s, m.px, m.pz)) << m.path << " seen from the east street";
    }
  }
}

}  // namespace
}  // namespace citygen::test
