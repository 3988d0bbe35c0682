// Rigid bodies: resting, force modes, freezes, kinematic bodies, teleports, moves, centre of
// mass, explosions, compound shapes, live shape changes and interpolation.
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsScene.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;
using namespace engine::test;

namespace {
constexpr float kStep = 0.02f;

// One frame of exactly one physics step.
void OneStep(SceneFixture& f) { f.Step(1, kStep); }

// Without gravity and angular drag, velocities come from what a test does to the body. The mass of
// 2 rather than 1 makes a missing or doubled division by mass show up in the results.
Rigidbody* FloatingBody(SceneFixture& f, Vector3 at = Vector3::zero, float mass = 2.0f) {
  Rigidbody* rb = MakeBody(f, "Body", at, Vector3::one, mass);
  rb->useGravity = false;
  rb->angularDrag = 0;
  return rb;
}
}  // namespace

TEST(Rigidbody, DroppedBoxComesToRestOnTheGroundAndSleeps) {
  SceneFixture f;
  MakeGround(f);
  // The box falls 2.5 m, which takes about 0.7 s; the rest of the 4 s is for settling and falling
  // asleep. At rest its centre is half its height above the ground.
  Rigidbody* box = MakeBody(f, "Box", {0, 3, 0});
  f.StepSeconds(4);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(box->velocity().magnitude(), 0.01f);
  EXPECT_TRUE(box->IsSleeping());
}

TEST(Rigidbody, ForceModesGiveTheTextbookVelocityChangeOverOneStep) {
  struct Case {
    ForceMode mode;
    float expected;  // m/s after one 0.02 s step for 10 units on a 2 kg body
  };
  // On 2 kg the four modes give four different speeds: 0.1, 0.2, 5 and 10 m/s. Force and
  // Acceleration are scaled by the step time, Force and Impulse are divided by the mass, and
  // VelocityChange is taken as it is.
  const Case cases[] = {{ForceMode::Force, 10.0f / 2.0f * kStep},
                        {ForceMode::Acceleration, 10.0f * kStep},
                        {ForceMode::Impulse, 10.0f / 2.0f},
                        {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    SceneFixture f;
    Rigidbody* rb = FloatingBody(f);
    rb->AddForce({10, 0, 0}, c.mode);  // right after creation: the body is built on demand
    OneStep(f);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << "mode " << static_cast<int>(c.mode);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-5f);
  }
}

TEST(Rigidbody, ContinuousForcesLastOneStepAndGravityPullsDown) {
  SceneFixture f;
  Rigidbody* rb = MakeBody(f, "Body", {0, 10, 0});
  rb->AddForce({0, 0, 20}, ForceMode::Force);
  OneStep(f);
  OneStep(f);
  // On 1 kg, 20 N for one step gives 0.4 m/s; a force that carried over into the second step would
  // give 0.8.
  EXPECT_NEAR(rb->velocity().z, 20.0f * kStep, 1e-4f);  // the force acted in the first step only
  EXPECT_NEAR(rb->velocity().y, -9.81f * 2 * kStep, 1e-3f);
  EXPECT_NEAR(Physics::gravity().y, -9.81f, 1e-6f);
}

TEST(Rigidbody, FrozenRotationStaysFrozenUnderOffCentreHits) {
  SceneFixture f;
  Rigidbody* rb = FloatingBody(f);
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  const Quaternion start = rb->rotation();
  for (int i = 0; i < 10; ++i) {
    // The push along z acts half a metre off centre in x and y, so on a free body it would cause
    // spin. Each impulse adds 50 / 2 = 25 m/s, so ten come to about 250 m/s, well over the limit
    // checked below.
    rb->AddForceAtPosition({0, 0, 50}, rb->position() + Vector3{0.5f, 0.5f, 0}, ForceMode::Impulse);
    rb->AddTorque({3, 4, 5}, ForceMode::VelocityChange);
    OneStep(f);
  }
  EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f);
  EXPECT_LT(Quaternion::Angle(start, rb->rotation()), 1e-3f);
  EXPECT_GT(rb->velocity().z, 100.0f);  // the pushes still move it
}

TEST(Rigidbody, RotationFreezesActAboutTheBodysOwnAxes) {
  SceneFixture f;
  Rigidbody* rb = FloatingBody(f);
  rb->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // own z now points along world x
  rb->constraints = RigidbodyConstraints::FreezeRotationZ;
  OneStep(f);
  const Vector3 ownZ = rb->transform().forward();
  const Vector3 ownX = rb->transform().right();
  // After the turn the body's own x lies along world z. A freeze applied to the world axis by
  // mistake would therefore swallow the 2 and let the 5 through, the reverse of what is expected
  // below.
  rb->AddTorque(ownZ * 5, ForceMode::VelocityChange);
  rb->AddTorque(ownX * 2, ForceMode::VelocityChange);
  OneStep(f);
  const Vector3 w = rb->angularVelocity();
  EXPECT_NEAR(Vector3::Dot(w, ownZ), 0.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(w, ownX), 2.0f, 1e-3f);
}

