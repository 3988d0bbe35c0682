// The script's screenshot event through the real program on the small probe scene: a windowed
// run writes the picture mid-run, with drawing off between pictures; a run that cannot write one
// (headless, or a folder that does not exist) goes on to its end, logs one error naming the file
// and exits with code 2.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/ScreenImage.h"
#include "support/ProgramRun.h"

namespace skyreach::screens {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using skyreach::test::ProgramResult;
using skyreach::test::ScratchDir;

ProgramResult RunProbe(const ScratchDir& dir, const Json& events, std::vector<std::string> extra) {
  const fs::path script = dir.Write("s.json", Json{{"events", events}}.dump());
  std::vector<std::string> args = {"--scene", "Test", "--seconds", "1", "--frame-time", "0.0333333", "--script",
                                   script.string(), "--prefs", (dir.path() / "p.db").string()};
  for (std::string& a : extra) args.push_back(std::move(a));
  return skyreach::test::RunProgram(dir.path(), args);
}

bool LogHas(const ProgramResult& r, const std::string& level, const std::string& part) {
  for (const std::string& line : r.LogLines(level))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(ScreenshotEvent, AWindowedRunWritesThePictureMidRunWhileDrawingIsOff) {
  ScratchDir dir("shot-window");
  const fs::path png = dir.path() / "mid.png";
  const ProgramResult r =
      RunProbe(dir, {{{"t", 0.0}, {"draw", false}}, {{"t", 0.5}, {"screenshot", png.string()}}}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump["frame"], 30) << "the run went on to its end";
  const auto img = ScreenImage::Load(png);
  ASSERT_TRUE(img.has_value()) << "no picture";
  EXPECT_EQ(img->width, 960);
  EXPECT_EQ(img->height, 540);
  EXPECT_TRUE(LogHas(r, "info", "screenshot written: " + png.string()));
}

TEST(ScreenshotEvent, ARunThatCannotWriteThePictureGoesOnLogsOneErrorAndExitsWith2) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string file;
  };
  ScratchDir dir("shot-fail");
  const Case cases[] = {
      {"headless", {"--headless"}, (dir.path() / "headless.png").string()},
      {"missing folder", {}, (dir.path() / "no" / "such" / "folder.png").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult r = RunProbe(dir, {{{"t", 0.2}, {"screenshot", c.file}}}, c.options);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.dump["frame"], 30) << "the run stopped at the failed picture";
    EXPECT_FALSE(fs::exists(c.file));
    int errors = 0;
    for (const std::string& line : r.LogLines("error")) errors += line.find(c.file) != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1) << r.err;
  }
}

}  // namespace
}  // namespace skyreach::screens
