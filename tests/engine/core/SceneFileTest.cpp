// The scene and template file format: loading, errors, template spawning with references
// remapped, designer events bound in files, and asynchronous loading.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/SceneLoader.h"
#include "engine/core/Template.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

// Loads entities from JSON, as scenes or as templates, and compares the resulting objects with the
// text. Car carries one field of each kind the tests bind, with Row as its nested list element,
// while Order records its lifecycle calls. SetUp registers both components and adds the Car
// template before a test runs, because the loader finds types and templates by name. Tests then
// instantiate the template or pass JSON to the fixture, and follow references, events and errors
// from there. Type registrations, the template library, the call record and the content root are
// process-wide; the world belongs to a single test.
struct Row {
  int kills = 0;
  float wait = 1.5f;
  static void Reflect(TypeBuilder<Row>& t) { t.field("kills", &Row::kills).field("wait", &Row::wait); }
};

// Files store the number, so "mode": 1 loads as Run.
enum class Mode { Walk = 0, Run = 1 };

class Car : public Component {
 public:
  Ref<Entity> driver;                 // a seat inside the car
  Ref<Transform> sitPoint;
  std::vector<Ref<Transform>> shootPoints;
  Ref<Entity> outside;                // something outside the template
  float speed = 10;                   // m/s
  Vector3 offset{0, 1, 0};
  Color tint{1, 0, 0, 1};
  Mode mode = Mode::Walk;
  std::vector<Row> rows;
  LayerMask mask;
  Event OnDie;
  // hits and lastMessage are evidence that Hit and Say ran. They are not registered below, so they
  // are not fields a file can set.
  int hits = 0;
  std::string lastMessage;
  void Hit() { ++hits; }
  void Say(const std::string& m) { lastMessage = m; }
  // The names given here are the ones files must use: a key outside the list, such as "sped",
  // fails the load, and an event can bind Hit or Say because both are registered as methods.
  static void Reflect(TypeBuilder<Car>& t) {
    t.field("driver", &Car::driver)
        .field("sitPoint", &Car::sitPoint)
        .field("shootPoints", &Car::shootPoints)
        .field("outside", &Car::outside)
        .field("speed", &Car::speed)
        .field("offset", &Car::offset)
        .field("tint", &Car::tint)
        .field("mode", &Car::mode)
        .field("rows", &Car::rows)
        .field("mask", &Car::mask)
        .field("OnDie", &Car::OnDie)
        .method("Hit", &Car::Hit)
        .method("Say", &Car::Say);
  }
};

class Order : public Component {
 public:
  // One list shared by all instances, created on first use. It outlives a test, which is why SetUp
  // empties it.
  static std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
  }
  std::string label;
  static void Reflect(TypeBuilder<Order>& t) { t.field("label", &Order::label); }
  void Awake() override { calls().push_back(label + ".Awake"); }
  void Start() override { calls().push_back(label + ".Start"); }
};

// The ids are local to this text: 1 is the root, 2 the seat, 3 the gun. Id 2 fills both driver and
// sitPoint, once as an Entity and once as its Transform, so the field's type decides what a
// reference resolves to. The first row leaves out wait to exercise defaults, and the event list
// covers a call without argument, one with a string and one with a bool on the entity itself.
const Json kCar = Json::parse(R"({
  "id": 1, "name": "Car", "tag": "Vehicle",
  "components": [ { "type": "Car", "fields": {
      "driver": 2, "sitPoint": 2, "shootPoints": [3, 2], "speed": 22.5,
      "offset": [1, 2, 3], "tint": "#00FF0080", "mode": 1, "mask": ["Default", "Water"],
      "rows": [ { "kills": 3 }, { "kills": 5, "wait": 2 } ],
      "OnDie": [ { "target": 1, "component": "Car", "method": "Hit" },
                 { "target": 1, "component": "Car", "method": "Say", "arg": "bye" },
                 { "target": 3, "component": "Entity", "method": "SetActive", "arg": false } ] } } ],
  "children": [ { "id": 2, "name": "Seat", "transform": { "position": [0, 1, 0] } },
                { "id": 3, "name": "Gun", "transform": { "position": [0, 2, 1], "rotation": [0, 90, 0] } } ]
})");

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterType<Car>();
    RegisterType<Order>();
    Order::calls().clear();
    // Runs again before each test under the same name, so the library has to accept a repeated
    // Add.
    TemplateLibrary::Get().Add("TestCar", kCar);
  }
  SceneFixture f;
};

}  // namespace