TEST(Rigidbody, KinematicBodyIgnoresGravityForcesAndContacts) {
  SceneFixture f;
  Rigidbody* wall = MakeBody(f, "Wall", {0, 5, 0}, {1, 4, 4}, 1.0f);
  wall->isKinematic = true;
  wall->AddForce({0, 1000, 0}, ForceMode::Impulse);
  Rigidbody* ball = FloatingBody(f, {-5, 5, 0}, 10.0f);
  // The boxes meet when the ball's centre is at -1, after 4 m or 0.2 s. Unstopped it would be near
  // x = 25 at the end, so -0.9 only leaves room for a slight overlap.
  ball->SetVelocity({20, 0, 0});
  f.StepSeconds(1.5f);
  EXPECT_TRUE(wall->position() == (Vector3{0, 5, 0}));
  EXPECT_LT(wall->velocity().magnitude(), 1e-6f);
  EXPECT_LT(ball->position().x, -0.9f);  // stopped or bounced by the wall
  EXPECT_LT(ball->velocity().x, 1.0f);
}

TEST(Rigidbody, KinematicBodyCarriesNothingWhenTeleportedByItsTransform) {
  SceneFixture f;
  Rigidbody* platform = MakeBody(f, "Platform", {0, 0, 0}, {4, 0.2f, 4});
  platform->isKinematic = true;
  Rigidbody* box = MakeBody(f, "Box", {0, 0.6f, 0});
  f.StepSeconds(1);
  const float boxX = box->position().x;
  // The platform is 4 m wide and now spans -0.5 to 3.5, so the box at 0 still has it underneath. A
  // move treated as motion would drag the box along by friction.
  platform->transform().SetPosition({1.5f, 0, 0});  // a jump, not a push
  f.StepSeconds(0.2f);
  EXPECT_NEAR(platform->position().x, 1.5f, 1e-4f);
  EXPECT_NEAR(box->position().x, boxX, 0.05f);
}

TEST(Rigidbody, TransformWritesTeleportADynamicBodyAndKeepItsVelocity) {
  SceneFixture f;
  Rigidbody* rb = FloatingBody(f);
  rb->SetVelocity({1, 0, 0});
  OneStep(f);
  rb->transform().SetPosition({10, 20, 30});
  OneStep(f);
  // The step takes over the written position first and then moves on from it with the kept
  // velocity, hence 10 plus one step at 1 m/s.
  EXPECT_NEAR(rb->position().x, 10 + 1 * kStep, 1e-3f);
  EXPECT_NEAR(rb->position().y, 20, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
  rb->SetPosition({-3, 0, 0});  // body writes move the transform at once
  EXPECT_TRUE(rb->transform().position() == (Vector3{-3, 0, 0}));
}

TEST(Rigidbody, SeveralMovePositionsBeforeAStepCompose) {
  SceneFixture f;
  Rigidbody* rb = MakeBody(f, "Heli", {0, 10, 0});
  rb->isKinematic = true;
  OneStep(f);
  // Each target is built from position(), which must already include the move still pending. If it
  // gave the pose of the last step, the last call would win and the body would end at (0, 9.5, 0).
  rb->MovePosition(rb->position() + Vector3{1, 0, 0});
  rb->MovePosition(rb->position() + Vector3{0, 0, 2});
  rb->MovePosition(rb->position() + Vector3{0, -0.5f, 0});
  OneStep(f);
  EXPECT_TRUE(rb->position() == (Vector3{1, 9.5f, 2}));
  EXPECT_TRUE(rb->transform().position() == (Vector3{1, 9.5f, 2}));
}

TEST(Rigidbody, KinematicMovePositionPushesDynamicBodies) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* pusher = MakeBody(f, "Pusher", {-2, 0.5f, 0}, {1, 1, 3});
  pusher->isKinematic = true;
  Rigidbody* box = MakeBody(f, "Box", {0, 0.5f, 0});
  f.StepSeconds(0.5f);
  for (int i = 0; i < 100; ++i) {
    // Moves 4 cm a step, or 2 m/s. The gap of 1 m closes after 25 steps, and the remaining 75 push
    // the box ahead of the pusher.
    pusher->MovePosition(pusher->position() + Vector3{0.04f, 0, 0});
    OneStep(f);
  }
  EXPECT_GT(box->position().x, 1.0f);
}

