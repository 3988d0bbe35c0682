#pragma once
// A small scene for the pedestrian tests: every game type registered with the project's layers,
// a floor, the population manager, and helpers that build a hero and pedestrians in code with
// exactly the parts a test needs (motor, fists, health, ragdoll, behaviour, steering).

#include <string>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Entity.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/abilities/MeleeCombatSystem.h"
#include "game/npc/AIAgent.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/NPCHealthManager.h"
#include "game/npc/Ragdoll.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/DestroyGameObject.h"
#include "support/SceneFixture.h"

namespace game::test {

class NpcTestScene {
 public:
  NpcTestScene() {
    using namespace engine;
    Input::Reset();
    RegisterCoreTypes();
    RegisterInputTypes();
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterNavigationTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    AudioSystem::SetNullDevice(true);
    ProjectSettings::Get().Load(ContentPath("project.json"));
    npcLayer = LayerMask::NameToLayer("NPC");
    playerLayer = LayerMask::NameToLayer("Player");

    Entity* floor = f.Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {400, 1, 400};

    population = f.Create("PopulationManager")->AddComponent<AIContoller>();
  }
  ~NpcTestScene() { engine::Input::Reset(); }

  /// A capsule character with a rigid body, an animator with `controller` and, with `motor`,
  /// the character motor. With `active` false the entity starts inactive, so the components
  /// awake (as from a template) only when it is activated, with the settings a test gave them.
  engine::Entity* Character(const std::string& name, engine::Vector3 at, const std::string& controller, bool motor = true,
                            bool active = true) {
    using namespace engine;
    Entity* e = f.Create(name);
    if (!active) e->SetActive(false);
    e->transform().SetPosition(at);
    auto* body = e->AddComponent<Rigidbody>();
    body->mass = 70;
    body->constraints = RigidbodyConstraints::FreezeRotation;
    auto* cap = e->AddComponent<CapsuleCollider>();
    cap->height = 1.8f;
    cap->radius = 0.3f;
    cap->center = {0, 0.9f, 0};
    e->AddComponent<Animator>()->controller = AssetRef<AnimatorController>(controller);
    e->AddComponent<AudioSource>()->playOnAwake = false;
    if (motor) e->AddComponent<ThirdPersonCharacter>()->m_GroundCheckDistance = 0.3f;
    return e;
  }

  /// The hero: tag "Player", its layer, the player's health and fists that reach pedestrians.
  engine::Entity* Hero(engine::Vector3 at = {0, 0, 0}) {
    hero = Character("Hero", at, "Humanoid");
    hero->tag = "Player";
    hero->SetLayer(playerLayer);
    hero->AddComponent<PlayerHealthManager>()->maxHealth = 100;
    Fists(*hero, engine::LayerMask(1u << npcLayer));
    return hero;
  }

  static MeleeCombatSystem* Fists(engine::Entity& e, engine::LayerMask reach) {
    auto* m = e.AddComponent<MeleeCombatSystem>();
    m->waitForNextCombo = 0.4f;
    m->detectionRadius = 0.5f;
    m->detectableLayers = reach;
    m->hitSounds = {engine::AssetRef<engine::AudioClip>("punch_hit_1")};
    m->airWooshSounds = {engine::AssetRef<engine::AudioClip>("swoosh_1")};
    return m;
  }

  /// A pedestrian (tag "Human", NPC layer) with health, ragdoll bones and the despawn component;
  /// `counted` says whether it was counted into the population (which is raised for it).
  engine::Entity* Pedestrian(engine::Vector3 at, float maxHealth = 30, bool counted = true) {
    using namespace engine;
    Entity* e = Character("Pedestrian", at, "Pedestrian");
    e->tag = "Human";
    e->SetLayer(npcLayer);
    e->AddComponent<Ragdoll>();
    auto* health = e->AddComponent<NPCHealthManager>();
    health->maxHealth = maxHealth;
    health->root = e->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::Hips);
    health->OnDie.AddListener([health] { health->Die(); });
    auto* despawn = e->AddComponent<DestroyGameObject>();
    despawn->human = true;
    despawn->counted = counted;
    if (counted) ++population->currentHumans;
    return e;
  }

  engine::test::SceneFixture f;
  AIContoller* population = nullptr;
  engine::Entity* hero = nullptr;
  int npcLayer = 0;
  int playerLayer = 0;
};

}  // namespace game::test