TEST_F(SceneFileTest, TemplateSpawnKeepsSettingsAndRemapsInternalReferences) {
  auto t = TemplateLibrary::Get().Find("TestCar");
  ASSERT_TRUE(t);
  Entity* a = f.world.Instantiate(*t, {10, 0, 0}, Quaternion::identity);
  // A second copy at the mirrored position shows whether the ids are resolved per copy; a shared
  // mapping would make one car point at the other's seat.
  Entity* b = f.world.Instantiate(*t, {-10, 0, 0}, Quaternion::identity);
  ASSERT_TRUE(a && b);
  auto* ca = a->GetComponent<Car>();
  auto* cb = b->GetComponent<Car>();
  EXPECT_FLOAT_EQ(ca->speed, 22.5f);
  EXPECT_EQ(ca->driver.get(), &a->transform().GetChild(0)->entity());
  EXPECT_EQ(cb->driver.get(), &b->transform().GetChild(0)->entity());
  ASSERT_EQ(ca->shootPoints.size(), 2u);
  // The file lists [3, 2], so the first entry is the gun, child 1. The order of the list is kept,
  // not the order of the children.
  EXPECT_EQ(ca->shootPoints[0].get(), a->transform().GetChild(1));
  EXPECT_NEAR(ca->sitPoint->position().x, 10.0f, 1e-5);
  EXPECT_EQ(ca->offset, (Vector3{1, 2, 3}));
  // The last two hex digits of #00FF0080 are the alpha: 0x80 is 128 of 255.
  EXPECT_NEAR(ca->tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(ca->mode, Mode::Run);
  ASSERT_EQ(ca->rows.size(), 2u);
  EXPECT_EQ(ca->rows[1].kills, 5);
  EXPECT_FLOAT_EQ(ca->rows[0].wait, 1.5f) << "fields left out keep their defaults";
  // Layer names become bits: Default is layer 0 and Water layer 4, giving 1 + 16 = 17.
  EXPECT_EQ(ca->mask.value, (1u << 0) | (1u << 4));
  EXPECT_NEAR(a->transform().GetChild(1)->eulerAngles().y, 90.0f, 1e-3);
}

TEST_F(SceneFileTest, CopyOfALiveEntityPointsIntoTheCopyAndKeepsOutsideReferences) {
  auto t = TemplateLibrary::Get().Find("TestCar");
  Entity* original = f.world.Instantiate(*t);
  Entity* lamp = f.Create("Lamp");
  auto* c = original->GetComponent<Car>();
  c->outside = lamp;
  // Differs from the template's 22.5, so the copy can get 3 only from the live component and not
  // from the template.
  c->speed = 3;
  Entity* copy = f.world.Instantiate(*original, {5, 0, 5}, Quaternion::Euler(0, 45, 0));
  auto* cc = copy->GetComponent<Car>();
  EXPECT_FLOAT_EQ(cc->speed, 3);
  // The lamp is not part of the copied tree, so the reference keeps its target instead of being
  // remapped.
  EXPECT_EQ(cc->outside.get(), lamp);
  EXPECT_EQ(cc->driver.get(), &copy->transform().GetChild(0)->entity());
  EXPECT_NE(cc->driver.get(), c->driver.get());
  ASSERT_EQ(cc->OnDie.persistentCalls().size(), 3u);
  EXPECT_EQ(cc->OnDie.persistentCalls()[0].target.get(), copy) << "event targets are remapped too";
}

TEST_F(SceneFileTest, DesignerEventsFromAFileCallTheirMethodsWithArguments) {
  Entity* car = f.world.Instantiate(*TemplateLibrary::Get().Find("TestCar"));
  auto* c = car->GetComponent<Car>();
  Entity* gun = &car->transform().GetChild(1)->entity();
  int runtime = 0;
  // Added in code next to the three calls bound in the file; one Invoke has to run both kinds.
  c->OnDie.AddListener([&] { ++runtime; });
  c->OnDie.Invoke();
  EXPECT_EQ(c->hits, 1);
  EXPECT_EQ(c->lastMessage, "bye");
  EXPECT_FALSE(gun->activeSelf());
  EXPECT_EQ(runtime, 1);
  c->OnDie.RemoveAllListeners();
  c->OnDie.Invoke();
  // RemoveAllListeners also drops the calls bound in the file: hits would be 2 if only the runtime
  // listener had gone.
  EXPECT_EQ(c->hits, 1);
  EXPECT_EQ(runtime, 1);
}

TEST_F(SceneFileTest, AllAwakeOfALoadedSceneRunBeforeAnyStart) {
  f.LoadJson(Json::parse(R"({"entities": [
      {"name": "A", "components": [{"type": "Order", "fields": {"label": "A"}}]},
      {"name": "B", "children": [{"name": "C", "components": [{"type": "Order", "fields": {"label": "C"}}]}],
       "components": [{"type": "Order", "fields": {"label": "B"}}]}]})"));
  // B wakes before its child C although the text lists the children first. No Start is recorded
  // yet, since that waits for the first frame.
  EXPECT_EQ(Order::calls(), (std::vector<std::string>{"A.Awake", "B.Awake", "C.Awake"}));
  f.Step();
  EXPECT_EQ(Order::calls().size(), 6u);
  EXPECT_EQ(Order::calls()[3], "A.Start");
}

