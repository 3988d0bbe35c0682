// Every entity template in content/templates spawns through the engine, runs without complaints
// and names assets that exist; the tags, layers and parts the gameplay looks up are in place.
#include <map>
#include <set>
#include <tuple>

#include "ContentTestSupport.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkeletonRenderer.h"
#include "game/player/ThirdPersonCharacter.h"

using namespace content::test;
using namespace engine;

namespace {

// Holds no scene: the tests make their own, in several cases a new one per template, so that
// neither entities nor logged complaints pass from one template to the next.
class TemplateSpawn : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEverything(); }
};

// Its size is also the number of different looks expected by the colour test below.
const std::vector<std::string> kPedestrians = {"Pedestrian_A", "Pedestrian_B", "Pedestrian_C", "Cop"};

}  // namespace

TEST_F(TemplateSpawn, EveryFileInTheTemplatesFolderIsAReadableTemplate) {
  // The folder listing goes beyond the content set, so the first loop finds files missing from the
  // set and the second checks that each file present can be read, whichever set it belongs to.
  const std::vector<std::string> names = AllTemplateNames();
  for (const std::string& name : ContentSetTemplates())
    EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name << ".json is missing";
  for (const std::string& name : names) {
    auto t = TemplateLibrary::Get().Find(name);
    ASSERT_NE(t, nullptr) << name << ": " << Complaints();
    EXPECT_TRUE(t->root().is_object()) << name;
  }
}

TEST_F(TemplateSpawn, EveryContentSetTemplateSpawnsNamesAssetsThatExistAndRunsThreeSecondsWithoutComplaints) {
  for (const std::string& name : ContentSetTemplates()) {
    SCOPED_TRACE(name);
    // Complaints() counts from the making of the fixture, so a new one per template ties each
    // warning to the name in the trace.
    engine::test::SceneFixture f;
    MakeStage(f);
    // Placed 2 cm above the floor, so that bodies drop onto it and do not start out overlapping
    // it.
    Entity* e = Spawn(f, name, {0, 0.02f, 0});
    ASSERT_NE(e, nullptr) << Complaints();
    // Clips, controllers and footsteps are resolved here, so a misspelt name is caught even
    // where nothing plays it yet.
    for (AudioSource* a : AllBelow<AudioSource>(*e)) {
      // A source may be spawned without a clip, so just the named ones are resolved. Animators get
      // no such exemption below: each must have a controller that resolves.
      if (!a->clip.name.empty()) {
        EXPECT_NE(a->clip.get(), nullptr) << "clip " << a->clip.name;
      }
    }
    for (Animator* a : AllBelow<Animator>(*e)) EXPECT_NE(a->controller.get(), nullptr) << "controller " << a->controller.name;
    for (auto* m : AllBelow<game::ThirdPersonCharacter>(*e)) {
      for (const auto& clip : m->m_FootstepSounds) EXPECT_NE(clip.get(), nullptr) << "footstep " << clip.name;
    }
    f.StepSeconds(3);
    EXPECT_EQ(Complaints(), "");
  }
}

TEST_F(TemplateSpawn, TagsAndLayersAreTheOnesTheGameplayTests) {
  struct Row {
    const char* name;
    const char* tag;
    const char* layer;
  };
  const Row rows[] = {
      {"Pedestrian_A", "Human", "NPC"},       {"Pedestrian_B", "Human", "NPC"},     {"Pedestrian_C", "Human", "NPC"},
      {"Cop", "Human", "NPC"},                {"Bike_Sport", "Vehicle", "Vehicle"}, {"Helicopter", "Vehicle", "Vehicle"},
      {"CashPickup", "CashPickup", "Pickup"}, {"Pickup_Pistol", "Untagged", "Pickup"},
      {"Pickup_Rifle", "Untagged", "Pickup"}, {"Pickup_RocketLauncher", "Untagged", "Pickup"},
  };
  // One scene serves all rows, with every entity at the origin. They overlap, which does no harm
  // because no step runs and just tags and layers are read.
  engine::test::SceneFixture f;
  MakeStage(f);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Entity* e = Spawn(f, r.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tag, r.tag);
    // Compared through the layer's name, so the project settings can renumber the layers without
    // touching this table.
    EXPECT_EQ(e->layer(), ProjectSettings::Get().NameToLayer(r.layer));
  }
}

