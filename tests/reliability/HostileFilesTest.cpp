// Hostile files through every loader: the bad-file corpus in tests/data/bad (each file rejected
// with one clear error naming the file, and the entity or field where expect.json says so) and
// property-based runs that mutate the real content files (nothing crashes, hangs or allocates
// without bound; whatever is rejected names its file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Game.h"
#include "support/ProgramRun.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/ClipLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Template.h"
#include "engine/input/InputScript.h"
#include "engine/platform/SettingsStore.h"
#include "support/SceneFixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using skyreach::test::ReadFile;
using skyreach::test::ScratchDir;

const fs::path kBad = SKYREACH_BAD_DATA_DIR;

std::vector<fs::path> FilesIn(const std::string& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(kBad / folder))
    if (entry.is_regular_file()) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ErrorLines() {
  std::vector<std::string> out;
  for (const LogLine& line : Log::Lines())
    if (line.level == LogLevel::Error) out.push_back(line.text);
  return out;
}

/// What one load reported: the exception it threw (if any) and the error lines it logged.
struct Outcome {
  bool threw = false;
  std::string thrown;
  std::vector<std::string> logged;
  std::vector<std::string> All() const {
    std::vector<std::string> all = logged;
    if (threw) all.insert(all.begin(), thrown);
    return all;
  }
};

template <class Fn>
Outcome Attempt(Fn&& load) {
  Log::Clear();
  Outcome o;
  try {
    load();
  } catch (const std::exception& e) {
    o.threw = true;
    o.thrown = e.what();
  }
  o.logged = ErrorLines();
  return o;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n  " + l;
  return s;
}

/// The corpus' expected phrases: {"scenes/x.json": ["entity 'Box'", "field 'mass'"], ...}.
const Json& Expectations() {
  static const Json expect = Json::parse(ReadFile(kBad / "expect.json"));
  return expect;
}

class HostileFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skyreach::RegisterAllTypes();
    ProjectSettings::Get().Load(ContentPath("project.json"));  // the layer and tag names content uses
  }
  void SetUp() override {
    Log::SetEchoLevel(static_cast<LogLevel>(99));  // the lines stay in the log for the checks
    savedRoot_ = ContentRoot();
    TemplateLibrary::Get().Clear();
  }
  void TearDown() override {
    SetContentRoot(savedRoot_);
    TemplateLibrary::Get().Clear();
    ClipLibrary::Reload();
  }

  /// One rejection naming `file` (as `named`) with the corpus' expected phrases. `allowCause`
  /// lets a second line name a broken file that this one uses (a template, an include).
  void ExpectRejected(const fs::path& file, const Outcome& o, const std::string& named, size_t maxReports = 1) {
    const std::string rel = fs::relative(file, kBad).string();
    const std::vector<std::string> all = o.All();
    ASSERT_FALSE(all.empty()) << rel << " was accepted";
    EXPECT_LE(all.size(), maxReports) << rel << " gave more than one error:" << Joined(all);
    const std::string& report = all.front();
    EXPECT_NE(report.find(named), std::string::npos) << rel << ": the error does not name the file:" << Joined(all);
    if (Expectations().contains(rel)) {
      for (const Json& phrase : Expectations()[rel]) {
        EXPECT_NE(report.find(phrase.get<std::string>()), std::string::npos)
            << rel << ": expected \"" << phrase.get<std::string>() << "\" in:" << Joined(all);
      }
    }
    checked_.push_back(rel);
  }

  std::string savedRoot_;
  std::vector<std::string> checked_;
};

TEST_F(HostileFilesTest, EveryBadSceneIsOneErrorNamingTheFileAndNothingOfItStays) {
  SetContentRoot(kBad.string());  // templates and includes the scenes name live in the corpus
  test::SceneFixture f;
  Entity* keeper = f.Create("Keeper");
  for (const fs::path& file : FilesIn("scenes")) {
    const std::string path = file.string();
    const Outcome o = Attempt([&] { f.world.scenes().LoadSceneFromJson(SceneLoader::ReadJsonFile(path), "Bad", -1, path); });
    // A scene instancing a broken template also gets the template's own load error.
    ExpectRejected(file, o, path, file.filename().string().rfind("template-", 0) == 0 ? 2 : 1);
    EXPECT_EQ(f.world.scenes().activeScene().name(), "Test") << file << ": the current scene must stay";
    EXPECT_EQ(f.world.AllEntities().size(), 1u) << file << ": entities of the broken file were left behind";
    EXPECT_TRUE(keeper->alive());
  }
  EXPECT_GE(checked_.size(), 60u);
}

