// Building and caching: a cache hit skips the build, changed input rebuilds, a damaged cache file
// is ignored and replaced, scene loads build on their own, tiling or threads do not change the
// result, and without a home for the cache nothing is cached.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "engine/navigation/NavMeshCache.h"

#include "NavTestScene.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationTypes.h"

namespace engine::test {
namespace {

// Runs the builder on small scenes and judges it by the returned NavMeshBuildReport, by path
// queries on the resulting mesh and by the bytes of the cache file. A typical test lays out a
// scene, builds, changes one thing, builds again and compares the two reports. The inherited cache
// member has already pointed SKYREACH_CACHE_DIR at a new directory when a test body starts, so the
// first cached build of an input is a miss. Environment and working folder belong to the whole
// process, so tests that change them put them back before they end.
class NavMeshBuilderTest : public NavTest {};

// A file that cannot be opened gives an empty vector, not an error, so callers must check the size
// when they rely on the content.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Truncating matters for the shorter replacements: no tail of the old file survives. The stream
// closes on return, so the next build reads the complete new content.
void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(NavMeshBuilderTest, SecondBuildOfTheSameInputLoadsTheCacheInsteadOfBuilding) {
  Street();
  const NavMeshBuildReport first = Build();
  ASSERT_TRUE(first.ok);
  EXPECT_FALSE(first.fromCache);
  EXPECT_GT(first.threads, 0);
  EXPECT_TRUE(std::filesystem::exists(first.cacheFile));
  EXPECT_EQ(std::filesystem::path(first.cacheFile).parent_path(), std::filesystem::path(cache.path) / "navmesh");
  // Taken before the second build, because queries go to whichever mesh is current and the first
  // mesh's answer is needed for comparison.
  NavMeshPath built;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, built));

  const NavMeshBuildReport second = Build();
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.threads, 0) << "no tile was built";
  EXPECT_EQ(second.cacheFile, first.cacheFile);
  EXPECT_EQ(second.polygons, first.polygons);
  EXPECT_EQ(second.tiles, first.tiles);
  NavMeshPath loaded;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, loaded));
  ASSERT_EQ(loaded.corners.size(), built.corners.size());
  for (size_t i = 0; i < built.corners.size(); ++i) EXPECT_EQ(loaded.corners[i], built.corners[i]);
}

TEST_F(NavMeshBuilderTest, ChangedSourcesOrSettingsRebuild) {
  Street();
  const NavMeshBuildReport first = Build();
  ASSERT_TRUE(first.ok);
  Entity* building = f.world.Find("Building");
  // The building is 4 m deep, so at z = 8 it covers z 6 to 10 and leaves the straight line along z
  // = 0 open. The path then has just its two end points as corners.
  building->transform().SetPosition({0, 1.5f, 8});
  const NavMeshBuildReport moved = Build();
  EXPECT_FALSE(moved.fromCache);
  EXPECT_NE(moved.inputHash, first.inputHash);
  EXPECT_NE(moved.cacheFile, first.cacheFile);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.corners.size(), 2u) << "the way is free now";

  // A copy, so the system's own settings keep their radius while this test varies it.
  NavMeshBuildSettings wider = f.world.GetOrAddSystem<NavigationSystem>().buildSettings;
  wider.agentRadius = 1.0f;
  const NavMeshBuildReport resized = NavMeshBuilder::BuildNow(wider, true);
  EXPECT_FALSE(resized.fromCache);
  EXPECT_NE(resized.inputHash, moved.inputHash);
  wider.buildThreads = 3;  // not part of the result, so not part of the key
  // A hit is possible because the build with radius 1 just above stored its result under the same
  // key.
  EXPECT_TRUE(NavMeshBuilder::BuildNow(wider, true).fromCache);
}

TEST_F(NavMeshBuilderTest, DamagedCacheFileIsIgnoredWithOneLogLineAndReplaced) {
  Street();
  const NavMeshBuildReport first = Build();
  ASSERT_TRUE(first.ok);
  const std::vector<char> good = ReadAll(first.cacheFile);
  ASSERT_GT(good.size(), 200u);
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<char> flipped = good;
  // XOR with a nonzero value always changes the byte. Length and first byte stay as they were, so
  // the damage shows only in the content.
  flipped[flipped.size() / 2] ^= 0x5a;
  std::vector<char> wrongMagic = good;
  wrongMagic[0] = 'X';
  const Case cases[] = {
      {"a flipped byte", flipped},
      {"truncated", std::vector<char>(good.begin(), good.begin() + static_cast<long>(good.size() / 3))},
      {"empty", {}},
      {"another file", wrongMagic},
  };
  // Scene and settings stay the same in all rounds, so every build looks up the same file, and
  // each round overwrites what the previous one repaired.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(first.cacheFile, c.bytes);
    // Limits the count below to messages from this round's first build.
    Log::Clear();
    const NavMeshBuildReport r = Build();
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.polygons, first.polygons);
    int lines = 0;
    for (const LogLine& l : Log::Lines())
      if (l.text.find("navmesh cache: ignoring") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(Build().fromCache) << "the rebuilt mesh was written back";
  }
}