TEST_F(TemplateSpawn, VehiclesCollideWithPartsTaggedVehicleAndHaveOneHandleTrigger) {
  // Pedestrians decide "hit by a vehicle" from the tag of the other collider's own entity, and
  // the entry code looks for the trigger volume tagged "HandleTrigger" under the root.
  for (const char* name : {"Bike_Sport", "Helicopter"}) {
    SCOPED_TRACE(name);
    engine::test::SceneFixture f;
    MakeStage(f);
    Entity* e = Spawn(f, name);
    ASSERT_NE(e, nullptr);
    int solid = 0, handles = 0;
    for (Collider* c : AllBelow<Collider>(*e)) {
      if (c->isTrigger) {
        EXPECT_EQ(c->entity().tag, "HandleTrigger") << c->entity().name;
        ++handles;
      } else {
        EXPECT_EQ(c->entity().tag, "Vehicle") << c->entity().name;
        // A second rigidbody on a child would take over the colliders below it, and they would no
        // longer move as part of the vehicle.
        EXPECT_EQ(c->attachedRigidbody(), e->GetComponent<Rigidbody>()) << c->entity().name << " belongs to the root body";
        // A disabled collider must still carry the right tag and body, but it does not count
        // towards the three solid parts.
        solid += c->enabled();
      }
    }
    EXPECT_EQ(handles, 1);
    EXPECT_GE(solid, 3);
    EXPECT_NE(e->GetComponent<AudioSource>(), nullptr);
    EXPECT_FALSE(e->GetComponent<AudioSource>()->isPlaying()) << "a parked vehicle is silent until driven";
  }
}

TEST_F(TemplateSpawn, PickupsAreTriggersOnThePickupLayerWithoutBodies) {
  // Needs the project settings that SetUp loads; the number is the same for each scene made in the
  // loop.
  const int pickup = ProjectSettings::Get().NameToLayer("Pickup");
  for (const char* name : {"Pickup_Pistol", "Pickup_Rifle", "Pickup_RocketLauncher", "CashPickup"}) {
    SCOPED_TRACE(name);
    engine::test::SceneFixture f;
    MakeStage(f);
    Entity* e = Spawn(f, name, {3, 0.15f, 4});
    ASSERT_NE(e, nullptr);
    const auto colliders = AllBelow<Collider>(*e);
    // Without this, a pickup with no collider at all would pass the loop below unchecked.
    ASSERT_FALSE(colliders.empty());
    for (Collider* c : colliders) {
      EXPECT_TRUE(c->isTrigger) << "the hero walks through a pickup";
      EXPECT_EQ(c->entity().layer(), pickup);
    }
    EXPECT_TRUE(AllBelow<Rigidbody>(*e).empty());
    EXPECT_GE(AllBelow<MeshRenderer>(*e).size(), 3u) << "drawn from several parts";
    f.StepSeconds(1);
    // With no rigidbody and triggers alone, nothing in physics should move it, hence the very
    // tight tolerance after a second of simulation.
    EXPECT_NEAR(e->transform().position().y, 0.15f, 1e-5f) << "stays where it was put";
  }
}

