// The menu's settings panel with a real settings store file: control mode, master volume and
// look sensitivity, chosen by clicks, applied at once (listener gain, camera look speed, the
// scene's control hub) and again at the next start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "../player/PlayerTestScene.h"
#include "MenuTestScene.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/GameSettings.h"
#include "game/ui/SettingsPanel.h"
#include "game/vehicles/PlayerCamera.h"

using namespace engine;
using namespace game;
using game::test::MenuTestScene;
using game::test::PlayerTestScene;
namespace fs = std::filesystem;

namespace {

class MenuSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skyreach_menu_settings_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "settings.db").string();
    AudioListener::volume = 1;
    OpenStore();
  }
  void TearDown() override {
    SettingsStore::SetCurrent(nullptr);
    store_.reset();
    AudioListener::volume = 1;
    fs::remove_all(dir_);
  }
  // A fresh connection to the same file, as the next run of the game opens it.
  void OpenStore() {
    SettingsStore::SetCurrent(nullptr);
    store_.reset();
    std::string error;
    store_ = SettingsStore::Open(path_, &error);
    ASSERT_TRUE(store_) << error;
    SettingsStore::SetCurrent(store_.get());
  }
  static std::string TextOf(World& w, const std::string& entity) {
    Entity* e = w.Find(entity);
    Text* t = e ? e->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no text '" + entity + "'>";
  }
  fs::path dir_;
  std::string path_;
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace

TEST_F(MenuSettingsTest, ChoicesMadeByClicksApplyAtOnceAndAgainAfterARestart) {
  {
    MenuTestScene menu;
    ASSERT_TRUE(menu.loaded);
    World& w = menu.f.world;
    EXPECT_EQ(w.Find("SettingsPanel"), nullptr) << "the panel starts hidden";
    menu.ClickOn("Settings");
    ASSERT_NE(w.Find("SettingsPanel"), nullptr) << "SETTINGS opens the panel";
    EXPECT_EQ(TextOf(w, "VolumeValue"), "100 %") << "a fresh store: full volume";
    EXPECT_EQ(TextOf(w, "SensitivityValue"), "1.00 x");

    menu.ClickOn("VolumeDown");
    menu.ClickOn("VolumeDown");
    menu.ClickOn("SensitivityUp");
    menu.ClickOn("SensitivityUp");
    menu.ClickOn("Touch");
    EXPECT_EQ(TextOf(w, "VolumeValue"), "80 %");
    EXPECT_FLOAT_EQ(w.Find("VolumeBar")->GetComponent<Image>()->fillAmount, 0.8f);
    EXPECT_EQ(TextOf(w, "SensitivityValue"), "1.50 x");
    SettingsPanel* panel = w.FindObjectOfType<SettingsPanel>();
    ASSERT_TRUE(panel && panel->touchModeHighlight && panel->simpleModeHighlight);
    EXPECT_TRUE(panel->touchModeHighlight->activeSelf());
    EXPECT_FALSE(panel->simpleModeHighlight->activeSelf());
    // At once: the listener's gain, so a plain source is heard at 80 %.
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.8f);
    auto* source = menu.f.Create("Probe")->AddComponent<AudioSource>();
    EXPECT_NEAR(AudioSystem::Get().HeardGain(*source), 0.8f, 1e-5f);

    menu.ClickOn("Close");
    EXPECT_EQ(w.Find("SettingsPanel"), nullptr) << "CLOSE hides the panel";
  }
  EXPECT_EQ(store_->GetInt(GameSettings::masterVolumeKey), 80);
  EXPECT_EQ(store_->GetInt(GameSettings::lookSensitivityKey), 150);
  EXPECT_EQ(store_->GetInt(GameSettings::controlModeKey), 2);

  // The next start: a new connection to the file, the gain back at its default until the menu's
  // game manager starts.
  OpenStore();
  AudioListener::volume = 1;
  {
    MenuTestScene menu;
    ASSERT_TRUE(menu.loaded);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.8f) << "the game manager's start applies the stored volume";
    menu.ClickOn("Settings");
    EXPECT_EQ(TextOf(menu.f.world, "VolumeValue"), "80 %");
    EXPECT_EQ(TextOf(menu.f.world, "SensitivityValue"), "1.50 x");
  }
  {
    // A scene with the control hub starts in the chosen mode, whatever its own setting.
    engine::test::SceneFixture f;
    auto* control = f.Create("HUD")->AddComponent<GameControl>();
    EXPECT_EQ(control->controlMode, ControlMode::touch);
    GameSettings::SetControlMode(ControlMode::simple);
    EXPECT_EQ(control->controlMode, ControlMode::simple) << "a choice switches the running hub at once";
  }
}

TEST_F(MenuSettingsTest, LookSensitivityScalesTheOnFootCameraTurnInBothControlModes) {
  for (const ControlMode mode : {ControlMode::simple, ControlMode::touch}) {
    SCOPED_TRACE(mode == ControlMode::simple ? "simple" : "touch");
    store_->SetInt(GameSettings::lookSensitivityKey, 100);
    PlayerTestScene s(false, mode);
    Entity* target = s.f.Create("Target");
    auto* cam = s.camera->AddComponent<PlayerCamera>();
    cam->target = &target->transform();
    s.f.Step();
    const char* axis = mode == ControlMode::simple ? "Mouse X" : "Camera X";
    auto yaw = [&] {
      Input::SetDeviceAxis(axis, 1);
      const float before = cam->x;
      s.f.Step();
      Input::SetDeviceAxis(axis, 0);
      return cam->x - before;
    };
    const float normal = yaw();
    ASSERT_GT(normal, 0.5f);
    GameSettings::SetLookSensitivity(200);
    EXPECT_NEAR(yaw(), 2 * normal, 1e-3f);
    GameSettings::SetLookSensitivity(50);
    EXPECT_NEAR(yaw(), 0.5f * normal, 1e-3f);
    // Stored values outside the range are held to it.
    store_->SetInt(GameSettings::lookSensitivityKey, 100000);
    EXPECT_NEAR(yaw(), 3 * normal, 1e-3f);
  }
}

TEST_F(MenuSettingsTest, VolumeStepsStopAtSilenceAndAtFull) {
  GameSettings::SetMasterVolume(10);
  GameSettings::SetMasterVolume(GameSettings::MasterVolume() - 2 * GameSettings::volumeStep);
  EXPECT_EQ(GameSettings::MasterVolume(), 0);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0);
  GameSettings::SetMasterVolume(250);
  EXPECT_EQ(GameSettings::MasterVolume(), 100);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1);
  store_->SetInt(GameSettings::masterVolumeKey, -40);  // a damaged value
  GameSettings::ApplyMasterVolume();
  EXPECT_FLOAT_EQ(AudioListener::volume, 0);
}
