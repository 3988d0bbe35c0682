// Tyre marks: the ring buffer's section maths (edges, clamped opacity, degenerate sections, the
// wrap and which quads survive it) and, on the test road with the sedan, marks that appear only
// while a wheel slides above the threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "CarFixture.h"
#include "engine/core/Log.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

class SkidmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    Input::Reset();
  }
  void TearDown() override { Input::Reset(); }
  Skidmarks* MakeMarks(int maxMarks = 1024) {
    Entity* e = f.Create("Skidmarks");
    e->SetActive(false);  // the ring size is read when the component wakes
    e->AddComponent<MeshFilter>();
    e->AddComponent<MeshRenderer>();
    auto* marks = e->AddComponent<Skidmarks>();
    marks->maxMarks = maxMarks;
    e->SetActive(true);
    return marks;
  }
  static const Mesh& MeshOf(Skidmarks* m) { return *m->GetComponent<MeshFilter>()->mesh; }
  static int Quads(Skidmarks* m) {
    m->RebuildIfUpdated();
    return MeshOf(m).vertexCount() / 4;
  }
  engine::test::SceneFixture f;
};

TEST_F(SkidmarksTest, ChainedSectionsGetEdgesAcrossTheStripAndOpacityFromTheSlide) {
  Skidmarks* m = MakeMarks();
  const int64_t a = m->AddSkidMark({0, 0, 0}, Vector3::up, 0.3f, -1);
  const int64_t b = m->AddSkidMark({0, 0, 1}, Vector3::up, 1.2f, a);  // a slip of 2.4 halves to 1.2
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(m->AddSkidMark({0, 0, 2}, Vector3::up, -0.1f, b), -1) << "negative opacity is refused";
  EXPECT_EQ(m->numMarksAdded(), 2);

  const markSection& c = m->Section(b);
  EXPECT_FLOAT_EQ(c.intensity, 1) << "clamped";
  EXPECT_FLOAT_EQ(c.pos.y, m->groundOffset);
  // Travelling along +z on flat ground the edges lie across, half the width each side.
  EXPECT_NEAR(Vector3::Distance(c.posl, c.posr), m->markWidth, 1e-5f);
  EXPECT_NEAR(c.posl.z, 1, 1e-5f);
  EXPECT_NEAR(std::abs(c.posl.x), m->markWidth / 2, 1e-5f);
  EXPECT_FLOAT_EQ(c.tangent.w, 1);
  // The strip's first section takes the second's edges: the first quad has no length.
  const markSection& first = m->Section(a);
  EXPECT_EQ(first.posl, c.posl);
  EXPECT_EQ(first.posr, c.posr);

  // One drawable quad (the first section has no predecessor), its alpha going 0.3 → 1.
  ASSERT_EQ(Quads(m), 1);
  const Mesh& mesh = MeshOf(m);
  ASSERT_EQ(mesh.colors().size(), 4u);
  EXPECT_FLOAT_EQ(mesh.colors()[0].a, 0.3f);
  EXPECT_FLOAT_EQ(mesh.colors()[3].a, 1.0f);
  EXPECT_EQ(mesh.colors()[0].r, 0);
  EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 2, 1, 2, 3, 1}));
}

TEST_F(SkidmarksTest, SectionsAtTheSameSpotOrAboveEachOtherGiveAFiniteZeroWidthQuad) {
  Skidmarks* m = MakeMarks();
  int64_t last = m->AddSkidMark({5, 0, 5}, Vector3::up, 0.5f, -1);
  last = m->AddSkidMark({5, 0, 5}, Vector3::up, 0.5f, last);  // standing still
  m->AddSkidMark({5, 1, 5}, Vector3::up, 0.5f, last);         // a step along the normal
  ASSERT_EQ(Quads(m), 2);
  for (const Vector3& v : MeshOf(m).vertices()) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_FLOAT_EQ(v.x, 5);
  }
}

TEST_F(SkidmarksTest, WhenTheRingWrapsOnlyQuadsWhosePredecessorIsOverwrittenDisappear) {
  Skidmarks* m = MakeMarks(1024);
  int64_t last = -1;
  for (int i = 0; i < 1024; ++i) last = m->AddSkidMark({0, 0, 0.1f * static_cast<float>(i)}, Vector3::up, 0.5f, last);
  EXPECT_EQ(Quads(m), 1023);
  // The 1025th section goes to slot 0: the quad of slot 1 (its predecessor was slot 0) goes, the
  // quad of slot 2 (predecessor slot 1, still in the ring) stays.
  last = m->AddSkidMark({0, 0, 102.4f}, Vector3::up, 0.5f, last);
  EXPECT_EQ(last, 1024);
  EXPECT_NEAR(m->Section(1024).pos.z, 102.4f, 1e-4f);
  EXPECT_EQ(Quads(m), 1023) << "one quad lost to the overwrite, one gained by the new section";
  for (int i = 0; i < 10; ++i) last = m->AddSkidMark({0, 0, 102.5f + 0.1f * static_cast<float>(i)}, Vector3::up, 0.5f, last);
  EXPECT_EQ(Quads(m), 1023);
  EXPECT_LE(MeshOf(m).vertexCount(), 4 * 1024);
}

