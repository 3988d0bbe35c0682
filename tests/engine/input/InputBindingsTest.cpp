// The player's bindings file: it overrides the project's bindings, and a bad file is one error
// naming the file and the field while every binding stays as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Loads a player's JSON bindings over the project's and checks the resulting keys, axes and logged
// errors, as well as where the file is looked for. SetUp puts the project's bindings in place; a
// test then writes a temporary file, passes it to InputBindings::LoadFile and inspects Input and
// the log. Log, ProjectSettings and Input are process-wide, so SetUp must load the settings before
// configuring Input from them, and errors are counted from the last Log::Clear.
class InputBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    Log::SetEchoLevel(static_cast<LogLevel>(99));
    ProjectSettings::Get().Load(ContentPath("project.json"));
    Input::Reset();
    Input::ConfigureFromProject();
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("skyreach_bindings_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "bindings.json").string();
  }
  void TearDown() override {
    Input::Reset();
    fs::remove_all(dir_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadFile opens it.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  static int Errors() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error;
    return n;
  }
  // Stays empty when no error was logged.
  static std::string LastError() {
    std::string last;
    for (const LogLine& l : Log::Lines())
      if (l.level == LogLevel::Error) last = l.text;
    return last;
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(InputBindingsTest, AButtonGetsExactlyTheListedKeysAndAnAxisOnlyTheListedFields) {
  // Pins the project's keys first, so the later check proves that Q replaced both of them rather
  // than joining them.
  ASSERT_EQ(Input::ButtonKeys("Fire1"), (std::vector<KeyCode>{KeyCode::Mouse0, KeyCode::F}));
  Write(R"({ "buttons": { "Jump": ["j", "space"], "Fire1": "q" },
             "axes": { "UpDown": { "positive": "page up", "altNegative": "", "sensitivity": 5 } } })");
  ASSERT_TRUE(InputBindings::LoadFile(path_));
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(Input::ButtonKeys("Jump"), (std::vector<KeyCode>{KeyCode::J, KeyCode::Space}));
  EXPECT_EQ(Input::ButtonKeys("Fire1"), (std::vector<KeyCode>{KeyCode::Q}));
  EXPECT_EQ(Input::ButtonKeys("Sprint"), (std::vector<KeyCode>{KeyCode::LeftShift})) << "unlisted buttons keep theirs";

  // The replaced key no longer presses the button; the new ones do.
  Input::SetKey(KeyCode::F, true);
  Input::BeginFrame(1.0f / 30);
  EXPECT_FALSE(Input::GetButton("Fire1"));
  Input::SetKey(KeyCode::F, false);
  Input::SetKey(KeyCode::Q, true);
  Input::BeginFrame(1.0f / 30);
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  Input::SetKey(KeyCode::Q, false);

  const std::optional<AxisSettings> up = Input::FindAxis("UpDown");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->positive, KeyCode::PageUp);
  EXPECT_EQ(up->negative, KeyCode::LeftControl) << "fields not listed stay";
  EXPECT_EQ(up->altNegative, KeyCode::None);
  EXPECT_FLOAT_EQ(up->sensitivity, 5);
  // The raw value jumps straight to 1, so the new sensitivity plays no part here.
  Input::SetKey(KeyCode::PageUp, true);
  Input::BeginFrame(1.0f / 30);
  EXPECT_EQ(Input::GetAxisRaw("UpDown"), 1.0f);
}

TEST_F(InputBindingsTest, ABadFileIsOneErrorNamingTheFileAndFieldAndChangesNothing) {
  struct Case {
    const char* text;
    const char* field;
  };
  // Fields are dotted paths with zero-based indexes: the misspelt second key of Jump is
  // buttons.Jump[1]. Text that does not parse reports (file), and a top level that is not an
  // object reports (top). Some rows put a good entry before the bad one, such as Fire1 set to "q",
  // to show that nothing is applied until the whole file has passed.
  const Case cases[] = {
      {R"({ "buttons": { "Jump": ["j"] )", "(file)"},
      {R"([1, 2])", "(top)"},
      {R"({ "button": { "Jump": "j" } })", "button"},
      {R"({ "buttons": { "Jmup": ["j"] } })", "buttons.Jmup"},
      {R"({ "buttons": { "Fire1": "q", "Jump": ["j", "spcae"] } })", "buttons.Jump[1]"},
      {R"({ "buttons": { "Jump": 7 } })", "buttons.Jump"},
      {R"({ "buttons": { "Jump": "j" }, "axes": { "UpDown": { "positive": 3 } } })", "axes.UpDown.positive"},
      {R"({ "axes": { "UpDown": { "sensitivity": -1 } } })", "axes.UpDown.sensitivity"},
      {R"({ "axes": { "UpDown": { "snap": "yes" } } })", "axes.UpDown.snap"},
      {R"({ "axes": { "UpDown": { "speed": 2 } } })", "axes.UpDown.speed"},
      {R"({ "axes": { "Sideways": { "positive": "x" } } })", "axes.Sideways"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this, errors of earlier rows would add up and the count of 1 would fail from the
    // second row on.
    Log::Clear();
    Write(c.text);
    EXPECT_FALSE(InputBindings::LoadFile(path_));
    EXPECT_EQ(Errors(), 1);
    const std::string error = LastError();
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    // The closing quote makes the match exact: 'buttons.Jump' is not found in a message about
    // 'buttons.Jump[1]'.
    EXPECT_NE(error.find("field '" + std::string(c.field) + "'"), std::string::npos) << error;
    // Nothing of the file was applied, not even its good fields before the bad one.
    EXPECT_EQ(Input::ButtonKeys("Jump"), (std::vector<KeyCode>{KeyCode::Space}));
    EXPECT_EQ(Input::ButtonKeys("Fire1"), (std::vector<KeyCode>{KeyCode::Mouse0, KeyCode::F}));
    // Guards the dereferences below, since FindAxis returns an optional.
    ASSERT_TRUE(Input::FindAxis("UpDown"));
    EXPECT_EQ(Input::FindAxis("UpDown")->positive, KeyCode::Space);
    EXPECT_FLOAT_EQ(Input::FindAxis("UpDown")->sensitivity, 3);
  }
}

TEST_F(InputBindingsTest, NoFileKeepsTheProjectBindingsWithoutAnError) {
  // The folder exists but this file was never written. Absence counts as success, unlike a file
  // that is present but bad.
  EXPECT_TRUE(InputBindings::LoadFile((dir_ / "absent.json").string()));
  EXPECT_TRUE(InputBindings::LoadFile(""));
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(Input::ButtonKeys("Jump"), (std::vector<KeyCode>{KeyCode::Space}));
}

TEST_F(InputBindingsTest, TheFileLivesInTheUserConfigFolder) {
  // The values are copied before setenv, which may invalidate what getenv returned. The old
  // pointers serve later only as null checks, telling an unset variable from an empty one.
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  ::setenv("HOME", "/home/player", 1);
  // Both variables are set here, so this shows that XDG_CONFIG_HOME wins over HOME.
  EXPECT_EQ(InputBindings::DefaultPath(), "/tmp/cfg/Skyreach/bindings.json");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(InputBindings::DefaultPath(), "/home/player/.config/Skyreach/bindings.json");
  // XDG_CONFIG_HOME is already unset at this point and needs work only if it had a value; HOME
  // still holds the test's path, so it must be restored or removed.
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace engine