TEST_F(NavMeshBuilderTest, SceneLoadBuildsTheMeshAndTheNextLoadUsesTheCache) {
  RegisterNavigationTypes();
  const Json doc = Json::parse(R"({ "entities": [
    { "id": 1, "name": "Ground", "transform": { "position": [0, -0.5, 0] },
      "components": [ { "type": "NavMeshSource", "fields": { "size": [40, 1, 40] } } ] },
    { "id": 2, "name": "Block", "transform": { "position": [0, 1.5, 0] },
      "components": [ { "type": "NavMeshSource", "fields": { "size": [4, 3, 4], "area": 0 } } ] },
    { "id": 3, "name": "Walker", "transform": { "position": [-8, 0, 0] },
      "components": [ { "type": "NavMeshAgent", "fields": { "speed": 5, "stoppingDistance": 0.2 } } ] }
  ] })");
  // No Build() call follows: the load alone has to produce the mesh.
  f.LoadJson(doc, "Street");
  NavigationSystem& sys = f.world.GetOrAddSystem<NavigationSystem>();
  ASSERT_TRUE(NavMesh::HasMesh());
  EXPECT_FALSE(sys.lastBuild().fromCache);
  auto* walker = f.world.Find("Walker")->GetComponent<NavMeshAgent>();
  EXPECT_TRUE(walker->isOnNavMesh());
  EXPECT_FLOAT_EQ(walker->speed, 5);
  ASSERT_TRUE(walker->SetDestination({8, 0, 0}));
  // The way is a little over 16 m with the detour around the block. At speed 5 that takes about
  // 3.5 s, so 6 s leaves room for starting and stopping.
  f.StepSeconds(6);
  EXPECT_LE(walker->remainingDistance(), 0.2f);

  // The system reference from before this load is used again, so the system has to outlive a scene
  // load. The walker is looked up anew, as the load creates its entities again.
  f.LoadJson(doc, "Street");
  EXPECT_TRUE(sys.lastBuild().fromCache);
  EXPECT_TRUE(f.world.Find("Walker")->GetComponent<NavMeshAgent>()->isOnNavMesh());
}

TEST_F(NavMeshBuilderTest, TilingAndThreadsGiveTheSameMeshBehaviour) {
  Street();
  // The second obstacle on the diagonal query: the line x = z enters its footprint at 9.5 and
  // leaves it at 10.5, after already crossing the building at the origin.
  Building({12, 0, 9}, {5, 3, 3}, "Kiosk");
  NavMeshBuildSettings s;
  // Zero turns tiling off: the whole ground becomes a single tile, which serves as the reference
  // for the tiled path.
  s.tileSize = 0;
  ASSERT_TRUE(NavMeshBuilder::BuildNow(s, false).ok);
  EXPECT_EQ(f.world.GetOrAddSystem<NavigationSystem>().lastBuild().tiles, 1);
  NavMeshPath solo;
  ASSERT_TRUE(NavMesh::CalculatePath({-20, 0, -20}, {20, 0, 20}, NavMesh::AllAreas, solo));

  s.tileSize = 32;  // 9.6 m tiles: the path crosses many tile borders
  s.buildThreads = 1;
  const NavMeshBuildReport one = NavMeshBuilder::BuildNow(s, true);
  // 60 m of ground at 9.6 m a tile is 6.25 tiles a side, or about 39 by area.
  EXPECT_GT(one.tiles, 30);
  NavMeshPath tiled;
  ASSERT_TRUE(NavMesh::CalculatePath({-20, 0, -20}, {20, 0, 20}, NavMesh::AllAreas, tiled));
  EXPECT_EQ(tiled.status, NavMeshPathStatus::PathComplete);
  // Tile borders split polygons, which can shift the polygon corridor the search picks: a few
  // percent at most.
  EXPECT_NEAR(tiled.length(), solo.length(), solo.length() * 0.03f);

  const std::vector<char> single = ReadAll(one.cacheFile);
  // The thread count is not part of the key, so with the file still there the next build would
  // load it and run no threads at all. Its bytes are read first for the comparison.
  std::filesystem::remove(one.cacheFile);
  s.buildThreads = 8;
  const NavMeshBuildReport many = NavMeshBuilder::BuildNow(s, true);
  EXPECT_EQ(many.threads, 8);
  EXPECT_EQ(many.cacheFile, one.cacheFile);
  EXPECT_TRUE(ReadAll(many.cacheFile) == single) << "parallel tiles build the same bytes";
}

