// The input script's picture events: "screenshot" asks for the frame's image in a file, "draw"
// switches the window's drawing off and on between pictures. Bad values stop the script at load
// with one error naming the script and the event.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/input/InputScript.h"

namespace engine {
namespace {

std::string LoadError(const Json& events) {
  InputScript script;
  try {
    script.LoadJson({{"events", events}}, "shots.json");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(ScriptScreenshotEvent, BadScreenshotAndDrawValuesAreRejectedNamingTheScriptAndEvent) {
  struct Case {
    Json event;
    const char* says;
  };
  const Case cases[] = {
      {{{"t", 1}, {"screenshot", 3}}, "\"screenshot\" needs a file name ending in \".png\""},
      {{{"t", 1}, {"screenshot", ""}}, "\"screenshot\" needs a file name ending in \".png\""},
      {{{"t", 1}, {"screenshot", "shot.jpg"}}, "\"screenshot\" needs a file name ending in \".png\""},
      {{{"t", 1}, {"screenshot", "out/.png"}}, "\"screenshot\" needs a file name ending in \".png\""},
      {{{"t", 1}, {"screenshot", nullptr}}, "\"screenshot\" needs a file name ending in \".png\""},
      {{{"t", 1}, {"draw", 0}}, "\"draw\" must be true or false"},
      {{{"t", 1}, {"draw", "off"}}, "\"draw\" must be true or false"},
      {{{"t", 1}, {"screenshot", "a.png"}, {"draw", false}}, "needs exactly one of"},
      {{{"t", 1}, {"screenshot", "a.png"}, {"axis", "Vertical"}, {"value", 1}}, "needs exactly one of"},
      {{{"screenshot", "a.png"}}, "needs \"t\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.dump());
    // The bad event is the second one: the message names its index.
    const std::string error = LoadError(Json::array({{{"t", 0}, {"draw", false}}, c.event}));
    EXPECT_NE(error.find("shots.json: event 1: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(ScriptScreenshotEvent, ScreenshotsAreHandedOutOncePerFrameAndForceTheirFrameToBeDrawn) {
  InputScript script;
  script.LoadJson({{"events",
                    {{{"t", 0.0}, {"draw", false}},
                     {{"t", 1.0}, {"screenshot", "a.png"}},
                     {{"t", 1.0}, {"screenshot", "dir/B.PNG"}},
                     {{"t", 2.0}, {"draw", true}}}}},
                  "shots.json");
  EXPECT_TRUE(script.WantsDraw()) << "drawing is on until the script says otherwise";

  script.Apply(0.0);
  EXPECT_FALSE(script.drawing());
  EXPECT_FALSE(script.WantsDraw());
  EXPECT_TRUE(script.TakeScreenshots().empty());

  script.Apply(1.0);
  EXPECT_TRUE(script.WantsDraw()) << "a frame with a screenshot is drawn while drawing is off";
  EXPECT_EQ(script.TakeScreenshots(), (std::vector<std::string>{"a.png", "dir/B.PNG"}));
  EXPECT_FALSE(script.WantsDraw()) << "the next frame is not drawn";
  EXPECT_TRUE(script.TakeScreenshots().empty()) << "each file is handed out once";

  script.Apply(2.0);
  EXPECT_TRUE(script.drawing());
  EXPECT_TRUE(script.WantsDraw());

  // Loading again starts over: drawing on, nothing pending.
  script.LoadJson({{"events", {{{"t", 0.0}, {"draw", false}}, {{"t", 0.0}, {"screenshot", "c.png"}}}}}, "again.json");
  script.Apply(0.0);
  script.LoadJson({{"events", Json::array()}}, "empty.json");
  EXPECT_TRUE(script.drawing());
  EXPECT_TRUE(script.TakeScreenshots().empty());
}

}  // namespace
}  // namespace engine
