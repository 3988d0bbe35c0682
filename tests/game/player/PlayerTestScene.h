/*
 * Builds a complete small world in its constructor, ready for a test to drive through the public
 * pointers. Global input and screen state is reset first, then the types are registered, and the
 * floor, camera, HUD and hero follow; the HUD handler is given its widgets before the hero's
 * components exist. A layout pass ends the construction, so touches can hit the widgets at once.
 * Tests then write to Input and step `f`, and the destructor resets the global state again.
 */
#pragma once
// A small scene for the player's input, health and camera tests: a floor, a main camera, the HUD
// pieces the player components read (a joystick bottom-left, the touch-look field on the right,
// the health and energy bars) with the control hub, and the hero with motor, input and health.

#include <string>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/player/FixedTouchField.h"
#include "game/player/GameControl.h"
#include "game/player/OtherInputs.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/ui/GameplayUIHandler.h"
#include "support/SceneFixture.h"

namespace game::test {

// The world in `f` owns the entities and components; the pointers only borrow them. They dangle
// once a test loads or creates another scene in that world.
class PlayerTestScene {
 public:
  static constexpr engine::Vector2 kStickCentre{150, 140};  // screen pixels
  static constexpr float kStickRadius = 75;                  // background radius, pixels
  // The field is 480 x 540 around (720, 270) in the 960 x 540 window, so it covers x from 480 to
  // 960 and this point lies well inside.
  static constexpr engine::Vector2 kLookPoint{700, 250};     // inside the touch-look field

  /// `withHero` false leaves the hero out (HUD-only tests).
  explicit PlayerTestScene(bool withHero = true, ControlMode mode = ControlMode::touch) {
    using namespace engine;
    // Input and Screen are global, so keys, touches or a window size from an earlier test would
    // otherwise leak in.
    Input::Reset();
    Screen::Reset();
    // The layout and the pixel constants above depend on this window size; change them together.
    Screen::NotifyWindowSize(960, 540);
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    f.world.GetOrAddSystem<InputSystem>();

    Entity* floor = f.Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    // 1 high and centred at y = -0.5, so the walking surface is at y = 0.
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};