TEST(Rigidbody, CentreOfMassDefaultsToTheVolumeCentreAndCanBeMoved) {
  SceneFixture f;
  Entity* root = f.Create("Root");
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  Entity* a = f.Create("A");
  a->transform().SetParent(&root->transform(), false);
  a->transform().SetLocalPosition({-1, 0, 0});
  a->AddComponent<BoxCollider>()->size = Vector3{1, 1, 1};
  Entity* b = f.Create("B");
  b->transform().SetParent(&root->transform(), false);
  b->transform().SetLocalPosition({2, 0, 0});
  b->AddComponent<BoxCollider>()->size = Vector3{2, 1, 1};  // twice the volume
  // The centre is weighted by volume: (1 x -1 + 2 x 2) / 3 = 1. It is asked for before any step,
  // so it has to be worked out on demand.
  EXPECT_TRUE(rb->centerOfMass() == (Vector3{1, 0, 0}));
  rb->SetCenterOfMass({0, -0.8f, 0});
  EXPECT_TRUE(rb->worldCenterOfMass() == (Vector3{0, -0.8f, 0}));
  // A push through the centre of mass does not turn the body; the shape did not move.
  rb->AddForceAtPosition({0, 0, 10}, rb->worldCenterOfMass(), ForceMode::Impulse);
  OneStep(f);
  EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f);
  EXPECT_TRUE(rb->position() == (Vector3{0, 0, 10 * kStep}));
  rb->ResetCenterOfMass();
  EXPECT_TRUE(rb->centerOfMass() == (Vector3{1, 0, 0}));
}

TEST(Rigidbody, ExplosionPushesFromTheLoweredCentreWithLinearFalloff) {
  SceneFixture f;
  Rigidbody* near = FloatingBody(f, {0, 0, 2});
  Rigidbody* far = FloatingBody(f, {0, 0, 9});
  Rigidbody* outside = FloatingBody(f, {0, 0, 20});
  // The strength falls with the distance to the nearest point of the body: near is 1.5 m away and
  // gets 10 x (1 - 0.15) = 8.5 m/s, far is 8.5 m away and gets about 1.5, and outside is beyond
  // the 10 m radius.
  for (Rigidbody* rb : {near, far, outside}) rb->AddExplosionForce(10, {0, 0, 0}, 10, 2, ForceMode::VelocityChange);
  OneStep(f);
  EXPECT_GT(near->velocity().z, far->velocity().z);
  EXPECT_GT(near->velocity().y, 0.0f);  // thrown upwards by the upward modifier
  EXPECT_NEAR(near->velocity().magnitude(), 10.0f * (1 - 1.5f / 10), 0.6f);  // nearest point 1.5 m away
  EXPECT_GT(near->angularVelocity().magnitude(), 0.0f);                    // pushed off-centre: it tumbles
  EXPECT_LT(outside->velocity().magnitude(), 1e-6f);
}

TEST(Rigidbody, ChildCollidersFormOneBodyAndDisablingOneRebuildsIt) {
  SceneFixture f;
  MakeGround(f);
  Entity* root = f.Create("Root");
  root->transform().SetPosition({0, 2, 0});
  auto* rb = root->AddComponent<Rigidbody>();
  Entity* left = f.Create("Left");
  left->transform().SetParent(&root->transform(), false);
  left->transform().SetLocalPosition({-1, 0, 0});
  left->AddComponent<BoxCollider>();
  Entity* right = f.Create("Right");
  right->transform().SetParent(&root->transform(), false);
  right->transform().SetLocalPosition({1, 0, 0});
  auto* rightBox = right->AddComponent<BoxCollider>();
  EXPECT_EQ(rb->shapeColliders().size(), 2u);
  EXPECT_EQ(rightBox->attachedRigidbody(), rb);
  f.StepSeconds(3);
  EXPECT_NEAR(root->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(right->transform().position().y, 0.5f, 0.03f);  // children follow the body
  // With the right box gone only the left one counts, so the centre of mass moves from the middle
  // to -1.
  rightBox->SetEnabled(false);
  f.StepSeconds(0.1f);
  EXPECT_EQ(rb->shapeColliders().size(), 1u);
  EXPECT_TRUE(rb->centerOfMass() == (Vector3{-1, 0, 0}));
}

TEST(Rigidbody, CapsuleShapeChangesApplyWhileTheBodySimulates) {
  SceneFixture f;
  MakeGround(f);
  Entity* e = f.Create("Hero");
  e->transform().SetPosition({0, 1, 0});
  auto* capsule = e->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 2.0f;
  auto* rb = e->AddComponent<Rigidbody>();
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  f.StepSeconds(2);
  EXPECT_NEAR(e->transform().position().y, 1.0f, 0.02f);
  // The capsule shrinks about its centre, which lifts its lower end from 0 to 0.5. The resting
  // body must therefore fall again until its centre is half the new height above the ground.
  capsule->height = 1.0f;  // crouch
  f.StepSeconds(2);
  EXPECT_NEAR(e->transform().position().y, 0.5f, 0.02f);
  // Lying down, only the radius of 0.3 is left below the centre.
  capsule->direction = 2;  // lying along z: the height no longer counts vertically
  f.StepSeconds(2);
  EXPECT_NEAR(e->transform().position().y, 0.3f, 0.02f);
}

TEST(Rigidbody, ForcesWakeASleepingBody) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* box = MakeBody(f, "Box", {0, 0.5f, 0});
  f.StepSeconds(3);
  ASSERT_TRUE(box->IsSleeping());
  box->AddForce({0, 0, 5}, ForceMode::VelocityChange);
  EXPECT_FALSE(box->IsSleeping());
  OneStep(f);
  // One step at 5 m/s covers 0.1 m; half of that leaves room for friction.
  EXPECT_GT(box->position().z, 0.05f);
}

