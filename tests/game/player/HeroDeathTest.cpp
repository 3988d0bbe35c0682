// The hero's death as the city scene wires it: the real hero with the city's OnDie bindings and the
// HUD, on a floor. A lethal hit shows "Wasted!", plays the fall and keeps it; the dead hero ignores
// his input (movement, jump, sprint, weapon switch) and puts the gun in his hand away for good.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/ProjectSettings.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/weapons/WeaponManager.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace game {
namespace {

// The hero and HUD entries of the city scene, bindings included, with a floor and a camera.
Json DeathScene() {
  std::ifstream in(std::string(ContentRoot()) + "/scenes/City.json");
  const Json city = Json::parse(in);
  Json entities = Json::array();
  entities.push_back({{"name", "Floor"},
                      {"transform", {{"position", {0, -0.5, 0}}}},
                      {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {50, 1, 50}}}}}}}});
  entities.push_back({{"name", "Main Camera"},
                      {"tag", "MainCamera"},
                      {"transform", {{"position", {0, 2, -4}}}},
                      {"components", {{{"type", "Camera"}}}}});
  for (Json e : city["entities"]) {
    const std::string name = e.value("name", "");
    if (name == "Hero") {
      e["components"] = Json::array();  // no spawn marker here: the hero stands at the origin
      entities.push_back(e);
    } else if (name == "GameplayUI") {
      entities.push_back(e);
    }
  }
  return {{"entities", entities}};
}

struct DeathFixture {
  DeathFixture() {
    Input::Reset();
    Screen::Reset();
    Screen::NotifyWindowSize(960, 540);
    RegisterCoreTypes();
    RegisterInputTypes();
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterAudioTypes();
    RegisterNavigationTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    ProjectSettings::Get().Load(ContentPath("project.json"));
    f.world.GetOrAddSystem<InputSystem>();
    f.LoadJson(DeathScene());
    hero = f.world.Find("Hero");
    if (!hero) return;
    health = hero->GetComponent<PlayerHealthManager>();
    animator = hero->GetComponent<Animator>();
    weapons = hero->GetComponent<WeaponManager>();
    f.StepSeconds(0.5f);  // settle on the floor
  }
  ~DeathFixture() {
    Input::Reset();
    Screen::Reset();
  }
  test::SceneFixture f;
  Entity* hero = nullptr;
  PlayerHealthManager* health = nullptr;
  Animator* animator = nullptr;
  WeaponManager* weapons = nullptr;
};

TEST(HeroDeath, ALethalHitFellsTheHeroWhoThenIgnoresHisInputAndPutsHisGunAway) {
  DeathFixture s;
  ASSERT_TRUE(s.hero && s.health && s.animator && s.weapons);
  int died = 0;
  s.health->OnDie.AddListener([&] { ++died; });
  s.weapons->GiveWeapon("Pistol");
  s.f.Step(2);
  ASSERT_TRUE(s.weapons->holdingWeapon());

  s.health->TakeDamage(60);
  EXPECT_EQ(died, 0) << "not lethal yet";
  EXPECT_FALSE(s.animator->GetCurrentAnimatorStateInfo(0).IsName("Death"));
  s.health->TakeDamage(60);
  s.health->TakeDamage(60);  // a hit on the dead hero
  EXPECT_EQ(died, 1);
  EXPECT_TRUE(s.animator->GetCurrentAnimatorStateInfo(0).IsName("Death"));
  const Vector3 fallen = s.hero->transform().position();
  s.f.Step(2);
  EXPECT_FALSE(s.weapons->holdingWeapon()) << "the gun is put away at death";

  // Everything the living hero would act on, held for two seconds.
  Input::SetDeviceAxis("Vertical", 1);
  Input::SetDeviceAxis("Horizontal", 1);
  VirtualInput::SetButtonDown("Sprint");
  VirtualInput::SetAxis("Mouse ScrollWheel", 1);
  Input::SetDeviceButton("Jump", true);
  s.f.StepSeconds(2);

  const Vector3 now = s.hero->transform().position();
  EXPECT_LT((Vector3{now.x, 0, now.z} - Vector3{fallen.x, 0, fallen.z}).magnitude(), 0.05f)
      << "moved to " << now.x << ", " << now.z;
  EXPECT_LT(now.y, fallen.y + 0.05f) << "jumped";
  EXPECT_TRUE(s.animator->GetCurrentAnimatorStateInfo(0).IsName("Death")) << "the fall is kept";
  EXPECT_FALSE(s.weapons->holdingWeapon()) << "the gun stays put away (the wheel would draw it)";
  EXPECT_FALSE(s.animator->GetBool("isHoldingWeapon"));
  EXPECT_EQ(s.weapons->index, 0);
  EXPECT_EQ(died, 1);
  GameplayUIHandler* hud = GameplayUIHandler::Instance();
  ASSERT_TRUE(hud && hud->missionCompleteText.get());
  EXPECT_EQ(hud->missionCompleteText->text, "Wasted!");
}

}  // namespace
}  // namespace game
