// The character motor on a small scene: a floor, a hero capsule with the humanoid controller, and a
// driver calling Move every physics step as the player's controller does.
#include <gtest/gtest.h>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/core/DetailFocus.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameTypes.h"
#include "game/player/ThirdPersonCharacter.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// Calls Move every physics step with settable inputs, and records what the motor saw.
class MoveDriver : public Component {
 public:
  Vector3 move = Vector3::zero;
  bool crouch = false, jump = false, sprint = false, walk = false;
  bool jumpOnce = false;
  bool restJitter = false;  // the solver's leftover: a body at rest reads a tiny upward speed
  float maxUpSpeed = 0;
  std::vector<float> groundRay;  // m_GroundCheckDistance seen each step (read via the dump field)
  ThirdPersonCharacter* motor = nullptr;

 protected:
  void FixedUpdate() override {
    if (auto* body = GetComponent<Rigidbody>(); body && restJitter)
      if (const Vector3 v = body->velocity(); std::abs(v.y) < 0.05f) body->SetVelocity({v.x, 1e-6f, v.z});
    motor->Move(move, crouch, jump || jumpOnce, sprint, true, walk);
    jumpOnce = false;
    if (auto* rb = GetComponent<Rigidbody>()) maxUpSpeed = std::max(maxUpSpeed, rb->velocity().y);
  }
};

class ThirdPersonCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterGameTypes();
    Entity* floor = f.Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    hero = f.Create("Hero");
    auto* rb = hero->AddComponent<Rigidbody>();
    rb->mass = 70;
    auto* cap = hero->AddComponent<CapsuleCollider>();
    cap->height = 1.8f;
    cap->radius = 0.3f;
    cap->center = {0, 0.9f, 0};
    capsule = cap;
    animator = hero->AddComponent<Animator>();
    animator->controller = AssetRef<AnimatorController>("Humanoid");
    motor = hero->AddComponent<ThirdPersonCharacter>();
    motor->m_GroundCheckDistance = 0.3f;  // as the character templates set it
    driver = hero->AddComponent<MoveDriver>();
    driver->motor = motor;
    f.StepSeconds(0.5f);  // settle on the floor
  }

  test::SceneFixture f;
  Entity* hero = nullptr;
  CapsuleCollider* capsule = nullptr;
  Animator* animator = nullptr;
  ThirdPersonCharacter* motor = nullptr;
  MoveDriver* driver = nullptr;
};

}  // namespace

TEST_F(ThirdPersonCharacterTest, StandsOnTheGroundWithRotationFrozen) {
  EXPECT_TRUE(motor->m_IsGrounded);
  EXPECT_TRUE(animator->GetBool("OnGround"));
  EXPECT_NEAR(hero->transform().position().y, 0.0f, 0.05f);
  EXPECT_EQ(hero->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::FreezeRotation);
}

TEST_F(ThirdPersonCharacterTest, RootMotionMovesTheBodyForwardAndALongMoveEqualsAUnitOne) {
  driver->move = {0, 0, 3};
  f.StepSeconds(1.0f);
  const float z3 = hero->transform().position().z;
  EXPECT_GT(z3, 2.0f) << "a run moves the body by the animation's root speed";
  EXPECT_NEAR(animator->GetFloat("Forward"), 1.0f, 0.05f);
  EXPECT_NEAR(motor->m_ForwardAmount, 1.0f, 1e-4f) << "a move of length 3 is normalised to 1";

  driver->move = Vector3::zero;
  f.StepSeconds(0.1f);
  const float damped = animator->GetFloat("Forward");
  EXPECT_GT(damped, 0.2f) << "Forward eases towards 0 with a 0.1 s damping";
  f.StepSeconds(0.6f);
  EXPECT_NEAR(animator->GetFloat("Forward"), 0.0f, 0.02f);
}

TEST_F(ThirdPersonCharacterTest, SprintWritesForwardTwoAndJumpsWithFullPower) {
  driver->sprint = true;
  driver->move = {0, 0, 1};
  f.StepSeconds(0.6f);
  EXPECT_NEAR(animator->GetFloat("Forward"), 2.0f, 0.05f);
  EXPECT_TRUE(animator->GetBool("isSprinting"));
  driver->maxUpSpeed = 0;
  driver->jumpOnce = true;
  f.Step();
  EXPECT_NEAR(driver->maxUpSpeed, 15.0f, 0.3f);
  EXPECT_FALSE(motor->m_IsGrounded);
}