TEST_F(HostileFilesTest, EveryBadTemplateFailsToSpawnWithOneErrorNamingItsFile) {
  SetContentRoot(kBad.string());
  test::SceneFixture f;
  for (const fs::path& file : FilesIn("templates")) {
    const std::string name = file.stem().string();
    if (name == "Plain" || name.rfind("Part", 0) == 0) continue;  // good templates the others use
    Entity* spawned = nullptr;
    const Outcome o = Attempt([&] {
      auto t = TemplateLibrary::Get().Find(name);
      if (t) spawned = f.world.Instantiate(*t, Vector3::zero, Quaternion::identity, nullptr);
    });
    EXPECT_EQ(spawned, nullptr) << name;
    ExpectRejected(file, o, file.string());
    EXPECT_TRUE(f.world.AllEntities().empty()) << name << ": a failed spawn left entities behind";
  }
}

// A spawner in its own template: every spawn's Awake spawns again. The nesting cap ends it.
class SpawnOnAwake : public Component {
 public:
  TemplateRef spawn;  // template spawned in Awake (unset: none)
  static void Reflect(TypeBuilder<SpawnOnAwake>& t) { t.field("spawn", &SpawnOnAwake::spawn); }
  void Awake() override {
    if (auto t = spawn.get()) World::Current().Instantiate(*t, Vector3::zero, Quaternion::identity, nullptr);
  }
};

TEST_F(HostileFilesTest, ATemplateWhoseComponentSpawnsItselfStopsAtTheNestingCapWithOneError) {
  RegisterType<SpawnOnAwake>();
  test::SceneFixture f;
  TemplateLibrary::Get().Add("Spawner", Json::parse(R"({"name": "Spawner",
      "components": [{"type": "SpawnOnAwake", "fields": {"spawn": "Spawner"}}]})"));
  const Outcome o = Attempt([&] { f.world.Instantiate(*TemplateLibrary::Get().Find("Spawner"), Vector3::zero, Quaternion::identity, nullptr); });
  ASSERT_EQ(o.logged.size(), 1u) << Joined(o.logged);
  EXPECT_NE(o.logged[0].find("spawns nest deeper than"), std::string::npos) << o.logged[0];
  EXPECT_LE(f.world.AllEntities().size(), 40u) << "the spawns must stop";
  f.Step(3);
}

TEST_F(HostileFilesTest, EveryBadAnimatorControllerIsOneErrorNamingTheFile) {
  SetContentRoot(kBad.string());
  for (const fs::path& file : FilesIn("animation")) {
    const std::string name = file.filename().string().substr(0, file.filename().string().find('.'));
    std::shared_ptr<AnimatorController> ctrl;
    const Outcome o = Attempt([&] { ctrl = AnimatorController::Load(name); });
    EXPECT_EQ(ctrl, nullptr) << name;
    ExpectRejected(file, o, "animation/" + name + ".controller.json");
  }
}

TEST_F(HostileFilesTest, EveryBadProjectFileIsOneErrorNamingTheFileAndField) {
  for (const fs::path& file : FilesIn("project")) {
    ProjectSettings settings;
    const Outcome o = Attempt([&] { settings.Load(file.string()); });
    ExpectRejected(file, o, file.string());
  }
}

TEST_F(HostileFilesTest, EveryBadInputScriptIsOneErrorNamingTheFileAndEvent) {
  for (const fs::path& file : FilesIn("scripts")) {
    InputScript script;
    const Outcome o = Attempt([&] { script.Load(file.string()); });
    ExpectRejected(file, o, file.string());
  }
}

