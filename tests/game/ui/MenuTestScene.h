#pragma once
// The real main menu (content/scenes/MainMenu.json) loaded from the project's build list into a
// headless world at 960 x 540, with a helper that clicks the mouse at a screen point.

#include <gtest/gtest.h>

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/InputTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "support/SceneFixture.h"

namespace game::test {

class MenuTestScene {
 public:
  MenuTestScene() {
    using namespace engine;
    ProjectSettings::Get().Load(ContentPath("project.json"));
    Input::Reset();
    Input::ConfigureFromProject();
    Screen::Reset();
    Screen::NotifyWindowSize(960, 540);
    Application::Reset();
    Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    AudioSystem::SetNullDevice(true);
    RegisterCoreTypes();
    RegisterInputTypes();
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    f.world.GetOrAddSystem<InputSystem>();
    f.world.scenes().SetBuildList(ProjectSettings::Get().buildList);
    const int index = f.world.scenes().BuildIndexOf("MainMenu");
    EXPECT_GE(index, 0);
    loaded = index >= 0 && f.world.scenes().LoadScene(index);
    f.Step(2);
  }
  ~MenuTestScene() {
    engine::Input::Reset();
    engine::Screen::Reset();
    engine::Application::Reset();
  }

  /// A left click at `x`, `y` (screen pixels, origin bottom-left): down in one frame, up in the next.
  void Click(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    engine::Input::SetMouseButton(0, true);
    f.Step();
    engine::Input::SetMouseButton(0, false);
    f.Step();
  }
  /// A click on the centre of the active entity named `name` (the first one found).
  void ClickOn(const std::string& name) {
    engine::Entity* e = f.world.Find(name);
    ASSERT_NE(e, nullptr) << name;
    engine::UISystem::Get().Layout();
    const engine::Vector2 at = e->GetComponent<engine::RectTransform>()->screenCenter();
    Click(at.x, at.y);
  }

  engine::test::SceneFixture f;
  bool loaded = false;
};

}  // namespace game::test
