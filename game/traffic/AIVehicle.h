#pragma once
// The driver of every car and bike the player is not driving, and the holder of the vehicle's
// status. It walks the way network node by node (random ways at junctions, a lane offset from
// the node line), stops at lights that are not Go and behind cars stopped at one, brakes for
// the player, feels its way with six rays (far from the player a clear fan is cast every third
// frame), honks and reverses when it is stuck. Its outputs
// (AIAccel, AISteer, AIBrake) are read by the vehicle's dynamics every physics step. On a cop car
// (an ICopRoute on the entity) it follows the planned route and runs its siren.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "game/traffic/VehicleStatus.h"
#include "game/traffic/WayMove.h"

namespace game {

class Node;
class ICopRoute;
class WaysControl;

class AIVehicle : public engine::Component {
 public:
  static constexpr float kPlayerBrakeDistance = 5;  // m from the ray point to the player
  // Farther than this from the player a car whose last cast of the ray fan found nothing casts
  // it every kFarSensePeriod-th frame (a car at 15 m/s moves 1 m in the meantime, against rays
  // of 3.6 to 6 m); once a ray hits, it casts every frame until the fan is clear again.
  static constexpr float kNearSenseDistance = 60;  // m from the ray point to the player
  static constexpr int kFarSensePeriod = 3;        // frames per cast of a clear fan when far

  VehicleStatus vehicleStatus = VehicleStatus::Player;  // who drives
  float forwardSpeed = 1;           // accelerator base value (the output is forwardSpeed / 50)
  float steerSpeed = 1;             // steering smoothing factor per frame (÷ 3)
  float nextNodeDistance = 10;      // m at which the next node counts as reached
  float rayCastLentgh = 1;          // m, length unit of the obstacle rays
  float rayCastBackLentgh = 1;      // length factor of the back ray
  float rayCastAngle = 1;           // sideways unit of the obstacle ray directions
  bool drawGozmos = true;           // editor drawing of the rays
  engine::Ref<engine::Transform> raycastPoint;  // ray origin at the front; node and player distances
  engine::LayerMask layerMask;      // what the rays hit
  bool trafficStop = false;         // this frame the vehicle stands at a light that is not Go
  bool AIActive = true;             // the AI runs (kept equal to status == AI by the dynamics)
  engine::Ref<engine::Transform> currentNode;  // node (or junction) last reached
  engine::Ref<engine::Transform> lastNode;     // node left behind, never taken as a way
  engine::Ref<engine::Transform> nextNode;     // node being driven to
  WayMove wayMove = WayMove::Center;  // walking direction
  std::string myStatue;             // "PreviousPoint" walking Right, "NextPoint" walking Left
  float AIAccel = 0;                // output: accelerator (negative = reverse)
  float AISteer = 0;                // output: steering
  bool AIBrake = false;             // output: brake
  bool oneWay = false;              // lane rule: spread over the whole width
  float widthDistance = 0;          // m, lateral offset from the node line (positive = right)
  float minWidthDistance = 0;       // m, lower bound of the two-way offset
  float maxWidthDistance = 0;       // m, width the offset was last drawn for
  float vehicleSpeed = 0;           // speed written by the dynamics (velocity × 2.7)
  engine::Ref<engine::AudioSource> horn;  // horn; the siren on cop cars
  bool forceBrake = false;          // external brake request (cop pursuit)
  bool automaticGear = false;       // gearbox display values copied in while the player drives
  bool neutralGear = false;
  int currentGear = 0;
  float motorRPM = 0;
  float powerShift = 0;

  /// One node step of the walk: reach the next node, choose ways at junctions, stop at lights.
  void AIControl();
  /// A random way out of the junction `currentNode` other than the one arrived by.
  engine::Transform* RandomWay(engine::Transform* node, int maxWays);
  /// Draws a new lane offset when the lane width changes.
  void widthDistanceRefrash(Node* node);

  bool isCopCar() const { return copAI_ != nullptr; }
  /// Seconds left of the stand-still before the stuck routine reverses (0 when not waiting).
  float stuckWaitLeft() const { return waitingTime; }
  /// The stuck routine is running (standing, braking or reversing).
  bool stuck() const { return RearGear; }
  /// Reversing out (the stuck routine's last stage).
  bool reversing() const { return RearGear && stopTimer == 1; }
  /// In the stuck routine and not merely behind cars its AI drives: something else is in its
  /// rays (a wall, a person, a parked car), or nothing is (the rays start inside what stopped it).
  bool stuckOnObstacle() const;
  /// Steering correction from the rays (degrees) and the aim angle of the last frame.
  float rayCorrection() const { return raycastSteer; }
  float aimAngle() const { return targetAngle; }

  static void Reflect(engine::TypeBuilder<AIVehicle>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void StartStuck(float wait);
  /// Logs a broken network link once per vehicle and holds the car.
  void DataError(const std::string& what);
  void TakeWay(engine::Transform* way, int mode, engine::Transform*& node);

  float randomDir = 1;           // +1 or −1, drawn at start
  int randomAngle = 10;          // 10 … 29, drawn at start
  float waitingTime = 0;         // s left before reversing
  float raycastSteer = 0;        // degrees of steering correction from the rays
  float currentFwdSpeed = 1;     // accelerator base of this frame
  float stopTimer = 0;           // 0 … 1; 1 means reversing
  float targetAngle = 0;         // degrees to the aim point, ±65
  int randomWays = 0;            // last way number drawn at a junction
  bool wayActive = false;        // a way has been drawn in the current junction choice
  bool waysActive = false;       // the current junction has been handled
  bool RearGear = false;         // in the stuck/reverse routine
  engine::Ref<engine::Transform> player;
  engine::Ref<Node> nodeComponenet;  // Node of currentNode
  // What currentNode is, looked up once per node reached instead of every frame.
  engine::Ref<engine::Transform> lookedUpNode_;  // the node the two below belong to
  engine::Ref<WaysControl> lookedUpJunction_;    // its junction, if it is one
  engine::Ref<Node> lookedUpWayNode_;            // else its way node, if any
  ICopRoute* copAI_ = nullptr;       // the cop pursuit on this entity, if any
  engine::Ref<engine::Component> copAIComponent_;
  float hittingTimer = 0;        // 0 … 1, time without ray hits while reversing
  // The hits of the last cast of the fan, in ray order.
  struct SensedHit {
    int ray = 0;
    float distance = 0;              // m
    engine::Ref<AIVehicle> other;    // the AI of the vehicle hit, if any
  };
  SensedHit sensed_[6];
  int sensedCount_ = 0;
  int senseWait_ = -1;           // frames to the next cast of a clear fan when far (−1: not phased)
  /// Casts the fan now, or keeps the last (empty) result: far from the player, between two casts.
  void Sense(engine::Transform& rp);
  bool dataErrorReported_ = false;
  bool noWayReported_ = false;
};

}  // namespace game