TEST_F(ThirdPersonCharacterTest, NormalJumpIs12AndTheGroundRayShortensWhileRising) {
  driver->maxUpSpeed = 0;
  driver->jumpOnce = true;
  f.Step();
  EXPECT_NEAR(driver->maxUpSpeed, 12.0f, 0.3f);
  f.Step(2);
  EXPECT_FLOAT_EQ(motor->m_GroundCheckDistance, 0.01f) << "rising: the ray is nearly zero";
  const int flip = animator->GetInteger("flip");
  EXPECT_GE(flip, 0);
  EXPECT_LE(flip, 3);
  const float legBefore = animator->GetFloat("JumpLeg");
  f.StepSeconds(0.8f);  // past the top (12 m/s at twice gravity peaks at 0.61 s): falling
  EXPECT_FLOAT_EQ(motor->m_GroundCheckDistance, 0.3f) << "falling: back to the start value";
  EXPECT_FLOAT_EQ(animator->GetFloat("JumpLeg"), legBefore) << "JumpLeg is written only on the ground";
  f.StepSeconds(3);
  EXPECT_TRUE(motor->m_IsGrounded);
}

TEST_F(ThirdPersonCharacterTest, AHardLandingThatLeavesATinyUpwardSpeedStillEndsOnTheGround) {
  // A landing frame that read as rising leaves the short ray; at rest the body's vertical speed
  // is a hair above zero, which must not count as rising for good.
  driver->restJitter = true;
  motor->m_IsGrounded = false;
  motor->m_GroundCheckDistance = 0.01f;
  f.StepSeconds(0.3f);
  EXPECT_TRUE(motor->m_IsGrounded);
  EXPECT_TRUE(animator->GetBool("OnGround"));
}

TEST_F(ThirdPersonCharacterTest, JumpIsIgnoredWhileCrouchingOrOutsideTheGroundedState) {
  driver->crouch = true;
  f.Step(2);
  EXPECT_NEAR(capsule->height, 0.9f, 1e-4f);
  EXPECT_TRUE(animator->GetBool("Crouch"));
  driver->maxUpSpeed = 0;
  driver->jumpOnce = true;
  f.Step(3);
  EXPECT_LT(driver->maxUpSpeed, 1.0f);

  driver->crouch = false;
  f.Step(2);
  EXPECT_NEAR(capsule->height, 1.8f, 1e-4f) << "stands up again when nothing is above";
  animator->Play("Punch1", 0, 0);
  driver->jumpOnce = true;
  f.Step();
  EXPECT_LT(driver->maxUpSpeed, 1.0f) << "no jump out of a punch";
}

TEST_F(ThirdPersonCharacterTest, ALowCeilingKeepsTheCapsuleHalved) {
  driver->crouch = true;
  f.Step(2);
  Entity* ceiling = f.Create("Ceiling");
  ceiling->transform().SetPosition({0, 1.4f, 0});
  ceiling->AddComponent<BoxCollider>()->size = {4, 0.2f, 4};
  f.Step();
  driver->crouch = false;
  f.Step(5);
  EXPECT_NEAR(capsule->height, 0.9f, 1e-4f);
  EXPECT_TRUE(motor->m_Crouching);
  f.world.Destroy(ceiling);
  f.Step(3);
  EXPECT_NEAR(capsule->height, 1.8f, 1e-4f);
  EXPECT_FALSE(motor->m_Crouching);
}

TEST_F(ThirdPersonCharacterTest, FarFromTheDetailFociALowCeilingIsFoundWithinTheHeadroomPeriodAndItsEndAtOnce) {
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "far from the detail focus" : "no detail focus");
    Entity* focus = nullptr;
    if (far) {
      focus = f.Create("Focus");
      focus->transform().SetPosition({0, 0, 300});
      focus->AddComponent<DetailFocus>();
    }
    f.Step(2);
    ASSERT_FALSE(motor->m_Crouching);
    // Just above the standing capsule's top (1.8 m), within the upward sweep.
    Entity* ceiling = f.Create("Ceiling");
    ceiling->transform().SetPosition({0, 1.95f, 0});
    ceiling->AddComponent<BoxCollider>()->size = {4, 0.2f, 4};
    int frames = 0;
    while (!motor->m_Crouching && frames < 10) {
      f.Step();
      ++frames;
    }
    EXPECT_TRUE(motor->m_Crouching);
    EXPECT_LE(frames, far ? motor->farHeadroomPeriod : 1);
    f.world.Destroy(ceiling);
    f.Step(2);  // the destruction lands at the end of the first frame
    EXPECT_FALSE(motor->m_Crouching);
    if (focus) f.world.Destroy(focus);
    f.Step();
  }
}

