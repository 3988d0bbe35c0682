// Every file the program writes is one the user named on the command line, or lies in its own
// folders under the user's home (the data folder of the settings store, the cache folder of the
// nav mesh); nothing lands in the working folder or anywhere else, also without a home. No option
// that writes has a default path.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using skyreach::test::ProgramResult;
using skyreach::test::ScratchDir;
using skyreach::test::SkyreachBinary;
using skyreach::test::SpawnOptions;
using skyreach::test::SpawnProgram;
namespace fs = std::filesystem;

class WrittenPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"cwd", "home", "tmp", "out"}) fs::create_directories(root_.path() / sub);
    // A bare environment: the user's folders are the scratch home, temporary files go to tmp.
    env_ = {"PATH=/usr/bin:/bin", "HOME=" + (root_.path() / "home").string(), "TMPDIR=" + (root_.path() / "tmp").string(),
            "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};
    for (const char* keep : {"SKYREACH_CONTENT_DIR", "LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* v = std::getenv(keep)) env_.push_back(std::string(keep) + "=" + v);
  }

  ProgramResult Run(std::vector<std::string> args) {
    SpawnOptions o;
    o.env = &env_;
    o.cwd = root_.path() / "cwd";
    return SpawnProgram(SkyreachBinary(), std::move(args), root_.path() / "stderr.txt", {}, o);
  }
  /// Every file under the scratch folders, relative to the scratch root (stderr.txt aside).
  std::set<std::string> Written() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_.path()))
      if (e.is_regular_file() && e.path().filename() != "stderr.txt") out.insert(fs::relative(e.path(), root_.path()).string());
    return out;
  }
  /// The files outside the given paths and the program's own folders.
  std::vector<std::string> Strays(const std::set<std::string>& given) const {
    std::vector<std::string> out;
    for (const std::string& f : Written()) {
      const bool own = f.rfind("home/.local/share/Skyreach/Skyreach/", 0) == 0 || f.rfind("home/.cache/skyreach/", 0) == 0;
      if (!own && !given.count(f)) out.push_back(f);
    }
    return out;
  }
  std::string Out(const std::string& name) const { return (root_.path() / "out" / name).string(); }

  ScratchDir root_{"written-paths"};
  std::vector<std::string> env_;
};

TEST_F(WrittenPaths, EveryWritingOptionWritesWhereItIsToldAndNothingElseLandsOutsideTheOwnFolders) {
  // Windowed (offscreen) for the screenshot; every option that writes, given a path.
  const ProgramResult r = Run({"--scene", "Test", "--frames", "5", "--frame-time", "0.033", "--prefs", Out("p.db"), "--dump",
                               Out("d.json"), "--record", Out("r.log"), "--stats", Out("s.jsonl"), "--screenshot", Out("shot.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::set<std::string> written = Written();
  for (const char* f : {"out/p.db", "out/d.json", "out/r.log", "out/s.jsonl", "out/shot.png"})
    EXPECT_TRUE(written.count(f)) << f << " was not written";
  // The store's journal files sit next to it.
  const std::vector<std::string> strays = Strays({"out/p.db", "out/p.db-wal", "out/p.db-shm", "out/p.db-journal", "out/d.json",
                                                  "out/r.log", "out/s.jsonl", "out/shot.png"});
  EXPECT_TRUE(strays.empty()) << "written outside the given paths and the own folders: " << strays.front();
  EXPECT_TRUE(fs::is_empty(root_.path() / "cwd"));
}

TEST_F(WrittenPaths, WithoutPrefsTheStoreLivesInTheUserDataFolderAndTheCityCachesItsNavMeshInTheCacheFolder) {
  const ProgramResult r = Run({"--headless", "--scene", "City", "--frames", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(root_.path() / "home/.local/share/Skyreach/Skyreach/settings.db"));
  const std::vector<std::string> strays = Strays({});
  EXPECT_TRUE(strays.empty()) << "written outside the own folders: " << strays.front();
}

TEST_F(WrittenPaths, WithoutAHomeTheCityBuildsItsNavMeshWithoutCachingItAndWritesNothingInTheWorkingFolder) {
  std::erase_if(env_, [](const std::string& v) { return v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0; });
  const ProgramResult r = Run({"--headless", "--scene", "City", "--frames", "3", "--prefs", Out("p.db"), "--dump", Out("d.json")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> strays = Strays({"out/p.db", "out/p.db-wal", "out/p.db-shm", "out/p.db-journal", "out/d.json"});
  EXPECT_TRUE(strays.empty()) << "written outside the given paths: " << strays.front();
  EXPECT_TRUE(fs::is_empty(root_.path() / "cwd"));
  const std::string said = "built meshes are not cached";
  const size_t at = r.err.find(said);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "one line";
}

TEST_F(WrittenPaths, AWritingOptionWithoutAPathIsRefusedAndWritesNothing) {
  for (const char* option : {"--dump", "--screenshot", "--prefs", "--record", "--stats"}) {
    const ProgramResult r = Run({"--headless", "--scene", "Test", "--frames", "1", option});
    EXPECT_EQ(r.exitCode, 2) << option;
    EXPECT_NE(r.err.find(std::string(option) + " needs a value"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(Written().empty()) << *Written().begin();
  // A folder that does not exist is not made: the write fails, naming the path.
  const ProgramResult r = Run({"--headless", "--scene", "Test", "--frames", "1", "--prefs", Out("p.db"), "--dump", Out("no/such/d.json")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(Out("no/such/d.json")), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(root_.path() / "out/no"));
}

}  // namespace