TEST_F(SkidmarksTest, AnEmptyRingIsClampedToOneSlotAndTwoWheelsKeepSeparateStrips) {
  Skidmarks* tiny = MakeMarks(0);
  EXPECT_EQ(tiny->maxMarks, 1);
  EXPECT_EQ(tiny->AddSkidMark({0, 0, 0}, Vector3::up, 0.5f, -1), 0);
  EXPECT_EQ(tiny->AddSkidMark({0, 0, 1}, Vector3::up, 0.5f, 0), 1);
  EXPECT_EQ(Quads(tiny), 0) << "a single slot never holds a section and its predecessor";

  Skidmarks* m = MakeMarks(64);
  int64_t left = -1, right = -1;
  for (int i = 0; i < 5; ++i) {
    const float z = static_cast<float>(i);
    left = m->AddSkidMark({-1, 0, z}, Vector3::up, 0.5f, left);
    right = m->AddSkidMark({1, 0, z}, Vector3::up, 0.5f, right);
  }
  ASSERT_EQ(Quads(m), 8);
  // Every quad stays on its own side: no quad joins the two strips.
  const auto& v = MeshOf(m).vertices();
  for (size_t q = 0; q < v.size(); q += 4) {
    const float side = v[q].x > 0 ? 1.0f : -1.0f;
    for (size_t k = q; k < q + 4; ++k) EXPECT_GT(v[k].x * side, 0.5f);
  }
}

TEST_F(SkidmarksTest, ADriftWithTheHandBrakeLeavesMarksAndStraightDrivingLeavesNone) {
  MakeRoad(f, {0, 0, 0}, {400, 1, 2000});
  Skidmarks* marks = MakeMarks();
  Car car = SpawnCar("Car_Sedan", {0, 0.6f, -900}, 0, VehicleStatus::Player);
  f.StepSeconds(1);
  auto* rear = car.wheel(2)->GetComponent<WheelSkidmarks>();
  ASSERT_TRUE(rear) << "every wheel has a mark maker";
  EXPECT_EQ(car.root->GetComponentsInChildren<WheelSkidmarks>().size(), 4u) << "exactly one per wheel";
  Throttle(1);
  f.StepSeconds(3);
  EXPECT_EQ(marks->numMarksAdded(), 0) << "no marks from a straight run";
  Steer(1);
  HandBrake(true);
  bool sliding = false;
  for (int i = 0; i < 45; ++i) {
    f.Step();
    sliding = sliding || rear->lastMark() != -1;
  }
  EXPECT_TRUE(sliding);
  EXPECT_GT(marks->numMarksAdded(), 20);
  EXPECT_GT(MeshOf(marks).vertexCount(), 0);
  for (const Color& c : MeshOf(marks).colors()) EXPECT_TRUE(c.a >= 0 && c.a <= 1);
  // Let the car stop: the strips end and no more sections come.
  Throttle(0);
  Steer(0);
  HandBrake(false);
  Input::SetDeviceAxis("Vertical", 0);
  f.StepSeconds(6);
  const int64_t settled = marks->numMarksAdded();
  f.StepSeconds(1);
  EXPECT_EQ(marks->numMarksAdded(), settled);
  EXPECT_EQ(rear->lastMark(), -1);
}

TEST_F(SkidmarksTest, WithoutAMarkOwnerEachWheelSaysSoAndDrawsNothing) {
  MakeRoad(f, {0, 0, 0}, {400, 1, 2000});
  Log::Clear();
  Car car = SpawnCar("Car_Sedan", {0, 0.6f, -900}, 0, VehicleStatus::Player);
  f.StepSeconds(0.5f);
  ASSERT_TRUE(car.wheel(0)->GetComponent<WheelSkidmarks>()) << "the car template carries the mark makers";
  EXPECT_TRUE(Log::Contains("No skidmarks object found. Skidmarks will not be drawn"));
  Throttle(1);
  f.StepSeconds(2);
  Steer(1);
  HandBrake(true);
  f.StepSeconds(0.7f);  // sliding, and nothing breaks
  for (auto* w : car.root->GetComponentsInChildren<WheelSkidmarks>()) EXPECT_EQ(w->lastMark(), -1);
}

}  // namespace