TEST_F(HostileFilesTest, EveryDamagedSettingsStoreIsSetAsideAndAFreshOneStarts) {
  ScratchDir dir("bad-prefs");
  for (const fs::path& file : FilesIn("settings")) {
    const fs::path copy = dir.path() / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    const std::string original = ReadFile(copy);

    std::string error;
    EXPECT_EQ(SettingsStore::Open(copy.string(), &error), nullptr) << file;
    EXPECT_NE(error.find(copy.string()), std::string::npos) << error;
    EXPECT_TRUE(ReadFile(copy) == original) << file << ": Open leaves a damaged file as it was";

    Log::Clear();
    std::string aside;
    auto store = SettingsStore::OpenOrSetAside(copy.string(), &error, &aside);
    ASSERT_NE(store, nullptr) << file << ": " << error;
    EXPECT_TRUE(store->All().empty()) << file << ": the fresh store starts with the defaults";
    EXPECT_TRUE(store->SetInt("Coins", 5));
    EXPECT_EQ(aside, copy.string() + ".corrupt");
    EXPECT_TRUE(ReadFile(aside) == original) << file << ": the damaged file is kept, renamed";
    int warnings = 0;
    for (const LogLine& line : Log::Lines())
      if (line.level == LogLevel::Warning && line.text.find(copy.string()) != std::string::npos &&
          line.text.find("set aside as") != std::string::npos)
        ++warnings;
    EXPECT_EQ(warnings, 1) << file;
    store.reset();
    EXPECT_EQ(SettingsStore::Open(copy.string(), &error)->GetInt("Coins"), 5) << error;
  }
}

TEST_F(HostileFilesTest, BadSoundFilesAreRejectedOrReadNoFurtherThanTheirBytes) {
  for (const fs::path& file : FilesIn("audio")) {
    std::string error;
    auto clip = AudioClip::LoadWav(file.string(), &error);
    if (!clip) {
      EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    } else {
      // A data chunk that claims more than the file holds keeps what is there.
      EXPECT_LE(clip->samples.size() * sizeof(int16_t), fs::file_size(file) * 2) << file;
    }
  }
}

TEST_F(HostileFilesTest, HugeFilesAndEndlessStreamsAreRefusedBeforeTheyAreRead) {
  ScratchDir dir("huge");
  const fs::path huge = dir.path() / "huge.json";
  { std::ofstream(huge) << "{\"entities\": ["; }
  fs::resize_file(huge, 100u << 20);  // a sparse 100 MB claim: refused by its size
  const std::vector<std::string> paths = {huge.string(), "/dev/zero"};
  for (const std::string& path : paths) {
    const Outcome o = Attempt([&] { SceneLoader::ReadJsonFile(path); });
    ASSERT_TRUE(o.threw) << path;
    EXPECT_NE(o.thrown.find(path), std::string::npos) << o.thrown;
    EXPECT_NE(o.thrown.find("larger than"), std::string::npos) << o.thrown;
  }
  const Outcome folder = Attempt([&] { SceneLoader::ReadJsonFile(dir.path().string()); });
  EXPECT_NE(folder.thrown.find("cannot open"), std::string::npos) << folder.thrown;
}

TEST_F(HostileFilesTest, EveryCorpusFileWithExpectationsExists) {
  for (auto it = Expectations().begin(); it != Expectations().end(); ++it)
    EXPECT_TRUE(fs::exists(kBad / it.key())) << "expect.json names a missing file: " << it.key();
}

// ---------------------------------------------------------------- property-based: mutated content

/// Hostile replacements for a value somewhere in a document.
Json HostileValue(std::mt19937& rng) {
  static const std::vector<Json> values = {
      nullptr, true, false, 0, -1, 1e39, -1e300, 3.4e38, 9223372036854775807LL, 18446744073709551615ULL,
      "", "NaN", "Infinity", "-inf", "../../etc/passwd", "#zzzzzz", Json::array(), Json::object(),
      Json::array({1, 2}), Json::array({"NaN", "NaN", "NaN"}), Json{{"id", 1}}, Json{{"instance", 4000000000LL}},
      std::string(5000, 'x')};
  if (rng() % 10 == 0) {  // nested lists a few hundred levels deep
    Json deep = Json::array();
    for (int i = 0; i < 300; ++i) deep = Json::array({std::move(deep)});
    return deep;
  }
  return values[rng() % values.size()];
}

/// Every value of the document, in document order (for picking one to damage).
void CollectNodes(Json& j, std::vector<Json*>& out) {
  out.push_back(&j);
  if (j.is_object() || j.is_array())
    for (auto& child : j) CollectNodes(child, out);
}

