// Engine systems made while the systems are being called (a hook's first use of a system) join
// the order after that loop: the running loop's list never changes under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

std::vector<std::string> g_calls;

template <int N>
struct Made : EngineSystem {
  int priority() const override { return N; }
  void PhysicsStep(float) override { g_calls.push_back("made" + std::to_string(N)); }
};

// In its first physics step it makes many systems around its own priority (enough to make the
// list grow its storage), some that sort before it and some after.
struct Maker : EngineSystem {
  int priority() const override { return 10; }
  void PhysicsStep(float) override {
    g_calls.push_back("maker");
    if (done_) return;
    done_ = true;
    World& w = World::Current();
    w.GetOrAddSystem<Made<1>>(), w.GetOrAddSystem<Made<2>>(), w.GetOrAddSystem<Made<3>>(), w.GetOrAddSystem<Made<4>>();
    w.GetOrAddSystem<Made<11>>(), w.GetOrAddSystem<Made<12>>(), w.GetOrAddSystem<Made<13>>(), w.GetOrAddSystem<Made<14>>();
    w.GetOrAddSystem<Made<15>>(), w.GetOrAddSystem<Made<16>>(), w.GetOrAddSystem<Made<17>>(), w.GetOrAddSystem<Made<18>>();
  }
  bool done_ = false;
};

}  // namespace

TEST(SystemLoop, SystemsMadeDuringAPhaseAreFoundAtOnceAndCalledFromTheNextLoopInPriorityOrder) {
  SceneFixture f;
  g_calls.clear();
  f.world.GetOrAddSystem<Maker>();
  f.world.Frame(0.02f);  // one physics step
  EXPECT_EQ(g_calls, (std::vector<std::string>{"maker"})) << "the running loop calls none of the new systems";
  EXPECT_NE(f.world.GetSystem<Made<3>>(), nullptr) << "but they exist at once";
  g_calls.clear();
  f.world.Frame(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"made1", "made2", "made3", "made4", "maker", "made11", "made12", "made13",
                                               "made14", "made15", "made16", "made17", "made18"}));
}
