#pragma once
// Moves a character into and out of a vehicle: a car, a bike or the helicopter. It sits on the
// hero (agent type Player) and on pedestrians that can drive (agent type NPC).
//
// Entering: while the character's collider stays in a trigger tagged "HandleTrigger", a request
// (the player: the virtual button "VehicleInteraction" going down, at most one accepted request
// every 3 s through the control hub's lock-out; an NPC: `drive` true) starts a sequence. The car
// sequence (also the helicopter's) walks the character to the handle, opens the door, climbs in,
// closes the door and sits; the bike sequence walks to the bike, gets on and sits. Each stage
// waits for its clip of the animator's "Drive Car" / "Drive Bike" state to reach a normalised
// time, writes "CarStatus" / "BikeStatus" and keeps the vehicle's AIVehicle status at Player or AI
// while seated. Leaving is asked the same way, only after the sitting clip has played once.
//
// While seated the character is parented to the seat and its own movement, collider, abilities,
// weapons and AI are off (ComponentsStatus); for the player the HUD shows the car or helicopter
// panel and the exit button, and the vehicle camera replaces the on-foot camera.
//
// A vehicle that is destroyed, or that lacks a part the sequence needs, ends the sequence with the
// character back on foot where it stands (unparented, components on, on-foot panel). A hero who
// dies in a vehicle is put out at once, beside the door without the leaving clips, so that his
// death pose plays on foot and the restart finds him in the street.
//
// On foot it has nothing to do each frame: it leaves the Update pass until a sequence starts.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/AgentType.h"
#include "game/vehicles/CameraViewSetting.h"
#include "game/vehicles/CharacterComponents.h"
#include "game/vehicles/PlayerBikeStatus.h"
#include "game/vehicles/PlayerCarStatus.h"

namespace game {

class AIVehicle;
class BikeComponents;
class CarComponents;
class PlayerCamera;
class VehicleCamera;
class VehicleControl;

class DriveVehicle : public engine::Component {
 public:
  static constexpr float kApproachSpeed = 3;        // m/s towards the handle and the seat
  static constexpr float kApproachTurnSpeed = 250;  // degrees/s towards their rotation

  AgentType agentType = AgentType::Player;            // whose character this is; default Player
  bool drive = true;                                  // NPC request to get in / out; set true when created
  CharacterComponents characterComponents;            // switched off while seated; empty entries are found on the entity
  PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;     // stage of the car sequence
  PlayerBikeStatus playerBikeStatus = PlayerBikeStatus::Idle;  // stage of the bike sequence

  /// Switches the character's own components on (on foot) or off (seated).
  void ComponentsStatus(bool active);
  /// One frame of the car (and helicopter) sequence.
  void GetinCar();
  /// One frame of the bike sequence.
  void GetinBike();
  /// Player only: shows or hides the enter button that fits the vehicle `other` belongs to.
  void TriggerEnterUI(engine::Collider& other, bool _enable);
  /// Player only: shows or hides the exit button.
  void TriggerExitUI(bool _enable);
  /// Player only: 0 on-foot panel, 1 car/bike panel, 2 helicopter panel (each shown, the others
  /// left as they are); any other value hides all three.
  void TriggerControls(int _type);

  /// Puts the character straight into the Sit stage of `car` (a driver that starts in the car):
  /// parented to the seat, components off, "Drive Car" playing; the car's `driver` for an NPC.
  void SeatInCar(CarComponents& car);
  /// The same for a bike.
  void SeatOnBike(BikeComponents& bike);
  /// Ends any sequence at once with the character on foot where it stands (unparented, zero
  /// pitch and roll, components on, the player's on-foot panel and camera).
  void EndOnFoot();
  /// An NPC driver who lost its vehicle: asks it to get out (`drive`), turns it on the player
  /// (its behaviour's state Insane) and unparents it.
  static void EjectDriver(engine::Transform& driver);

  /// In a car, helicopter or bike sequence (from the request until back on foot).
  bool inVehicle() const { return gettingOnCar || gettingOnBike; }
  /// Seated (the Sit stage of either sequence).
  bool seated() const;
  /// The root entity of the vehicle being used, or null on foot.
  engine::Entity* vehicle() const;
  /// Using the helicopter.
  bool inHelicopter() const { return heliControls.get() != nullptr; }

  static void Reflect(engine::TypeBuilder<DriveVehicle>& t);

 protected:
  void Awake() override;
  void Update() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnDestroy() override;

 private:
  bool PlayerRequest() const;
  /// The hero's health says he is dead (characters without a PlayerHealthManager never are).
  bool HeroDead() const;
  /// A hero who died in a vehicle: out beside the door at once (no leaving clips), the door shut,
  /// the vehicle left empty with its engine on, then on foot as EndOnFoot leaves him.
  void LeaveDead();
  bool TakeRequest();
  void EnterCheck(engine::Collider& other);

  // The stages the car and the bike sequence share, told apart by the animator names they use.
  struct SequenceAnimation {
    const char* status;  // the float parameter holding the stage
    const char* drive;   // the bool parameter held while in the vehicle
    const char* state;   // the state the sequence plays in
  };
  static const SequenceAnimation kCarAnimation;
  static const SequenceAnimation kBikeAnimation;
  void UseCar(CarComponents& car);
  void UseBike(BikeComponents& bike);
  void UseSeat(const engine::Ref<engine::Transform>& handle, const engine::Ref<engine::Transform>& seat, bool car);
  template <class Status>
  void NextStage(Status& stage, const SequenceAnimation& names);
  /// Idle stage: parented to the seat and still, the character walks to the handle; once there
  /// the sequence's clip starts. True when it did.
  bool WalkToVehicle(const SequenceAnimation& names);
  /// Sit stage: the vehicle camera and the vehicle's status; after the clip has played once (`t`),
  /// a leave request starts the leaving clip (`leaveStage`). True when it did.
  bool SitUntilAsked(float t, const CameraViewSetting& view, const SequenceAnimation& names, float leaveStage);
  /// The last stage: back on foot where the character stands, upright.
  void StepOff();
  /// Straight into the seat with the sitting clip (`sitStage`).
  void SeatNow(const SequenceAnimation& names, float sitStage);
  float StateTime() const;
  bool Approach(const engine::Transform& target);
  void DoorTo(engine::Transform* d, float angle, float speed);
  void CameraToVehicle(const CameraViewSetting& view);
  void CameraToFoot();
  bool CarPartsMissing() const;
  bool BikePartsMissing() const;
  void FillCharacterComponents();
  void PlayDoor(bool open);

  bool gettingOnCar = false;   // from the enter request until back on foot (car or helicopter)
  bool gettingOnBike = false;  // the same for a bike
  engine::Ref<engine::Animator> m_Animator;
  engine::Ref<CarComponents> carComponents;
  engine::Ref<BikeComponents> bikeComponents;
  engine::Ref<AIVehicle> m_AIVehicle;
  engine::Ref<engine::Component> heliControls;  // the helicopter's HeliControls while it is used
  engine::Ref<VehicleControl> m_VehicleControl;
  engine::Ref<engine::Component> m_BikeControl;  // the bike's dynamics (BikeControl), when present
  engine::Ref<engine::Transform> handleTrigger;
  engine::Ref<engine::Transform> door;
  engine::Ref<engine::Transform> sitPoint;
  engine::Ref<engine::Entity> vehicleRoot_;     // the vehicle being used; a destroyed one ends the sequence
  engine::Ref<PlayerCamera> playerCamera_;
  engine::Ref<VehicleCamera> vehicleCamera_;
  bool invalidVehicleLogged_ = false;
};

}  // namespace game
