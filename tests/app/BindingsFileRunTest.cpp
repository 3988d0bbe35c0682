// The player's bindings file read by the real program at start: from $XDG_CONFIG_HOME, over the
// project's bindings; a broken file is one error naming the file and field and the run goes on
// with the project's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using skyreach::test::Json;
using skyreach::test::ProgramResult;
using skyreach::test::ScratchDir;

// Space tapped once and j twice.
std::string WriteScript(const ScratchDir& dir) {
  return dir.Write("s.json", R"({ "events": [
    { "t": 0.2, "key": "space", "down": true }, { "t": 0.3, "key": "space", "down": false },
    { "t": 0.5, "key": "j", "down": true }, { "t": 0.6, "key": "j", "down": false },
    { "t": 0.8, "key": "j", "down": true }, { "t": 0.9, "key": "j", "down": false } ] })").string();
}

// The probe scene with the script, run with `<dir>/config` as the config folder.
ProgramResult RunWithConfig(const ScratchDir& dir, const std::string& bindings) {
  if (!bindings.empty()) dir.Write("config/Skyreach/bindings.json", bindings);
  const std::string script = WriteScript(dir);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
  env.push_back("XDG_CONFIG_HOME=" + (dir.path() / "config").string());
  skyreach::test::SpawnOptions options;
  options.env = &env;
  const auto dump = dir.path() / "dump.json";
  return skyreach::test::SpawnProgram(skyreach::test::SkyreachBinary(),
                                      {"--headless", "--scene", "Test", "--seconds", "1", "--script", script,
                                       "--prefs", (dir.path() / "p.db").string(), "--dump", dump.string()},
                                      dir.path() / "stderr.txt", dump, options);
}

int JumpPresses(const ProgramResult& r) {
  const Json* probe = r.Entity("Probe");
  if (!probe) return -1;
  for (const Json& c : (*probe)["components"])
    if (c["type"] == "InputProbe") return c["fields"]["buttonDownCount"].get<int>();
  return -1;
}

}  // namespace

TEST(BindingsFileRunTest, TheUsersFileRebindsAButtonForTheWholeRun) {
  ScratchDir dir("bindings-good");
  const ProgramResult r = RunWithConfig(dir, R"({ "buttons": { "Jump": ["j"] } })");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.LogLines("error").empty()) << r.err;
  EXPECT_EQ(JumpPresses(r), 2) << "j jumps, space no longer does";
}

TEST(BindingsFileRunTest, ABrokenFileIsOneErrorAndTheProjectKeysStay) {
  ScratchDir dir("bindings-bad");
  const ProgramResult r = RunWithConfig(dir, R"({ "buttons": { "Jump": ["j", "jay"] } })");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> errors = r.LogLines("error");
  ASSERT_EQ(errors.size(), 1u) << r.err;
  EXPECT_NE(errors[0].find("config/Skyreach/bindings.json"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("field 'buttons.Jump[1]'"), std::string::npos) << errors[0];
  EXPECT_EQ(JumpPresses(r), 1) << "space jumps, j does not";
}

TEST(BindingsFileRunTest, WithoutAFileTheProjectKeysHold) {
  ScratchDir dir("bindings-none");
  const ProgramResult r = RunWithConfig(dir, "");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.LogLines("error").empty()) << r.err;
  EXPECT_EQ(JumpPresses(r), 1);
}

// The developer's own folders (a bindings file that rebinds jump, a data folder) must not reach a
// run started through the shared spawn helper, nor be written by it.
TEST(BindingsFileRunTest, ATestRunIgnoresTheUsersBindingsAndKeepsItsStoreInTheRunFolder) {
  ScratchDir user("bindings-user");
  user.Write("config/Skyreach/bindings.json", R"({ "buttons": { "Jump": ["j"] } })");
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? v : "", v != nullptr});
  }
  ::setenv("XDG_CONFIG_HOME", (user.path() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (user.path() / "data").c_str(), 1);
  ScratchDir run("bindings-isolated");
  const ProgramResult r =
      skyreach::test::RunProgram(run.path(), {"--headless", "--scene", "Test", "--seconds", "1", "--script", WriteScript(run)});
  for (const Saved& s : saved)
    if (s.had) ::setenv(s.name, s.value.c_str(), 1);
    else ::unsetenv(s.name);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(JumpPresses(r), 1) << "space jumps as the project binds it; the user's file was read";
  EXPECT_FALSE(std::filesystem::exists(user.path() / "data")) << "the run wrote into the user's data folder";
  EXPECT_TRUE(std::filesystem::exists(run.path() / "user-data" / "Skyreach" / "Skyreach" / "settings.db"));
}
