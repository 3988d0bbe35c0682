// The controls help of the main menu: its rows come from the current key bindings, so the
// player's rebinding file shows in it, and every row of the menu's panel names a key; in play F1
// opens it and holds the game still.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MenuTestScene.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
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

TEST(HelpPanelTest, InPlayF1OpensTheHelpAndHoldsTheGameUntilItClosesAgain) {
  MenuTestScene menu;  // a game manager to pause with; the HUD's help is the template with F1
  ASSERT_TRUE(menu.loaded);
  auto tmpl = TemplateLibrary::Get().Find("HelpPanel");
  ASSERT_TRUE(tmpl);
  Entity* root = World::Current().Instantiate(*tmpl, Vector3::zero, Quaternion::identity);
  HelpPanel* help = root->GetComponent<HelpPanel>();
  ASSERT_NE(help, nullptr);
  help->toggleKey = "f1";
  help->pauseWhileOpen = true;
  auto tap = [&](KeyCode key) {
    Input::SetKey(key, true);
    menu.f.Step();
    Input::SetKey(key, false);
    menu.f.Step();
  };
  menu.f.Step();
  ASSERT_FALSE(help->panel->activeSelf());
  tap(KeyCode::F1);
  EXPECT_TRUE(help->panel->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0) << "the game holds still while the help shows";
  EXPECT_EQ(RowKeys(*help, "this help"), "F1 (in play)");
  tap(KeyCode::F1);
  EXPECT_FALSE(help->panel->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1);
  tap(KeyCode::F1);
  tap(KeyCode::Escape);
  EXPECT_FALSE(help->panel->activeSelf()) << "Escape closes it too";
  EXPECT_EQ(Time::timeScale(), 1);

  // Paused by something else first (the focus loss, the HUD's pause): closing the help keeps it paused.
  GameManager::Instance()->Pause(true);
  tap(KeyCode::F1);
  EXPECT_TRUE(help->panel->activeSelf());
  tap(KeyCode::F1);
  EXPECT_FALSE(help->panel->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0);
  GameManager::Instance()->Pause(false);
}