TEST(Rigidbody, InterpolationDrawsPosesBetweenSteps) {
  // At 60 frames per second and 50 steps, some frames run no step; an interpolated body still
  // moves on screen every frame, a plain one stands still in those frames.
  for (RigidbodyInterpolation mode : {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate}) {
    SceneFixture f;
    Rigidbody* rb = FloatingBody(f);
    rb->interpolation = mode;
    rb->SetVelocity({0, 0, 3});
    f.Step(1, kStep);  // one step so that there are two poses to blend
    int stillFrames = 0;
    float last = rb->transform().position().z;
    for (int i = 0; i < 30; ++i) {
      // A frame of 1/60 s is shorter than the 0.02 s step, so about one frame in six runs no step:
      // 30 frames last 0.5 s and hold about 25 steps.
      f.Step(1, 1.0f / 60.0f);
      const float z = rb->transform().position().z;
      if (z <= last) ++stillFrames;
      last = z;
    }
    if (mode == RigidbodyInterpolation::None) EXPECT_GT(stillFrames, 0);
    else EXPECT_EQ(stillFrames, 0);
    // In both modes position() gives the simulated pose and not the blended one on the transform,
    // so it matches the number of steps exactly. This relies on the step count starting at zero
    // for each fixture.
    EXPECT_NEAR(rb->position().z, 3.0f * static_cast<float>(Time::fixedStepCount()) * kStep, 1e-3f);
  }
}

TEST(Rigidbody, DumpAddsVelocities) {
  SceneFixture f;
  Rigidbody* rb = FloatingBody(f);
  rb->SetVelocity({1, 2, 3});
  Json j = Json::object();
  PhysicsWorld::Get().DumpEntity(rb->entity(), j);
  ASSERT_TRUE(j.contains("velocity"));
  EXPECT_FLOAT_EQ(j["velocity"][1].get<float>(), 2.0f);
  EXPECT_TRUE(j.contains("angularVelocity"));
}

TEST(Rigidbody, ABodyAddedAfterItsCollidersClaimsThemAndRemovingItLeavesThemStatic) {
  SceneFixture f;
  MakeGround(f);
  Entity* root = f.Create("Crate");
  root->transform().SetPosition({0, 3, 0});
  Entity* lid = f.Create("Lid");
  lid->transform().SetParent(&root->transform(), false);
  auto* box = lid->AddComponent<BoxCollider>();
  f.Step();
  EXPECT_EQ(box->attachedRigidbody(), nullptr);  // static so far
  // The body claims the collider on the child entity at once, as the next line asks without a step
  // in between.
  auto* rb = root->AddComponent<Rigidbody>();
  EXPECT_EQ(box->attachedRigidbody(), rb);
  f.StepSeconds(2);
  EXPECT_NEAR(root->transform().position().y, 0.5f, 0.03f);
  // Only the component is destroyed; the entity and its child live on. After the step the lid is a
  // static collider where the body left it, and rays hit it with no body attached.
  f.world.Destroy(rb);
  f.Step();
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST(Rigidbody, DeactivatingTheEntityKeepsTheVelocityForTheNextActivation) {
  SceneFixture f;
  Rigidbody* rb = FloatingBody(f);
  rb->SetVelocity({0, 0, 4});
  OneStep(f);
  rb->entity().SetActive(false);
  // A step has to run while the entity is inactive, so that the body really leaves the world and
  // the velocity has to outlast its absence.
  OneStep(f);
  EXPECT_FALSE(rb->registered());
  rb->entity().SetActive(true);
  OneStep(f);
  EXPECT_NEAR(rb->velocity().z, 4.0f, 1e-3f);
}
