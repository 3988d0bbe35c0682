#pragma once
// A small scene for the weapon tests: a floor, the HUD's weapon label, and characters built from
// JSON templates made in the test (a character with an animator, a weapon manager and a holder of
// fists plus guns), or the real hero from content. Guns fire the content's Bullet template.

#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Entity.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponManager.h"
#include "support/SceneFixture.h"

namespace game::test {

/// One gun entry under a test holder.
struct TestGun {
  std::string name = "Rifle";
  int shootingMode = 0;     // Auto 0, Semi 1
  bool autoFire = false;
  float fireRate = 0.25f;   // s
  int magLimit = 30, totalBullets = 90, mag = 30;
  int muzzles = 1;
  bool withBullet = true;
};

class WeaponTestScene {
 public:
  WeaponTestScene() {
    using namespace engine;
    Input::Reset();
    RegisterCoreTypes();
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    f.world.GetOrAddSystem<InputSystem>();
    Entity* floor = f.Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    Entity* hud = f.Create("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>();
    ui = hud->AddComponent<GameplayUIHandler>();
    Entity* label = f.Create("WeaponNameText");
    label->transform().SetParent(&hud->transform(), false);
    label->AddComponent<RectTransform>();
    weaponText = label->AddComponent<Text>();
    ui->weaponNameText = weaponText;
  }

  /// A character template: Animator (the hero's controller), WeaponManager, a holder with the
  /// given children ("Empty" entries stand for fists) and an aim point 30 m ahead.
  static engine::Json CharacterJson(const std::vector<TestGun>& guns, bool withFists = true,
                                    const std::vector<int>& startIndices = {}, bool randomStart = false) {
    using engine::Json;
    Json holderChildren = Json::array();
    int id = 10;
    if (withFists) holderChildren.push_back({{"id", id++}, {"name", "Empty"}});
    for (const TestGun& g : guns) {
      const int gunId = id++;
      Json muzzles = Json::array(), children = Json::array();
      for (int m = 0; m < g.muzzles; ++m) {
        const int mid = id++;
        muzzles.push_back(mid);
        children.push_back({{"id", mid}, {"name", "ShootPoint"}, {"transform", {{"position", {0.1f * m, 0, 0.5f}}}}});
      }
      Json fields = {{"weaponName", g.name},        {"shootingMode", g.shootingMode}, {"autoFire", g.autoFire},
                     {"fireRate", g.fireRate},      {"magLimit", g.magLimit},         {"totalBullets", g.totalBullets},
                     {"bulletsInCurrentMag", g.mag}, {"bulletSpeed", 4},            {"bulletDestroyTime", 1},
                     {"aimCorrector", 2},           {"damage", 10},                   {"force", 5}};
      if (g.withBullet) fields["bulletPrefab"] = "Bullet";
      if (g.muzzles > 0) fields["shootPoints"] = muzzles;
      holderChildren.push_back({{"id", gunId},
                                {"name", g.name},
                                {"components", Json::array({{{"type", "Gun"}, {"fields", fields}}})},
                                {"children", children}});
    }
    Json manager = {{"weaponHolder", 3}, {"switchRate", 0.5f}, {"startWeaponIndices", startIndices},
                    {"setectRandomWeaponOnStart", randomStart}};
    return {{"id", 1},
            {"name", "Shooter"},
            {"components", Json::array({{{"type", "Animator"}, {"fields", {{"controller", "Humanoid"}}}},
                                        {{"type", "WeaponManager"}, {"fields", manager}}})},
            {"children", Json::array({{{"id", 2}, {"name", "AimPoint"}, {"transform", {{"position", {0, 1.2f, 30}}}}},
                                      {{"id", 3},
                                       {"name", "Holder"},
                                       {"transform", {{"position", {0.3f, 1.2f, 0.3f}}}},
                                       {"children", holderChildren}}})}};
  }

  /// Spawns a character built by CharacterJson at `position`, facing +Z.
  engine::Entity* Spawn(const engine::Json& root, engine::Vector3 position = {0, 0, 0}) {
    using namespace engine;
    static int serial = 0;
    const std::string name = "WeaponTestCharacter" + std::to_string(++serial);
    TemplateLibrary::Get().Add(name, root);
    return f.world.Instantiate(*TemplateLibrary::Get().Find(name), position, Quaternion::identity);
  }

  static WeaponManager* Manager(engine::Entity* e) { return e->GetComponent<WeaponManager>(); }
  /// Selects a carried slot (start weapons are carried, the fists are selected at start).
  static void Draw(engine::Entity* e, int slot) {
    Manager(e)->index = slot;
    Manager(e)->Switch();
  }
  /// The gun of the holder child named `name` (inactive ones too).
  static Gun* GunNamed(engine::Entity* e, const std::string& name) {
    for (Gun* g : e->GetComponentsInChildren<Gun>(true))
      if (g->entity().name == name) return g;
    return nullptr;
  }

  void Press(const std::string& button) { engine::VirtualInput::SetButtonDown(button); }
  void Release(const std::string& button) { engine::VirtualInput::SetButtonUp(button); }

  engine::test::SceneFixture f;
  GameplayUIHandler* ui = nullptr;
  engine::Text* weaponText = nullptr;
};

}  // namespace game::test