TEST_F(NavMeshBuilderTest, NoSourcesMeansNoMesh) {
  Street();
  // A mesh has to exist first; otherwise the last check could not show that a failed build drops
  // the old one.
  ASSERT_TRUE(Build().ok);
  // Inactive entities do not count as sources, so this empties the input without destroying
  // anything.
  for (Entity* e : f.world.AllEntities()) e->SetActive(false);
  const NavMeshBuildReport r = Build();
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(NavMesh::HasMesh());
}

/// Sets (or, for null, unsets) an environment variable for the object's lifetime.
class EnvOverride {
 public:
  // Only the pointer to the name is kept, so it must outlive the object; string literals do.
  EnvOverride(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvOverride() {
    // An empty optional means the variable did not exist, which is restored by unsetting it, not
    // by setting it to an empty string.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  // A copy would restore the variable a second time, at the end of its own lifetime.
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(NavMeshBuilderTest, TheCacheFolderFollowsTheEnvironmentAndIsNoneWithoutAHome) {
  struct Case {
    const char *own, *xdg, *home, *expected;
  };
  // Precedence runs from left to right. The first variable names the folder itself, the second
  // gets "skyreach" appended and the third ".cache/skyreach"; "navmesh" is added in each case.
  const Case cases[] = {
      {"/c/own", "/c/xdg", "/h", "/c/own/navmesh"},
      {nullptr, "/c/xdg", "/h", "/c/xdg/skyreach/navmesh"},
      {nullptr, nullptr, "/h", "/h/.cache/skyreach/navmesh"},
      {nullptr, "", "/h", "/h/.cache/skyreach/navmesh"},
      {nullptr, nullptr, nullptr, ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("expected '") + c.expected + "'");
    // These replace the value set by the fixture and are undone at the end of each round, so no
    // case sees the variables of the one before.
    EnvOverride own("SKYREACH_CACHE_DIR", c.own), xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(NavMeshCache::Directory(), c.expected);
    // The key is arbitrary: only whether a path is returned matters here, not the file's name.
    EXPECT_EQ(NavMeshCache::PathFor(1).empty(), std::string(c.expected).empty());
  }
}

TEST_F(NavMeshBuilderTest, WithoutAHomeTheMeshIsBuiltEveryTimeWithOneLogLineAndNothingIsWritten) {
  Street();
  EnvOverride own("SKYREACH_CACHE_DIR", nullptr), xdg("XDG_CACHE_HOME", nullptr), home("HOME", nullptr);
  // The working folder is where the old fallback (./.cache) wrote.
  const std::filesystem::path before = std::filesystem::current_path();
  // Lies inside the fixture's temporary directory, which still exists though its variable is
  // unset, so it is removed together with it.
  const std::filesystem::path work = std::filesystem::path(cache.path) / "work";
  std::filesystem::create_directories(work);
  // A relative path used by the cache would now write into this empty folder, where the check
  // below finds it.
  std::filesystem::current_path(work);
  Log::Clear();
  const NavMeshBuildReport first = Build();
  const NavMeshBuildReport second = Build();
  // Restored before any check and before the fixture deletes the folder, so the process is never
  // left in a removed directory.
  std::filesystem::current_path(before);
  for (const NavMeshBuildReport* r : {&first, &second}) {
    EXPECT_TRUE(r->ok);
    EXPECT_FALSE(r->fromCache);
    EXPECT_TRUE(r->cacheFile.empty()) << r->cacheFile;
  }
  EXPECT_EQ(second.polygons, first.polygons);
  NavMeshPath path;
  EXPECT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_TRUE(std::filesystem::is_empty(work));
  int lines = 0;
  for (const LogLine& l : Log::Lines()) lines += l.text.find("built meshes are not cached") != std::string::npos;
  EXPECT_EQ(lines, 1) << "said once, not at every build";
}

}  // namespace
}  // namespace engine::test
