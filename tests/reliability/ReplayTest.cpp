// --record writes the input log of a session and --replay plays it back: the same seed and log
// must end in the same state (the state hash in the dump), run after run, headless and windowed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

using skyreach::test::Json;
using skyreach::test::ProgramResult;
using skyreach::test::ReadFile;
using skyreach::test::RunProgram;
using skyreach::test::ScratchDir;
namespace fs = std::filesystem;

// Walks, turns the camera, jumps, sprints, fires, taps the screen and presses a key: every kind
// of scripted event, in the city where traffic and pedestrians draw random numbers.
const char* kSession = R"({ "events": [
  { "t": 0.2, "axis": "Vertical", "value": 1 },
  { "t": 0.6, "axis": "Mouse X", "value": 0.4 },
  { "t": 1.0, "button": "Jump", "down": true }, { "t": 1.1, "button": "Jump", "down": false },
  { "t": 1.3, "button": "Sprint", "down": true },
  { "t": 1.6, "button": "Fire1", "down": true }, { "t": 1.8, "button": "Fire1", "down": false },
  { "t": 2.0, "key": "c", "down": true }, { "t": 2.1, "key": "c", "down": false },
  { "t": 2.2, "pointer": "down", "id": 0, "x": 700, "y": 300 }, { "t": 2.4, "pointer": "up", "id": 0, "x": 760, "y": 300 },
  { "t": 2.5, "axis": "Mouse X", "value": 0 }, { "t": 2.6, "button": "Sprint", "down": false },
  { "t": 2.8, "axis": "Horizontal", "value": -1 }, { "t": 3.2, "axis": "Vertical", "value": 0 } ] })";

// Gives an empty string when the run left no dump object or the dump has no hash.
std::string HashOf(const ProgramResult& r) { return r.dump.is_object() ? r.dump.value("stateHash", "") : ""; }

// A newline at the end of the text adds no empty element, so back() is the last record of a log,
// which is the end line when the session finished normally.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Records one headless session, replays it three times against the recorded hash, then replays an
// altered copy to show that the hash can tell two sessions apart.
TEST(Replay, SameSeedAndLogGiveTheSameStateHashThreeRunsInARow) {
  ScratchDir dir("replay");
  const fs::path script = dir.Write("session.json", kSession);
  const fs::path log = dir.path() / "session.log";
  const ProgramResult recorded = RunProgram(dir.path(), {"--headless", "--scene", "City", "--seconds", "4", "--seed", "11",
                                                         "--script", script.string(), "--record", log.string(), "--prefs",
                                                         (dir.path() / "rec.db").string()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const std::string hash = HashOf(recorded);
  // An empty hash would make the comparisons below meaningless, so its length is checked before it
  // is used.
  ASSERT_EQ(hash.size(), 16u);
  const std::vector<std::string> lines = Lines(ReadFile(log));
  // The smallest useful log has a header, one frame line and an end line.
  ASSERT_GE(lines.size(), 3u);
  const Json header = Json::parse(lines.front());
  EXPECT_EQ(header["seed"], 11);
  EXPECT_EQ(header["scene"], "City");
  EXPECT_EQ(Json::parse(lines.back())["stateHash"], hash) << "the end line carries the hash";
  // Four seconds give 120 frames, so this headless session steps at 30 frames per second.
  EXPECT_EQ(Json::parse(lines.back())["end"], 120);

  for (int run = 0; run < 3; ++run) {
    // A fresh store each time: the settings are part of the state.
    const ProgramResult replayed =
        RunProgram(dir.path(), {"--headless", "--replay", log.string(), "--prefs", (dir.path() / ("r" + std::to_string(run) + ".db")).string()});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    EXPECT_EQ(replayed.dump["frame"], 120) << "a replay runs the recorded number of frames";
    EXPECT_EQ(HashOf(replayed), hash) << "run " << run;
    // The exit code does not reveal a replay that went astray, since the altered log below also
    // exits with 0. The hash and the error output have to be checked as well.
    EXPECT_EQ(replayed.err.find("--replay"), std::string::npos) << replayed.err;
  }

  // The hash follows the state: the same log without its jump ends elsewhere.
  std::string edited;
  // Whole lines are dropped, along with any other event recorded in the same frame. The end line
  // stays and still carries the original hash, which is what the replay compares its own result
  // with.
  for (const std::string& line : lines)
    if (line.find("\"Jump\"") == std::string::npos) edited += line + "\n";
  // Proves that at least one line was removed. Had the filter matched nothing, the replay below
  // would run the unchanged log.
  ASSERT_LT(edited.size(), ReadFile(log).size());
  const fs::path noJump = dir.Write("nojump.log", edited);
  const ProgramResult changed = RunProgram(dir.path(), {"--headless", "--replay", noJump.string(), "--prefs", (dir.path() / "nj.db").string()});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_NE(HashOf(changed), hash);
  EXPECT_NE(changed.err.find("differs from the recorded " + hash), std::string::npos) << "a replay that ends elsewhere says so";
}

// Frame lengths here come from the real clock, so the replay can match only by taking them from
// the log.
TEST(Replay, AWindowedSessionWithRealFrameTimesReplaysToTheSameHash) {
  ScratchDir dir("replay-window");
  const fs::path script = dir.Write("session.json", kSession);
  const fs::path log = dir.path() / "window.log";
  // Real-time frames (no --frame-time): every frame's time is its own and must be recorded.
  const ProgramResult recorded = RunProgram(dir.path(), {"--scene", "HeroTest", "--seconds", "2", "--script", script.string(),
                                                         "--record", log.string(), "--prefs", (dir.path() / "w.db").string()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const std::vector<std::string> lines = Lines(ReadFile(log));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Json::parse(lines.front())["headless"], false);
  int withTimes = 0;
  // contains() yields a bool, so this counts the lines that carry a frame time of their own.
  for (const std::string& l : lines) withTimes += Json::parse(l).contains("dt");
  EXPECT_GT(withTimes, 10) << "windowed frames vary in length";

  const ProgramResult replayed = RunProgram(dir.path(), {"--replay", log.string(), "--prefs", (dir.path() / "w2.db").string()});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  // The number of frames depends on how fast the machine ran, so it is compared with the recording
  // and not with a constant.
  EXPECT_EQ(replayed.dump["frame"], recorded.dump["frame"]);
  EXPECT_EQ(HashOf(replayed), HashOf(recorded));
  const Json* a = recorded.Entity("Hero");
  const Json* b = replayed.Entity("Hero");
  // Both pointers are dereferenced next, so a missing hero must end the test here.
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)["position"], (*b)["position"]);
}

// The population scale is part of the session: the log carries it, the replay runs at it.
TEST(Replay, ASessionAtAnotherPopulationReplaysAtTheScaleItsLogCarries) {
  ScratchDir dir("replay-population");
  const fs::path script = dir.Write("session.json", kSession);
  const fs::path log = dir.path() / "session.log";
  const ProgramResult recorded = RunProgram(dir.path(), {"--headless", "--scene", "City", "--seconds", "4", "--seed", "11",
                                                         "--script", script.string(), "--record", log.string(), "--population",
                                                         "3", "--prefs", (dir.path() / "rec.db").string()});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  std::vector<std::string> lines = Lines(ReadFile(log));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Json::parse(lines.front())["population"], 3);
  // No --population is passed, so the scale of 3 can reach this run only through the log's header.
  const ProgramResult replayed = RunProgram(dir.path(), {"--headless", "--replay", log.string(), "--prefs", (dir.path() / "r.db").string()});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_EQ(HashOf(replayed), HashOf(recorded));
  // Without the scale in its header the same log replays at the default population, elsewhere.
  Json header = Json::parse(lines.front());
  // Only the header changes. The events and the end line stay as recorded, so a different result
  // can come only from the population.
  header.erase("population");
  lines.front() = header.dump();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const fs::path unscaled = dir.Write("unscaled.log", text);
  const ProgramResult other = RunProgram(dir.path(), {"--headless", "--replay", unscaled.string(), "--prefs", (dir.path() / "o.db").string()});
  // The replay still succeeds: a header without the field is accepted, unlike one with a
  // population of 0 or "4", which the next test expects to be refused.
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_NE(HashOf(other), HashOf(recorded));
}