TEST_F(SceneFileTest, ABrokenFileIsOneErrorNamingFileEntityComponentAndField) {
  struct Case {
    const char* doc;
    const char* expected;
  };
  // The first three cases spell out the full path from file to fault, while the others match just
  // the telling part. An unknown event method is reported at load time, not when the event is
  // invoked.
  const Case cases[] = {
      {R"({"entities": [{"name": "Hero", "components": [{"type": "Car", "fields": {"speed": "fast"}}]}]})",
       "broken.json: entity 'Hero': component Car: field 'speed': expected float, got string"},
      {R"({"entities": [{"name": "Hero", "components": [{"type": "Car", "fields": {"sped": 1}}]}]})",
       "broken.json: entity 'Hero': component Car: field 'sped': no such field"},
      {R"({"entities": [{"name": "Hero", "components": [{"type": "Nope"}]}]})",
       "broken.json: entity 'Hero': unknown component type 'Nope'"},
      {R"({"entities": [{"name": "P", "children": [{"name": "Kid", "components": [{"type": "Car", "fields": {"driver": 99}}]}]}]})",
       "no entity with id 99"},
      {R"({"entities": [{"name": "Hero", "components": [{"type": "Car", "fields": {"OnDie": [{"target": 1, "component": "Car", "method": "Fly"}]}}]}]})",
       "Car has no bindable method 'Fly'"},
      {R"({"entities": [{"name": "Hero", "transform": {"position": [1, 2]}}]})", "entity 'Hero': field 'transform'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    try {
      f.LoadJson(Json::parse(c.doc), "broken");
      // Reached only when the load did not throw, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.world.activeScene().entityCount(), 0u) << "nothing of a broken file stays";
  }
}

TEST_F(SceneFileTest, AsyncLoadReportsProgressUpToNinetyPercentThenActivates) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that share a temp folder from using the same directory.
  const fs::path dir = fs::temp_directory_path() / ("skyreach_scene_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/one.json") << R"({"entities": [{"name": "One"}]})";
  // The content root is global, so the old value is put back at the end for later tests.
  const std::string oldRoot = ContentRoot();
  SetContentRoot(dir.string());
  // none.json is deliberately not written: index 0 is a listed scene without a file, used for the
  // failing load at the end.
  f.world.scenes().SetBuildList({{"Empty", "scenes/none.json"}, {"One", "scenes/one.json"}});

  auto op = f.world.scenes().LoadSceneAsync("One");
  ASSERT_TRUE(op);
  // Holds the load at its last step, so the frames below can observe it waiting without the scene
  // being swapped.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  for (int i = 0; i < 5; ++i) {
    f.Step();
    progress.push_back(op->progress());
  }
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // Still the fixture's own scene; holding back activation leaves the current one in place.
  EXPECT_EQ(f.world.activeScene().name(), "Test");
  op->allowSceneActivation = true;
  f.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(f.world.activeScene().name(), "One");
  EXPECT_EQ(f.world.activeScene().buildIndex(), 1);
  EXPECT_NE(f.world.Find("One"), nullptr);

  // A scene missing from disk is an error; the current scene stays.
  EXPECT_TRUE(f.world.scenes().LoadScene(0));
  // LoadScene returned true because index 0 is in the build list. The unreadable file shows up in
  // the log, not in the return value.
  EXPECT_EQ(f.world.activeScene().name(), "One");
  EXPECT_TRUE(Log::Contains("cannot open file"));
  SetContentRoot(oldRoot);
  fs::remove_all(dir);
}

TEST_F(SceneFileTest, ReferencesByNameReachEntitiesBuiltBeforeAndMissingNamesAreAnError) {
  f.LoadJson(Json::parse(R"({"entities": [
      {"name": "HUD", "children": [{"name": "Label"}]},
      {"name": "Car", "components": [{"type": "Car", "fields": {"driver": {"find": "HUD/Label"}, "outside": {"find": "HUD"}}}]}]})"));
  auto* car = f.world.Find("Car")->GetComponent<Car>();
  // A slash walks down from parent to child, so "HUD/Label" names the Label below HUD.
  EXPECT_EQ(car->driver.get(), f.world.Find("HUD/Label"));
  EXPECT_EQ(car->outside.get(), f.world.Find("HUD"));
  EXPECT_THROW(f.LoadJson(Json::parse(R"({"entities": [{"name": "Car", "components": [{"type": "Car", "fields": {"driver": {"find": "Nobody"}}}]}]})")),
               SceneError);
}

TEST_F(SceneFileTest, PersistentEntitiesSurviveSceneLoads) {
  Entity* keep = f.Create("Keep");
  Entity* drop = f.Create("Drop");
  // These go null when their entity is destroyed, so they can be tested after the load, when the
  // raw pointer drop may no longer be used.
  Ref<Entity> rk = keep, rd = drop;
  f.world.DontDestroyOnLoad(*keep);
  f.LoadJson(Json::parse(R"({"entities": []})"), "Next");
  EXPECT_TRUE(rk);
  EXPECT_FALSE(rd);
  // The same object is found again, not a copy moved into the new scene.
  EXPECT_EQ(f.world.Find("Keep"), keep);
}