    camera = f.Create("Main Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>();
    camera->transform().SetPosition({0, 2, -4});

    hud = f.Create("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>();
    control = hud->AddComponent<GameControl>();
    // Set after the component is added, so it replaces the mode the hub took at creation,
    // including a program-wide override.
    control->controlMode = mode;
    ui = hud->AddComponent<GameplayUIHandler>();

    Entity* area = Add("Joystick", {0, 0}, kStickCentre, {280, 260}, hud);
    area->AddComponent<Image>()->color = Color::clear;
    // Twice the radius makes a 150 pixel square, so a finger 75 pixels from the centre is at full
    // deflection.
    Entity* bg = Add("Background", {0.5f, 0.5f}, {0, 0}, {2 * kStickRadius, 2 * kStickRadius}, area);
    stick = area->AddComponent<FixedJoystick>();
    stick->background = bg->GetComponent<RectTransform>();
    ui->playerJoystick = stick;

    // Begins at x = 480, while the joystick area ends at x = 290, so a touch never falls on both.
    Entity* look = Add("TouchField", {1, 0.5f}, {-240, 0}, {480, 540}, hud);
    look->AddComponent<Image>()->color = Color::clear;
    field = look->AddComponent<FixedTouchField>();
    ui->playerTouchField = field;

    // MakeBar returns the slider and also writes the fill image through its second argument, so
    // both have to be handed to the HUD handler afterwards.
    healthBar = MakeBar("HealthBar", healthFill);
    energyBar = MakeBar("EnergyBar", energyFill);
    ui->playerHealthBar = healthBar;
    ui->playerHealthBarImg = healthFill;
    ui->playerEnergyBar = energyBar;
    ui->playerEnergyBarImg = energyFill;

    if (withHero) AddHero();
    // Places the rectangles now, so that they are valid before the first step.
    engine::UISystem::Get().Layout();
  }

  /// The hero ("Player" tag, on `layer`, at `position`): a 70 kg capsule body, the humanoid
  /// animator, the motor, the input and action inputs, and the health with `withHealth`.
  engine::Entity* AddHero(engine::Vector3 position = {0, 0, 0}, bool withHealth = true, int layer = 0) {
    using namespace engine;
    // The pointers are overwritten on each call, so with a second hero they refer to the newer
    // one.
    hero = f.Create("Hero");
    hero->tag = "Player";
    if (layer != 0) hero->SetLayer(layer);
    hero->transform().SetPosition(position);
    body = hero->AddComponent<Rigidbody>();
    body->mass = 70;
    capsule = hero->AddComponent<CapsuleCollider>();
    capsule->height = 1.8f;
    capsule->radius = 0.3f;
    // Half the height, so the capsule's bottom is at the entity's origin: a hero placed at y = 0
    // stands on the floor and does not sink in.
    capsule->center = {0, 0.9f, 0};
    animator = hero->AddComponent<Animator>();
    animator->controller = AssetRef<AnimatorController>("Humanoid");
    motor = hero->AddComponent<ThirdPersonCharacter>();
    motor->m_GroundCheckDistance = 0.3f;
    input = hero->AddComponent<ThirdPersonUserControl>();
    others = hero->AddComponent<OtherInputs>();
    // Without it `health` stays null, which tests that build such a hero have to respect.
    if (withHealth) health = hero->AddComponent<PlayerHealthManager>();
    return hero;
  }
  // Runs before the members are destroyed, so the world is torn down with input and screen already
  // reset.
  ~PlayerTestScene() {
    engine::Input::Reset();
    engine::Screen::Reset();
  }

  // Creates a child with its rectangle. `anchor` is a fraction of the parent, from (0, 0) bottom
  // left to (1, 1) top right, and `position` is the offset from it in pixels. For example (1, 0.5)
  // with (-240, 0) is 240 pixels in from the middle of the right edge.
  engine::Entity* Add(const std::string& name, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                      engine::Entity* parent) {
    engine::Entity* e = f.Create(name);
    e->transform().SetParent(&parent->transform(), false);
    e->AddComponent<engine::RectTransform>()->Place(anchor, position, size);
    return e;
  }

  // Needs `hud` to exist already, as the bar becomes its child. The fill starts at size 0 because
  // the slider is given its rectangle to drive.
  engine::Slider* MakeBar(const std::string& name, engine::Image*& fill) {
    engine::Entity* bar = Add(name, {0, 1}, {150, -20}, {240, 18}, hud);
    engine::Entity* fillEntity = Add(name + "Fill", {0, 0}, {0, 0}, {0, 0}, bar);
    fill = fillEntity->AddComponent<engine::Image>();
    auto* slider = bar->AddComponent<engine::Slider>();
    slider->fillRect = fillEntity->GetComponent<engine::RectTransform>();
    return slider;
  }

  engine::test::SceneFixture f;
  engine::Entity* camera = nullptr;
  engine::Entity* hud = nullptr;
  GameControl* control = nullptr;
  GameplayUIHandler* ui = nullptr;
  engine::FixedJoystick* stick = nullptr;
  FixedTouchField* field = nullptr;
  engine::Slider* healthBar = nullptr;
  engine::Slider* energyBar = nullptr;
  engine::Image* healthFill = nullptr;
  engine::Image* energyFill = nullptr;
  // This and the pointers below stay null until AddHero runs, so a scene made with `withHero`
  // false must not use them.
  engine::Entity* hero = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::CapsuleCollider* capsule = nullptr;
  engine::Animator* animator = nullptr;
  ThirdPersonCharacter* motor = nullptr;
  ThirdPersonUserControl* input = nullptr;
  OtherInputs* others = nullptr;
  PlayerHealthManager* health = nullptr;
};

}  // namespace game::test
