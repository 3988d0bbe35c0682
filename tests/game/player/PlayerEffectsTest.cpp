// The wind around the hero: it plays while swinging, gliding in the glide state or sprinting on
// the ground, and stops otherwise.

#include <gtest/gtest.h>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "game/GameTypes.h"
#include "game/player/PlayerEffects.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace game {
namespace {

TEST(PlayerEffects, WindPlaysOnlyWhileTheHeroMovesFast) {
  struct Case {
    const char* what;
    bool grapple, gliding;
    const char* state;  // base layer state to force, or null
    bool sprinting, onGround;
    bool wind;
  };
  // The rows come in pairs that differ in one condition: sprinting counts only with ground
  // contact, and the glide flag counts only once the animator is in "Glide" itself. Swinging needs
  // neither.
  const Case cases[] = {
      {"sprinting on the ground", false, false, nullptr, true, true, true},
      {"sprinting in the air", false, false, nullptr, true, false, false},
      {"walking", false, false, nullptr, false, true, false},
      {"gliding in the glide state", false, true, "Glide", false, false, true},
      {"gliding still in the take-off", false, true, "GlideTakeOff", false, false, false},
      {"swinging on the grapple", true, false, nullptr, false, false, true},
  };
  RegisterAnimationTypes();
  RegisterRenderTypes();
  RegisterGameTypes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row, so no parameter, state or running particle carries over.
    test::SceneFixture f;
    Entity* hero = f.Create("Hero");
    auto* animator = hero->AddComponent<Animator>();
    animator->controller = AssetRef<AnimatorController>("Humanoid");
    Entity* windEntity = f.Create("Wind");
    windEntity->transform().SetParent(&hero->transform(), false);
    auto* wind = windEntity->AddComponent<ParticleSystem>();
    // Stopped and cleared by hand, so the assertion below starts from a silent effect and any
    // later playing is the work of the component under test.
    wind->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    auto* effects = hero->AddComponent<PlayerEffects>();
    effects->fastRunWindEffect = wind;
    f.Step();
    ASSERT_FALSE(wind->isPlaying());

    animator->SetBool("grapple", c.grapple);
    animator->SetBool("isGliding", c.gliding);
    animator->SetBool("isSprinting", c.sprinting);
    animator->SetBool("OnGround", c.onGround);
    // The state is forced because the flags alone would have to wait for the controller's
    // transitions.
    if (c.state) animator->Play(c.state, 0);
    f.Step();
    if (c.state) {
      ASSERT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(c.state));
    }
    // The step above puts the forced state in place and the assertion confirms it; this one gives
    // the effect a full frame with flags and state both set.
    f.Step();
    EXPECT_EQ(wind->isPlaying(), c.wind);

    // Back to standing still: the wind stops.
    for (const char* p : {"grapple", "isGliding", "isSprinting"}) animator->SetBool(p, false);
    // One frame must be enough to stop the wind. No state is forced back and "OnGround" keeps its
    // value, so clearing the three flags has to do it.
    f.Step();
    EXPECT_FALSE(wind->isPlaying());
  }
}

}  // namespace
}  // namespace game