TEST_F(ThirdPersonCharacterTest, FarFromTheDetailFociACharacterWhoseGroundGoesFindsItselfFallingAFrameLaterAndLands) {
  Entity* ground = f.world.Find("Floor");
  float top = 0;
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "far from the detail focus" : "no detail focus");
    if (far) {
      Entity* focus = f.Create("Focus");
      focus->transform().SetPosition({0, 0, 300});
      focus->AddComponent<DetailFocus>();
    }
    f.Step(2);
    ASSERT_TRUE(motor->m_IsGrounded);
    // The ground goes (at the end of this frame) and a lower one waits 2 m down.
    f.world.Destroy(ground);
    top -= 2;
    ground = f.Create("Lower");
    ground->transform().SetPosition({0, top - 0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    f.Step();
    int frames = 0;
    while (motor->m_IsGrounded && frames < 10) {
      f.Step();
      ++frames;
    }
    EXPECT_FALSE(motor->m_IsGrounded);
    EXPECT_LE(frames, far ? motor->farGroundPeriod : 1);
    f.StepSeconds(2);
    EXPECT_TRUE(motor->m_IsGrounded) << "landed";
    EXPECT_NEAR(hero->transform().position().y, top, 0.1f);
  }
}

TEST_F(ThirdPersonCharacterTest, CrouchInTheAirDoesNotHalveTheCapsuleAndGlideGravityAddsNoForce) {
  hero->transform().SetPosition({0, 20, 0});
  driver->crouch = true;
  f.Step(2);
  EXPECT_FALSE(motor->m_IsGrounded);
  EXPECT_NEAR(capsule->height, 1.8f, 1e-4f);

  // Free fall with the multiplier at 1 matches plain gravity.
  motor->m_GravityMultiplier = 1;
  auto* rb = hero->GetComponent<Rigidbody>();
  const float v0 = rb->velocity().y;
  f.world.Frame(0.2f);  // 10 physics steps
  EXPECT_NEAR(rb->velocity().y - v0, -9.81f * 0.2f, 0.15f);
  motor->m_GravityMultiplier = 2;
  const float v1 = rb->velocity().y;
  f.world.Frame(0.2f);
  EXPECT_NEAR(rb->velocity().y - v1, -2 * 9.81f * 0.2f, 0.3f);
}

// The ground ray grazing a steep face (a kerb's rounded edge): a slab tilted 80 degrees stands in the
// ray's path under the feet, out of the capsule's way. The move keeps its forward amount instead of
// being projected onto the near-vertical plane (where a pedestrian turned on the spot for good).
TEST_F(ThirdPersonCharacterTest, AGroundRayGrazingASteepFaceStillWalksForward) {
  Entity* slab = f.Create("Kerb edge");
  slab->transform().SetPosition(hero->transform().position() + Vector3{0, -0.05f, 0});
  slab->transform().SetEulerAngles({80, 0, 0});
  auto* box = slab->AddComponent<BoxCollider>();
  box->size = {2, 0.02f, 0.3f};
  Physics::IgnoreCollision(*box, *capsule);
  f.Step();

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(hero->transform().position() + Vector3::up * 0.1f, Vector3::down, hit, 0.3f));
  ASSERT_LT(hit.normal.y, 0.3f) << "the scene must put the steep face under the ray";

  driver->move = {0, 0, 1};
  f.Step();
  EXPECT_TRUE(motor->m_IsGrounded);
  EXPECT_NEAR(motor->m_ForwardAmount, 1.0f, 1e-3f);
}

TEST_F(ThirdPersonCharacterTest, WalkingIntoAParkedCarLeavesItInPlaceButALightCrateIsPushed) {
  struct Case {
    const char* name;
    float mass;  // kg
    bool stays;  // within a few cm and a degree after 5 s of walking into it
  };
  for (const Case& c : {Case{"car", 1200, true}, Case{"crate", 30, false}}) {
    hero->transform().SetPosition({0, 0, 0});
    hero->transform().SetRotation(Quaternion::identity);
    Entity* body = f.Create(c.name);
    body->transform().SetPosition({0.4f, 0.7f, 3.2f});  // its near end 1 m ahead, hit off its middle
    body->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.2f};
    body->AddComponent<Rigidbody>()->mass = c.mass;
    f.StepSeconds(0.5f);
    const Vector3 start = body->transform().position();
    const float yaw = body->transform().eulerAngles().y;
    driver->move = {0, 0, 1};
    f.StepSeconds(5);
    driver->move = Vector3::zero;
    const float moved = Vector3::Distance(body->transform().position(), start);
    const float turned = std::abs(Mathf::DeltaAngle(yaw, body->transform().eulerAngles().y));
    if (c.stays) {
      EXPECT_LT(moved, 0.03f) << c.name;
      EXPECT_LT(turned, 1.0f) << c.name;
      EXPECT_GT(hero->transform().position().z, 0.6f) << "the walker got to the car";
    } else {
      EXPECT_GT(moved, 0.5f) << c.name;
    }
    World::Current().Destroy(body);
    f.Step();
  }
}