/// One random mutation of a document's text: byte damage, or a structural change of its tree.
std::string Mutate(const std::string& text, std::mt19937& rng) {
  std::string s = text;
  switch (rng() % 8) {
    case 0:  // truncated
      return s.substr(0, rng() % std::max<size_t>(1, s.size()));
    case 1:  // a few flipped bytes
      for (int i = 0; i < 1 + static_cast<int>(rng() % 4); ++i) s[rng() % s.size()] = static_cast<char>(rng() % 256);
      return s;
    case 2: {  // a slice repeated
      const size_t a = rng() % s.size(), n = rng() % std::min<size_t>(200, s.size() - a);
      return s.insert(a, s.substr(a, n));
    }
    default:
      break;
  }
  Json doc = Json::parse(text, nullptr, false, /*ignore_comments=*/true);
  if (doc.is_discarded()) return s;
  std::vector<Json*> nodes;
  CollectNodes(doc, nodes);
  Json& node = *nodes[rng() % nodes.size()];
  switch (rng() % 5) {
    case 0:  // a hostile value in place of any value
      node = HostileValue(rng);
      break;
    case 1:  // a key removed
      if (node.is_object() && !node.empty()) {
        auto it = node.begin();
        std::advance(it, static_cast<long>(rng() % node.size()));
        node.erase(it.key());
      } else {
        node = HostileValue(rng);
      }
      break;
    case 2:  // an unknown key
      if (node.is_object()) node["unexpected" + std::to_string(rng() % 3)] = HostileValue(rng);
      else node = HostileValue(rng);
      break;
    case 3:  // a list element repeated: duplicate ids, names, states
      if (node.is_array() && !node.empty()) node.push_back(node[rng() % node.size()]);
      else node = HostileValue(rng);
      break;
    default:  // a key's value given to another key (wrong types everywhere)
      if (node.is_object() && node.size() >= 2) {
        auto a = node.begin(), b = node.begin();
        std::advance(a, static_cast<long>(rng() % node.size()));
        std::advance(b, static_cast<long>(rng() % node.size()));
        std::swap(*a, *b);
      } else {
        node = HostileValue(rng);
      }
      break;
  }
  return doc.dump();
}

int Iterations() {
  const char* env = std::getenv("SKYREACH_MUTATION_ITERATIONS");
  return env && *env ? std::max(1, std::atoi(env)) : 150;
}

// A content folder the mutated files are written into: the real animation files (the hero's
// template names its controller), the template being mutated, links to the other folders.
class MutatedContentTest : public HostileFilesTest {
 protected:
  void SetUp() override {
    HostileFilesTest::SetUp();
    fs::copy(fs::path(savedRoot_) / "animation", content_.path() / "animation");
    fs::create_directories(content_.path() / "templates");
    fs::create_directories(content_.path() / "scenes");
    // The templates the hero instances (its weapons...) as they are; Hero.json is the mutant.
    for (const auto& entry : fs::directory_iterator(fs::path(savedRoot_) / "templates"))
      if (entry.path().filename() != "Hero.json")
        fs::create_symlink(fs::absolute(entry.path()), content_.path() / "templates" / entry.path().filename());
    // Everything else the scenes include (the ad layer, materials...) as it is.
    for (const auto& entry : fs::directory_iterator(savedRoot_))
      if (entry.is_directory() && !fs::exists(content_.path() / entry.path().filename()))
        fs::create_directory_symlink(fs::absolute(entry.path()), content_.path() / entry.path().filename());
    SetContentRoot(content_.path().string());
    ClipLibrary::Reload();
  }
  fs::path Original(const std::string& rel) const { return fs::path(savedRoot_) / rel; }

  /// Loads `runs` mutations of `original`: each is accepted, or rejected naming `named`.
  template <class Load>
  void Run(const fs::path& original, const fs::path& target, const std::string& named, Load&& load, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string text = ReadFile(original);
    ASSERT_FALSE(text.empty()) << original;
    // The unmutated document loads: otherwise every mutant would be rejected for the same reason.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
    const Outcome clean = Attempt([&] { load(); });
    ASSERT_FALSE(clean.threw) << original << " does not load as it is: " << clean.thrown;
    int rejected = 0;
    for (int i = 0; i < Iterations(); ++i) {
      const std::string mutated = Mutate(text, rng);
      std::ofstream(target, std::ios::binary | std::ios::trunc) << mutated;
      const Outcome o = Attempt([&] { load(); });
      const std::vector<std::string> all = o.All();
      if (o.threw) {
        ++rejected;
        EXPECT_NE(o.thrown.find(named), std::string::npos)
            << original << " mutation " << i << " (seed " << seed << "): the error does not name the file:" << Joined(all)
            << "\n--- file:\n" << mutated.substr(0, 2000);
      }
    }
    RecordProperty(original.filename().string() + " rejected", rejected);
  }