TEST_F(TemplateSpawn, PedestrianLooksAreDistinctCharactersOnTheAuthoredSpine) {
  // A set of colour sets, so the order of the parts does not matter: two looks using the same
  // three colours on different parts would count as one.
  std::set<std::set<std::tuple<float, float, float>>> looks;
  for (const std::string& name : kPedestrians) {
    SCOPED_TRACE(name);
    engine::test::SceneFixture f;
    MakeStage(f);
    Entity* e = Spawn(f, name);
    ASSERT_NE(e, nullptr);
    auto* agent = e->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->followBody) << "the motor moves the body; the agent only plans";
    EXPECT_FALSE(agent->updateRotation) << "the motor turns the character";
    auto* motor = e->GetComponent<game::ThirdPersonCharacter>();
    ASSERT_NE(motor, nullptr);
    EXPECT_FLOAT_EQ(motor->m_GroundCheckDistance, 0.3f);
    auto* animator = e->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller.name, "Pedestrian");

    // The animator adopted the authored spine instead of making a second one: every bone
    // exists once, and the head is the authored Head (the one wearing a cop's cap).
    std::map<std::string, int> count;
    // Counts names over the whole character, root included, because a second spine would show up
    // as repeated bone names.
    for (Entity* d : Descendants(*e)) {
      ++count[d->name];
      EXPECT_EQ(d->layer(), e->layer()) << d->name << ": the whole character is on the NPC layer";
    }
    for (int b = 0; b < kHumanBoneCount; ++b) {
      const std::string bone = HumanBoneName(static_cast<HumanBodyBones>(b));
      // Indexing the map gives 0 for a name never seen, so a missing bone fails with 0 and a
      // doubled one with 2.
      EXPECT_EQ(count[bone], 1) << bone;
    }
    Transform* head = animator->GetBoneTransform(HumanBodyBones::Head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->parent(), animator->GetBoneTransform(HumanBodyBones::Neck));
    // The character stands at y = 0, so the world height of the head bone is its height above the
    // feet. The expected share is about 0.906: a look 1.7 m tall should have its head bone near
    // 1.54 m.
    const float top = head->position().y;
    EXPECT_NEAR(top / animator->height, 1.63f / 1.8f, 0.01f) << "bones laid out for the look's height";

    // Three colours: legs (root), body and arms (Spine), neck and head (Neck).
    const auto figures = AllBelow<SkeletonRenderer>(*e);
    ASSERT_EQ(figures.size(), 3u);
    std::set<std::tuple<float, float, float>> colours;
    for (SkeletonRenderer* s : figures) {
      const Color c = s->drawnMaterial().color;
      // Stored as a tuple because a set needs an ordering. Two parts in the same colour collapse
      // into one entry and fail the count of three.
      colours.insert({c.r, c.g, c.b});
    }
    EXPECT_EQ(colours.size(), 3u);
    looks.insert(colours);
  }
  // Each pedestrian added one colour set, so a size of 4 means none repeated another's.
  EXPECT_EQ(looks.size(), kPedestrians.size()) << "no two looks share their colours";
}

TEST_F(TemplateSpawn, TheBikeRollsOnTwoWheelCollidersWithTyresAndASeat) {
  engine::test::SceneFixture f;
  MakeStage(f);
  Entity* e = Spawn(f, "Bike_Sport");
  ASSERT_NE(e, nullptr);
  const auto wheels = AllBelow<WheelCollider>(*e);
  // Asserted before the loop, so exactly one pair of wheels is checked.
  ASSERT_EQ(wheels.size(), 2u);
  for (WheelCollider* w : wheels) {
    // The wheels must act on the root's body, the one whose mass is checked below.
    EXPECT_EQ(w->attachedRigidbody(), e->GetComponent<Rigidbody>());
    EXPECT_NE(w->entity().GetComponentInChildren<MeshRenderer>(), nullptr) << "a tyre mesh under " << w->entity().name;
  }
  EXPECT_NEAR(e->GetComponent<Rigidbody>()->mass, 200.0f, 20.0f);
  // The seat sits on the drawn frame, so the rider leans with it.
  for (const char* part : {"MainBody", "Handlebar", "HandleTrigger", "MainBody/SitPoint"})
    EXPECT_NE(f.world.Find(std::string("Bike_Sport/") + part), nullptr) << part;
}
