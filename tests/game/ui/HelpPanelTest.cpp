// The controls help of the main menu: its rows come from the current key bindings, so the
// player's rebinding file shows in it, and every row of the menu's panel names a key.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MenuTestScene.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Text.h"
#include "game/ui/HelpPanel.h"

using namespace engine;
using namespace game;
using game::test::MenuTestScene;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The keys shown on the help row whose action is `label` (searched in every column).
std::string RowKeys(const HelpPanel& help, const std::string& label) {
  for (size_t c = 0; c < help.labelTexts.size() && c < help.keyTexts.size(); ++c) {
    const std::vector<std::string> labels = Lines(help.labelTexts[c]->text);
    const std::vector<std::string> keys = Lines(help.keyTexts[c]->text);
    for (size_t i = 0; i < labels.size() && i < keys.size(); ++i)
      if (labels[i] == label) return keys[i];
  }
  return "<no row '" + label + "'>";
}

}  // namespace

TEST(HelpPanelTest, DescriptionsTurnBindingsIntoTheKeysAPlayerReads) {
  MenuTestScene menu;  // the project's bindings
  struct Case {
    const char* keys;
    const char* shown;
  };
  for (const Case c : {
           Case{"Jump", "Space"},
           Case{"Fire1", "Left mouse / F"},
           Case{"Sprint =(hold)", "Left Shift (hold)"},
           Case{"+Vertical -Horizontal -Vertical +Horizontal | ++Vertical --Horizontal --Vertical ++Horizontal",
                "W A S D or Up Left Down Right"},
           Case{"+UpDown =/ -UpDown", "Space / Left Ctrl"},
           Case{"=mouse | -Yaw =/ +Yaw", "mouse or Z / X"},
           Case{"=mouse_wheel", "mouse wheel"},
           Case{"NoSuchButton | VehicleInteraction", "E"},
           Case{"++Yaw", ""},
       }) {
    EXPECT_EQ(HelpPanel::DescribeKeys(c.keys), c.shown) << c.keys;
  }
}

TEST(HelpPanelTest, TheMenuHelpListsTheBindingsAndFollowsARebinding) {
  MenuTestScene menu;
  ASSERT_TRUE(menu.loaded);
  World& w = menu.f.world;
  menu.ClickOn("Help");
  HelpPanel* help = w.FindObjectOfType<HelpPanel>();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->panel && help->panel->activeSelf()) << "HELP opens the panel";
  EXPECT_EQ(RowKeys(*help, "jump, let go of a wall"), "Space");
  EXPECT_EQ(RowKeys(*help, "enter / leave a vehicle"), "E");
  EXPECT_EQ(RowKeys(*help, "fly: climb / descend"), "Space / Left Ctrl");
  // Every row shows something to press, and no row claims a key it has not got.
  for (const Ref<Text>& keys : help->keyTexts)
    for (const std::string& line : Lines(keys->text)) EXPECT_NE(line, "(not bound)");
  menu.ClickOn("Close");
  EXPECT_FALSE(help->panel->activeSelf());

  // The player moves jump to J and enter/leave to F: the help says so when it opens again.
  std::string error;
  ASSERT_TRUE(InputBindings::Apply(Json::parse(R"({"buttons": {"Jump": "j", "VehicleInteraction": ["f"]}})"),
                                   "test", &error))
      << error;
  menu.ClickOn("Help");
  EXPECT_EQ(RowKeys(*help, "jump, let go of a wall"), "J");
  EXPECT_EQ(RowKeys(*help, "drive: hand brake"), "J");
  EXPECT_EQ(RowKeys(*help, "enter / leave a vehicle"), "F");
  ASSERT_TRUE(InputBindings::Apply(Json::parse(R"({"buttons": {"Fire2": []}})"), "test", &error)) << error;
  help->Refresh();
  EXPECT_EQ(RowKeys(*help, "laser (hold)"), "(not bound)");
}