  ScratchDir content_{"mutated"};
};

TEST_F(MutatedContentTest, MutatedScenesLoadOrAreRejectedNamingTheFileAndTheWorldKeepsRunning) {
  test::SceneFixture f;
  int seed = 1;
  for (const std::string scene : {"scenes/test/ScriptProbe.json", "scenes/test/HeroWalk.json", "scenes/MainMenu.json", "scenes/Splash.json"}) {
    fs::copy_file(Original("templates/Hero.json"), content_.path() / "templates/Hero.json", fs::copy_options::overwrite_existing);
    const fs::path target = content_.path() / "scenes/mutant.json";
    Run(Original(scene), target, target.string(), [&] {
      f.world.scenes().LoadSceneFromJson(SceneLoader::ReadJsonFile(target.string()), "Mutant", -1, target.string());
      f.Step(2);  // what was accepted also runs
    }, static_cast<unsigned>(seed++));
    f.world.scenes().NewEmptyScene("Test");
    f.Step(1);
  }
}

TEST_F(MutatedContentTest, MutatedTemplatesSpawnOrFailNamingTheFile) {
  test::SceneFixture f;
  const fs::path target = content_.path() / "templates/Hero.json";
  Run(Original("templates/Hero.json"), target, target.string(), [&] {
    TemplateLibrary::Get().Clear();
    auto t = TemplateLibrary::Get().Find("Hero");
    Entity* e = t ? f.world.Instantiate(*t, Vector3::zero, Quaternion::identity, nullptr) : nullptr;
    f.Step(2);
    if (e) World::Current().Destroy(e);
    f.Step(1);
    // Spawning reports through the log: a failure names the template's file, or, for a
    // template the hero spawns later by a (mutated) name, the file looked for.
    const std::string folder = (content_.path() / "templates").string() + "/";
    for (const std::string& line : ErrorLines())
      if (line.find("spawn failed") != std::string::npos || line.find("cannot be loaded") != std::string::npos) {
        EXPECT_TRUE(line.find(target.string()) != std::string::npos || line.find(folder) != std::string::npos) << line;
      }
  }, 11);
}

TEST_F(MutatedContentTest, MutatedAnimatorControllersLoadOrFailNamingTheFile) {
  for (const std::string name : {"Humanoid", "Pedestrian"}) {
    const std::string rel = "animation/" + name + ".controller.json";
    const fs::path target = content_.path() / "animation/Mutant.controller.json";
    Run(Original(rel), target, "Mutant.controller.json", [&] {
      if (!AnimatorController::Load("Mutant")) {
        for (const std::string& line : ErrorLines()) EXPECT_NE(line.find("Mutant.controller.json"), std::string::npos) << line;
      }
    }, 21);
  }
}

TEST_F(MutatedContentTest, MutatedProjectFilesAndInputScriptsLoadOrFailNamingTheFile) {
  const fs::path project = content_.path() / "project.json";
  Run(Original("project.json"), project, project.string(), [&] {
    ProjectSettings settings;
    settings.Load(project.string());
  }, 31);
  const fs::path scriptFile = content_.path() / "script.json";
  const fs::path original = content_.path() / "script-original.json";
  std::ofstream(original) << R"({ "events": [
    { "t": 0.0, "axis": "Horizontal", "value": 1 }, { "t": 0.5, "button": "Jump", "down": true },
    { "t": 1.0, "key": "c", "down": true }, { "t": 1.5, "pointer": "down", "id": 0, "x": 120, "y": 80 },
    { "t": 1.8, "pointer": "down", "mouse": true, "button": 0, "x": 480, "y": 270 },
    { "t": 2.0, "call": { "entity": "GameManager", "component": "GameManager", "method": "LoadScene", "arg": 2 } } ] })";
  Run(original, scriptFile, scriptFile.string(), [&] {
    InputScript script;
    script.Load(scriptFile.string());
  }, 41);
}

}  // namespace
}  // namespace engine