TEST(Replay, ABrokenLogIsOneErrorNamingFileAndLineAndACutOffLogReplaysToItsLastFrame) {
  ScratchDir dir("replay-bad");
  // The closing brace is left off on purpose so that a case can add a field to the header.
  // Appending R"(, "seed": -1})" completes it with a bad seed, and appending "}\n" ends it as a
  // valid first line.
  const std::string header = R"({"skyreachInputLog": 1, "seed": 1, "scene": "Test", "frameTime": 0.0333333)";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"events": []})" "\n", "line 1: not an input log"},
      {header + R"(, "seed": -1})" "\n", "line 1: field 'seed'"},
      {header + R"(, "population": 0})" "\n", "line 1: field 'population'"},
      {header + R"(, "population": "4"})" "\n", "line 1: field 'population'"},
      {header + "}\n" + R"({"frame": 5})" "\n" R"({"frame": 5})" "\n", "line 3: field 'frame'"},
      {header + "}\n" + R"({"frame": 2, "events": [{"key": "nokey", "down": true}]})" "\n", "line 2: event 0: unknown key"},
      {header + "}\n" + R"({"frame": 2, "events": [{"sdl": "key", "down": true}]})" "\n", "line 2: a device event needs"},
      {header + "}\n" + R"({"frame": 2, "events": [{"sdl": "teleport"}]})" "\n", "line 2: unknown device event"},
      {header + "}\n" + R"({"frame": 2, "dt": 1e300})" "\n", "line 2: field 'dt'"},
      {header + "}\n" + R"({"end": 3})" "\n" R"({"frame": 4})" "\n", "line 3: a line after the end line"},
      {header + "}\n" + R"({"frame": 2, "events": [)" "\n", "line 2: not a JSON object"},
      {header + "}\n" + std::string(40, '[') + std::string(40, ']') + "\n", "line 2: lists and objects nest too deep"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path log = dir.Write("bad" + std::to_string(i) + ".log", cases[i].text);
    const ProgramResult r = RunProgram(dir.path(), {"--headless", "--replay", log.string(), "--prefs", (dir.path() / "p.db").string()});
    // A log that cannot be used ends with exit code 2, apart from the 0 of a replay that ran but
    // ended in another state.
    EXPECT_EQ(r.exitCode, 2) << cases[i].message;
    // The message must directly follow the path of the log and a colon, so the error points to the
    // exact file and line.
    EXPECT_NE(r.err.find(log.string() + ": " + cases[i].message), std::string::npos) << r.err;
  }

  // A session that crashed left no end line: the replay runs to its last recorded frame.
  const fs::path cut = dir.Write("cut.log", header + "}\n" + R"({"frame": 30, "events": [{"axis": "Horizontal", "value": 1}]})" "\n" R"({"frame": 45})" "\n");
  const ProgramResult r = RunProgram(dir.path(), {"--headless", "--replay", cut.string(), "--prefs", (dir.path() / "p.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The line for frame 45 has no events, yet it still counts: the replay goes on 15 frames past
  // the last input at frame 30.
  EXPECT_EQ(r.dump["frame"], 45);
  EXPECT_EQ(r.dump["activeScene"]["name"], "Test");
}

}  // namespace
