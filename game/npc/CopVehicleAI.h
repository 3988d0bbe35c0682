#pragma once
// Turns an AI-driven car (or bike) into a police vehicle that drives to the player. Before its
// first frame it asks the scene's PathFinding for a route that starts at the node nearest the
// player, puts itself 2 m above the route's far end facing along the route and hands the route to its AIVehicle, which
// drives it backwards (at every node and junction it takes the neighbour still in `nodes`) with
// the siren looping. Closer than kArrivalDistance to the route's first node it brakes for good;
// 2 s later (plus 1 s on a car) its cop driver is asked to get out, and 6 s after the brake on a
// car (5 s on a bike) the driver turns Insane and attacks.
//
// Cars sent along the same streets queue behind each other, and the one behind would stop short
// of the 15 m forever with its cop inside. So a car also arrives, within kQueueRange of the
// route's first node, when an arrived cop car stands just ahead of it (kQueueGap), or when its
// driver has been held up (braking or stuck) there for kHeldUpTime: cops get out of every car
// that comes to a stop near the hero.
//
// A car for which no route can be built removes itself and gives back its place in the cop-car
// count, so a failed spawn neither blocks the cap nor idles at its template pose.

#include <vector>

#include "engine/core/Reflect.h"
#include "game/traffic/ICopRoute.h"

namespace game {

class AIBehaviour;
class AIVehicle;
class PathFinding;

class CopVehicleAI : public engine::Component, public ICopRoute {
 public:
  static constexpr float kArrivalDistance = 15;  // m from the route's first node at which the car brakes
  static constexpr float kSpawnHeight = 2;       // m above the route's last node the car is placed
  static constexpr float kQueueRange = 35;       // m from the route's first node within which a held-up car arrives
  static constexpr float kQueueGap = 12;         // m, centre to centre, to an arrived cop car ahead that makes this one arrive
  static constexpr float kHeldUpTime = 3;        // s of braking or being stuck near the route's start that make the car arrive

  std::vector<engine::Ref<engine::Transform>> nodes;  // the remaining route, nearest the player first
  engine::Ref<engine::Transform> driver;  // the cop driving this car; default none = the seated driver

  std::vector<engine::Ref<engine::Transform>>& RouteNodes() override { return nodes; }

  /// The arrival routine has started (the car braked near the player).
  bool arrived() const { return stopCheck; }
  /// The route's first node, nearest the player (null when no route was built).
  engine::Transform* routeStart() const { return firstNode.get(); }
  /// The route has been built and the car placed at its far end.
  bool routed() const { return routed_; }

  static void Reflect(engine::TypeBuilder<CopVehicleAI>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine Arrive();
  /// Near the route's start and stopped behind an arrived cop car, or held up there long enough.
  bool HeldUpNearTheStart(float toStart);
  bool BehindArrivedCopCar() const;
  /// The cop in the seat: `driver` when set, else the car's or bike's current NPC driver.
  engine::Transform* ResolveDriver();
  /// No route: the car leaves the scene and gives back its place in the cop-car count.
  void Withdraw(const char* why);

  bool stopCheck = false;                        // the arrival routine has been started
  engine::Ref<engine::Transform> firstNode;      // the route's first node
  engine::Ref<engine::Transform> playerTransform;  // the entity tagged "Player"
  engine::Ref<AIBehaviour> aiBehaviour;          // the driver's behaviour
  engine::Ref<AIVehicle> aiVehicle;              // this car's AI driver
  engine::Ref<PathFinding> pathFinding;          // the scene's path search
  bool routed_ = false;
  float heldUpTime_ = 0;                         // s the driver has been braking or stuck near the start
};

}  // namespace game
