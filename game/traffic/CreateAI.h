#pragma once
// The population spawner. On a timer it creates a traffic car at a way node between 200 and 250 m
// from this entity that the main camera cannot see, and a pedestrian at a random point of the
// navigation mesh within 200 m, each while the manager's (AIContoller) count is under its cap.
// What it spawns carries the counted token of DestroyGameObject, so the entity's death or
// despawn gives exactly its place back. It sits on an entity that follows the player (the city
// puts it on the main camera). The interval and the free radii follow the population scale, so
// a scaled-up cap fills instead of stalling at about the authored one.

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/core/ProjectSettings.h"

namespace game {

class AIContoller;
class Node;

class CreateAI : public engine::Component {
 public:
  static constexpr float kNodeSearchRadius = 300;   // m, the node query around this entity
  static constexpr float kMinNodeDistance = 200;    // m, nearer nodes get no car (exclusive)
  static constexpr float kMaxNodeDistance = 250;    // m, farther nodes get no car (exclusive)
  static constexpr float kHumanRadius = 200;        // m, pedestrians appear within this of the entity
  static constexpr float kHumanFreeRadius = 25;     // m, no pedestrian or vehicle may be this near (at scale 1)

  engine::LayerMask nodeMask = engine::LayerMask(0xFFFFFFFFu);  // layers searched for way nodes; all
  float InstantiateTime = 2;   // s between spawns of each kind (at population scale 1)
  bool createVehicles = true;  // spawn traffic cars
  bool createHumans = true;    // spawn pedestrians

  /// Spawns a car of a random template at `CurrentNode` if the node is free of vehicles, the car
  /// cap allows one and there is ground under the node; sets up its AI driver on the node.
  /// Returns the car, or null when nothing was spawned.
  engine::Entity* InstantiateVehicle(Node* CurrentNode);
  /// Spawns `AIHuman` on the navigation mesh near a random point within 200 m if no pedestrian or
  /// vehicle is within 25 m (at scale 1) and the pedestrian cap allows one. Returns it, or null.
  engine::Entity* CeateAIHuman(const engine::TemplateRef& AIHuman);

  /// The spawn interval and a free radius at the population scale (AIContoller): the interval
  /// shrinks with the scale (InstantiateTime / scale) and so does a free radius, as the spacing
  /// of a population `scale` times as dense (radius / sqrt(scale)); at scale 1 both are as
  /// authored.
  float SpawnInterval() const;
  static float ScaledFreeRadius(float radius);

  /// Whether the node's collider is outside the main camera's view (no camera: hidden).
  static bool HiddenFromCamera(const engine::Entity& node);

  /// The car spawned last (null once it is gone).
  engine::Entity* lastVehicle() const { return AiVehicleCreated.get(); }

  static void Reflect(engine::TypeBuilder<CreateAI>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void SpawnVehicles();

  float vehicleTimer = 0;                      // s to the next car spawn
  float humanTimer = 0;                        // s to the next pedestrian spawn
  engine::Ref<AIContoller> AICScript;          // the manager
  engine::Ref<engine::Entity> AiVehicleCreated;  // the car spawned last
  engine::TemplateRef AIVehicle;               // the car template drawn last
  float offsetDistance = 25;                   // m, free radius required around a car spawn node (at scale 1)
  int randomWay = 0;                           // last direction draw on a two-way node
};

}  // namespace game
