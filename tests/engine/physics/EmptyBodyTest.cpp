// Bodies left without a shape: a Rigidbody whose only collider is disabled (a character seated
// in a car keeps its body but switches its capsule off). Such a body has no collision: it must
// not disturb anything around it, not even the car it sits in, and it collides again as soon as
// a collider is enabled.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

using namespace engine;
using namespace engine::test;

namespace {

// Counts the frames in which the ground touches the body.
class GroundProbe : public Component {
 public:
  int groundStays = 0;
  static void Reflect(TypeBuilder<GroundProbe>&) {}

 protected:
  void OnCollisionStay(const Collision& c) override {
    if (c.collider && c.collider->entity().name == "Ground") ++groundStays;
  }
};

// A standing character: a 1.8 m capsule on a 70 kg body that cannot tip over.
Rigidbody* MakeCharacter(SceneFixture& f, const std::string& name, Vector3 feet) {
  Entity* e = f.Create(name);
  e->transform().SetPosition(feet);
  auto* cap = e->AddComponent<CapsuleCollider>();
  cap->height = 1.8f;
  cap->radius = 0.3f;
  cap->center = {0, 0.9f, 0};
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 70;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  return rb;
}

// The motor's ground check: a short ray down from just above the feet.
bool Grounded(const Rigidbody& rb) {
  return Physics::Raycast(rb.transform().position() + Vector3::up * 0.1f, Vector3::down, 0.3f);
}

}  // namespace

TEST(EmptyBody, ACharacterWhoseCapsuleIsOffDisturbsNeitherItsCarNorTheCharactersStandingAroundAndInIt) {
  RegisterType<GroundProbe>();
  struct Case {
    const char* what;
    bool seated;  // under the car's simulated body (else standing on the road on its own)
  };
  for (const Case& c : {Case{"seated in a car, kinematic", true}, Case{"on its own, kinematic, where a bystander stands", false}}) {
    SCOPED_TRACE(c.what);
    SceneFixture f;
    MakeGround(f);
    TestCar car = MakeCar(f, {0, 0.6f, 0});
    car.SetBrake(3000);
    // One bystander by the car's door and one where the shapeless body will stand.
    Rigidbody* byTheDoor = MakeCharacter(f, "ByTheDoor", {-1.6f, 0, 0});
    Rigidbody* inside = MakeCharacter(f, "Inside", {0, 0, 6});
    auto* probe = byTheDoor->entity().AddComponent<GroundProbe>();
    Rigidbody* seated = MakeCharacter(f, "Seated", {-3, 0, 3});
    f.StepSeconds(1);
    ASSERT_TRUE(Grounded(*byTheDoor) && Grounded(*inside));
    const float carHeight = car.body->transform().position().y;

    // What getting in does to the character's body: capsule off, parented to the seat, still.
    seated->entity().GetComponent<CapsuleCollider>()->SetEnabled(false);
    if (c.seated) {
      seated->transform().SetParent(&car.body->transform(), true);
      seated->transform().SetLocalPosition({-0.4f, 0.2f, 0});
    } else {
      seated->transform().SetPosition({0, 0, 6});
    }
    seated->SetVelocity(Vector3::zero);
    seated->isKinematic = true;
    f.Step(1);
    ASSERT_TRUE(seated->registered());
    EXPECT_TRUE(seated->shapeColliders().empty());

    const int staysBefore = probe->groundStays;
    int framesOffTheGround = 0;
    for (int i = 0; i < 90; ++i) {
      f.Step(1);
      if (!Grounded(*byTheDoor) || !Grounded(*inside)) ++framesOffTheGround;
    }
    EXPECT_EQ(framesOffTheGround, 0);
    EXPECT_GE(probe->groundStays - staysBefore, 85) << "the ground kept touching the bystander";
    EXPECT_NEAR(byTheDoor->transform().position().y, 0, 0.02f);
    EXPECT_NEAR(inside->transform().position().y, 0, 0.02f);
    EXPECT_NEAR(inside->transform().position().x, 0, 0.02f) << "not pushed by the body it stands in";
    EXPECT_NEAR(car.body->transform().position().y, carHeight, 0.02f) << "the car still stands on its wheels";
    EXPECT_LT(car.body->velocity().magnitude(), 0.05f);
  }
}

TEST(EmptyBody, ABodyWithItsOnlyColliderOffLetsThingsFallThroughAndCatchesThemAgainOnceTheColliderIsBackOn) {
  SceneFixture f;
  MakeGround(f);
  // A kinematic 2 m wide slab 1 m above the ground.
  Entity* slab = f.Create("Slab");
  slab->transform().SetPosition({0, 1, 0});
  auto* slabBox = slab->AddComponent<BoxCollider>();
  slabBox->size = {2, 0.2f, 2};
  slab->AddComponent<Rigidbody>()->isKinematic = true;
  slabBox->SetEnabled(false);

  Rigidbody* first = MakeBody(f, "First", {0, 2, 0}, Vector3::one * 0.5f);
  f.StepSeconds(1.5f);
  EXPECT_NEAR(first->transform().position().y, 0.25f, 0.02f) << "fell through the shapeless slab onto the ground";
  EXPECT_FALSE(Physics::Raycast({0.8f, 3, 0.8f}, Vector3::down, 2.5f)) << "rays pass through it too";

  first->entity().SetActive(false);
  slabBox->SetEnabled(true);
  Rigidbody* second = MakeBody(f, "Second", {0, 2, 0}, Vector3::one * 0.5f);
  f.StepSeconds(1.5f);
  EXPECT_NEAR(second->transform().position().y, 1.35f, 0.02f) << "rests on the slab";
  EXPECT_TRUE(Physics::Raycast({0.8f, 3, 0.8f}, Vector3::down, 2.5f));
}
