// The physics section of the project file: every bad field is one error naming the file and the
// field, keeps its default, and leaves the good fields of the section working.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/SceneFixture.h"

namespace {

using engine::Json;
using engine::Log;
using engine::LogLevel;
using engine::PhysicsWorld;
using engine::ProjectSettings;

// Both tests go through the one ProjectSettings object that ProjectSettings::Get() returns, so
// this fixture copies it before a test and puts the copy back afterwards. Without that, a layer
// list or physics section loaded here would leak into whatever test runs next in the same process.
class PhysicsSettings : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = ProjectSettings::Get(); }
  void TearDown() override { ProjectSettings::Get() = saved_; }

  /// Loads a project with layer 8 "Ragdoll" and 9 "Vehicle" and this physics section.
  static void UseProject(const Json& physics) {
    // The layer names are loaded along with the physics section so that pairs can mix names and
    // indices: "Ragdoll" and 8 mean the same layer, while a name missing from this list, such as
    // "Nowhere", has to be refused.
    Json project = Json::parse(R"({"layers": {"8": "Ragdoll", "9": "Vehicle"}})");
    project["physics"] = physics;
    ProjectSettings::Get().LoadJson(project, "project.json");
  }
  // Returns copies of the error texts logged so far. Call it after the scene fixture and
  // PhysicsWorld::Get(), as the tests do, so that errors raised at any of those steps are counted.
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& line : Log::Lines())
      if (line.level == LogLevel::Error) out.push_back(line.text);
    return out;
  }

  ProjectSettings saved_;
};

TEST_F(PhysicsSettings, EachBadFieldIsOneErrorNamingFileAndFieldAndKeepsItsDefault) {
  struct Case {
    std::string physics;
    // An empty field marks the case that must load without any error.
    std::string field;   // as the error names it
    std::string reason;
  };
  // The two large gravities differ in kind: 1e39 fits a double but is beyond the largest float
  // (about 3.4e38), while -1e5 is an ordinary float that merely breaks the ±1000 limit. Index
  // paths count from zero, pair first and then side, so [[8, 40]] is reported at [0][1].
  const std::vector<Case> cases = {
      {R"({"gravity": [0, 1e39, 0]})", "physics.gravity", "finite number within ±1000"},
      {R"({"gravity": [0, -1e5, 0]})", "physics.gravity", "within ±1000"},
      {R"({"gravity": [0, -9.81]})", "physics.gravity", "expected [x, y, z]"},
      {R"({"gravity": [0, "down", 0]})", "physics.gravity", "expected [x, y, z]"},
      {R"({"gravity": "down"})", "physics.gravity", "expected [x, y, z]"},
      {R"({"queriesHitTriggers": 1})", "physics.queriesHitTriggers", "expected true or false"},
      {R"({"gravty": [0, -20, 0]})", "physics.gravty", "unknown field"},
      {R"({"ignoreLayerCollisions": [[8, 40]]})", "physics.ignoreLayerCollisions[0][1]", "layer index 40 is outside 0..31"},
      {R"({"ignoreLayerCollisions": [[-1, 8]]})", "physics.ignoreLayerCollisions[0][0]", "layer index -1 is outside 0..31"},
      {R"({"ignoreLayerCollisions": [["Ragdoll", "Nowhere"]]})", "physics.ignoreLayerCollisions[0][1]", "unknown layer \"Nowhere\""},
      {R"({"ignoreLayerCollisions": [[8, 2.5]]})", "physics.ignoreLayerCollisions[0][1]", "expected a layer name or an index"},
      {R"({"ignoreLayerCollisions": [[8, 9, 10]]})", "physics.ignoreLayerCollisions[0]", "expected a pair of layers"},
      {R"({"ignoreLayerCollisions": [[8, 9], 7]})", "physics.ignoreLayerCollisions[1]", "expected a pair of layers"},
      {R"({"ignoreLayerCollisions": {"matrix": 1}})", "physics.ignoreLayerCollisions", "expected a list of layer pairs"},
      {R"({"gravity": [0, -9.81, 0], "ignoreLayerCollisions": [[8, 9], ["Ragdoll", "Ragdoll"]]})", "", ""},
  };
  const std::string file = engine::ContentPath("project.json");
  for (const Case& c : cases) {
    UseProject(Json::parse(c.physics));
    engine::test::SceneFixture f;
    PhysicsWorld& physics = PhysicsWorld::Get();
    const std::vector<std::string> errors = Errors();
    if (c.field.empty()) {
      EXPECT_TRUE(errors.empty()) << c.physics;
      continue;
    }
    // The count is exact, so errors from an earlier case must no longer be in the log here. It is
    // an ASSERT because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << c.physics;
    // The closing quote and colon are part of the match, so an error at
    // 'physics.ignoreLayerCollisions[0]' cannot pass for one at 'physics.ignoreLayerCollisions'.
    EXPECT_NE(errors[0].find(file + ": field '" + c.field + "': "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    EXPECT_EQ(physics.gravity().y, -9.81f) << c.physics;
    EXPECT_TRUE(physics.queriesHitTriggers());
  }
  // A list made of many pairs is not a matrix of 32 layers.
  Json many = Json::array();
  // 32 layers have 32 * 33 / 2 = 528 unordered pairs, counting each layer with itself. These 600
  // entries repeat a single pair, so the limit applies to the length of the list and not to the
  // number of distinct pairs.
  for (int i = 0; i < 600; ++i) many.push_back(Json::parse("[8, 9]"));
  UseProject(Json{{"ignoreLayerCollisions", many}});
  engine::test::SceneFixture f;
  PhysicsWorld::Get();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("more than 528 pairs"), std::string::npos) << Errors()[0];
  // A list that is too long is dropped whole: even the valid pair [8, 9] in it does not take
  // effect.
  EXPECT_TRUE(PhysicsWorld::Get().LayersCollide(8, 9));
}

TEST_F(PhysicsSettings, GoodEntriesApplyBesideBadOnesAndBodiesFallAtTheDefaultGravity) {
  UseProject(Json::parse(R"({"gravity": [0, 1e39, 0], "ignoreLayerCollisions": [["Ragdoll", "Vehicle"], [8, 99], [9, 9]]})"));
  engine::test::SceneFixture f;
  PhysicsWorld& physics = PhysicsWorld::Get();
  // The three pairs are judged one by one: [8, 99] gives the second error, while the pairs before
  // and after it still apply, as the next checks show.
  EXPECT_EQ(Errors().size(), 2u) << "gravity and the second pair";
  EXPECT_FALSE(physics.LayersCollide(8, 9));
  EXPECT_FALSE(physics.LayersCollide(9, 9));
  EXPECT_TRUE(physics.LayersCollide(8, 8)) << "the bad pair [8, 99] ignores nothing";

  // The rejected 1e39 would have been infinity on every body.
  engine::Entity* ball = f.Create("Ball");
  ball->transform().SetPosition({0, 10, 0});
  ball->AddComponent<engine::SphereCollider>();
  ball->AddComponent<engine::Rigidbody>();
  f.StepSeconds(1);
  const engine::Vector3 p = ball->transform().position();
  ASSERT_TRUE(std::isfinite(p.y));
  // The expected height is 10 - 4.905 = 5.095. The tolerance of 0.5 leaves room for the error of
  // integrating in steps, yet a ball that had not fallen would miss it by far.
  EXPECT_NEAR(p.y, 10 - 0.5 * 9.81, 0.5) << "one second of free fall";
}

}  // namespace
