// The frame profiler: nothing is recorded while it is off; while on, the frame's systems and
// component hooks land in their own sections, and Reset zeroes the totals.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/FrameProfiler.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

// Runs a small world with the frame profiler off and on, and compares the call counts of named
// sections with the number of frames, physics steps and components. The mover and the system below
// exist to give the profiler hooks to time; their section names are built from the hook or phase
// and the type name. Profiler state is shared by the process, so each test holds a ProfilerOff
// guard.
class ProfiledMover : public Component {
 protected:
  void Update() override { transform().SetPosition(transform().position() + Vector3{0, 0, 1}); }
  void FixedUpdate() override {}
};

class ProfiledSystem : public EngineSystem {
 public:
  void PhysicsStep(float) override { ++steps; }
  void Animate(float) override {}
  int steps = 0;
};

// A linear search by name. The result points into the profiler's own list and is null if no
// section has that name.
const FrameProfiler::SectionStats* Find(const std::string& name) {
  for (const auto& s : FrameProfiler::sections())
    if (s.name == name) return &s;
  return nullptr;
}

// An unknown section reads as 0 calls, so the checks made while the profiler is off hold whether
// or not it was ever registered.
int64_t Calls(const std::string& name) {
  const auto* s = Find(name);
  return s ? s->calls : 0;
}

// Works from the destructor, so it also cleans up when an ASSERT leaves the test early. Declared
// ahead of the fixture, it goes after the world has been torn down.
struct ProfilerOff {
  ~ProfilerOff() {
    FrameProfiler::SetEnabled(false);
    FrameProfiler::Reset();
  }
};

}  // namespace

TEST(FrameProfiler, RecordsNothingWhileOffAndEverySystemAndHookWhileOn) {
  ProfilerOff guard;
  SceneFixture f;
  f.world.GetOrAddSystem<ProfiledSystem>();
  f.Create("a")->AddComponent<ProfiledMover>();
  f.Create("b")->AddComponent<ProfiledMover>();

  FrameProfiler::SetEnabled(false);
  FrameProfiler::Reset();
  f.Step(3);
  EXPECT_EQ(Calls("Update:ProfiledMover"), 0);
  EXPECT_EQ(Calls("physics.ProfiledSystem"), 0);

  FrameProfiler::SetEnabled(true);
  // 0.04 s holds two steps of 0.02 s, so three frames make six physics steps but three animate
  // calls.
  f.Step(3, 0.04f);  // two physics steps per frame
  FrameProfiler::SetEnabled(false);
  EXPECT_EQ(Calls("Update:ProfiledMover"), 6);        // two components × three frames
  EXPECT_EQ(Calls("FixedUpdate:ProfiledMover"), 12);  // two components × six steps
  EXPECT_EQ(Calls("physics.ProfiledSystem"), 6);
  EXPECT_EQ(Calls("animate.ProfiledSystem"), 3);
  // Timed once a frame, even though nothing is destroyed here.
  EXPECT_EQ(Calls("end.destroy"), 3);
  const auto* update = Find("Update:ProfiledMover");
  ASSERT_NE(update, nullptr);
  // -1 marks a section without a parent.
  EXPECT_EQ(update->parent, -1);
  EXPECT_GE(update->totalNs, update->maxNs);

  // Off again: nothing more is added; Reset zeroes what was there and keeps the ids.
  f.Step(2);
  EXPECT_EQ(Calls("Update:ProfiledMover"), 6);
  // Asking for a known name returns the id it already has.
  const int id = FrameProfiler::Section("Update:ProfiledMover");
  FrameProfiler::Reset();
  EXPECT_EQ(Calls("Update:ProfiledMover"), 0);
  EXPECT_EQ(FrameProfiler::Section("Update:ProfiledMover"), id);
}

TEST(FrameProfiler, ChildSectionsKeepTheirParentAndScopesAddTheirDuration) {
  ProfilerOff guard;
  FrameProfiler::SetEnabled(true);
  FrameProfiler::Reset();
  const int parent = FrameProfiler::Section("test.parent");
  const int child = FrameProfiler::Section("test.child", parent);
  {
    FrameProfiler::Scope outer(parent);
    // Declared last and so ended first: the child's time lies wholly inside the parent's, which
    // the comparison of totals below needs.
    FrameProfiler::Scope inner(child);
    const int64_t start = FrameProfiler::Now();
    // Busy-waits for at least 200000 ns, so the child's total has a known lower bound.
    while (FrameProfiler::Now() - start < 200000) {
    }
  }
  const auto& s = FrameProfiler::sections();
  // A section's id is also its index in the list.
  EXPECT_EQ(s[static_cast<size_t>(child)].parent, parent);
  EXPECT_GE(s[static_cast<size_t>(child)].totalNs, 200000);
  EXPECT_GE(s[static_cast<size_t>(parent)].totalNs, s[static_cast<size_t>(child)].totalNs);
  EXPECT_EQ(s[static_cast<size_t>(parent)].calls, 1);
}
