/*
 * Runs a character's whole trip in a vehicle as two per-frame state machines, one for cars and
 * helicopters and one for bikes. A trigger contact leads through EnterCheck and TakeRequest to
 * UseSeat, which stores the seat and handle, raises the sequence flag and resumes Update. Update
 * then advances GetinCar or GetinBike, whose stages are gated by the animator's normalised clip
 * time. StepOff ends a normal trip, while EndOnFoot cuts one short when parts vanish or the hero
 * dies. SeatInCar and SeatOnBike skip the walk and start at the Sit stage.
 */
#include "game/vehicles/DriveVehicle.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/player/GameControl.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AIVehicle.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using namespace engine;

namespace {

// Component lookups by registered type name, so the entry can switch parts whose classes it does
// not know (abilities, weapons, the helicopter's controls).
Component* FindByTypeName(const Entity& e, std::string_view typeName) {
  // The match is on the component's dynamic type, so a class derived from the wanted one is not
  // found under its base's name. The first match in component order wins, and the pointer stays
  // owned by the entity.
  for (const auto& c : e.components()) {
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
    if (info && info->name == typeName) return c.get();
  }
  return nullptr;
}

// Writes the field through its registered loader, wrapping the bool as Json, so the component's
// class need not be included here. Returns false and changes nothing when the type or the field is
// not registered.
bool SetBoolField(Component& c, std::string_view field, bool value) {
  const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(c)));
  const FieldInfo* f = info ? info->table.Find(field) : nullptr;
  if (!f) return false;
  LoadContext ctx("DriveVehicle");
  f->load(&c, Json(value), ctx);
  return true;
}

// Accepts null and skips calls that would change nothing, which lets ComponentsStatus and the
// camera switches run on consecutive frames at little cost.
void SetEnabledIf(Component* c, bool on) {
  if (c && c->enabled() != on) c->SetEnabled(on);
}

void SetActiveIf(const Ref<Entity>& e, bool on) {
  if (Entity* x = e.get(); x && x->activeSelf() != on) x->SetActive(on);
}

// The position must be within 0.00001 m (1e-10 is the squared distance) and the rotation within
// about 0.16 degrees. Such tight limits can be met because Approach moves with MoveTowards and
// RotateTowards, which land on the target instead of overshooting. The absolute value is needed
// because a quaternion and its negative are the same rotation.
bool PoseReached(const Transform& a, const Transform& b) {
  return (a.position() - b.position()).sqrMagnitude() < 1e-10f &&
         std::abs(Quaternion::Dot(a.rotation(), b.rotation())) > 0.999999f;
}

constexpr int kInsane = 2;  // AgentState::Insane of the pedestrian behaviour

/// The seat's companion belongs to the character that takes it: the player's vehicle is no longer
/// driven by an NPC; an NPC becomes its driver.
template <class Companion>
void ClaimSeat(Companion& vehicle, AgentType agentType, Transform& character) {
  // The player is not recorded as driver; only the driving flag is cleared. The reference written
  // for an NPC is the one EndOnFoot and OnDestroy clear again.
  if (agentType == AgentType::Player) {
    vehicle.driving = false;
  } else {
    vehicle.driving = true;
    vehicle.driver = &character;
  }
}

}  // namespace

// The animator's names of either sequence.
const DriveVehicle::SequenceAnimation DriveVehicle::kCarAnimation{"CarStatus", "DriveCar", "Drive Car"};
const DriveVehicle::SequenceAnimation DriveVehicle::kBikeAnimation{"BikeStatus", "DriveBike", "Drive Bike"};

void DriveVehicle::Reflect(TypeBuilder<DriveVehicle>& t) {
  t.field("agentType", &DriveVehicle::agentType)
      .field("drive", &DriveVehicle::drive)
      .field("characterComponents", &DriveVehicle::characterComponents)
      .field("playerCarStatus", &DriveVehicle::playerCarStatus)
      .field("playerBikeStatus", &DriveVehicle::playerBikeStatus)
      .field("gettingOnCar", &DriveVehicle::gettingOnCar)
      .field("gettingOnBike", &DriveVehicle::gettingOnBike)
      .method("TriggerExitUI", &DriveVehicle::TriggerExitUI)
      .method("TriggerControls", &DriveVehicle::TriggerControls);
}

// Has to run before SeatInCar or SeatOnBike, which return without seating anyone while m_Animator
// is empty. Setting drive here replaces whatever value the field held, so an NPC is ready to enter
// at the first handle it touches.
void DriveVehicle::Awake() {
  m_Animator = GetComponent<Animator>();
  drive = true;
  FillCharacterComponents();
}

void DriveVehicle::FillCharacterComponents() {
  CharacterComponents& cc = characterComponents;
  Entity& e = entity();
  // Only empty slots are filled, so entries that were already assigned win. A slot that finds no
  // match stays null, and ComponentsStatus skips it.
  if (!cc.myRigidbody) cc.myRigidbody = e.GetComponent<Rigidbody>();
  if (!cc.myCollider) cc.myCollider = e.GetComponent<Collider>();
  if (!cc.myNavMeshObstacle) cc.myNavMeshObstacle = e.GetComponent<NavMeshObstacle>();
  auto fill = [&](Ref<Component>& slot, std::string_view type) {
    if (!slot) slot = FindByTypeName(e, type);
  };
  fill(cc.myThirdPersonCharacter, "ThirdPersonCharacter");
  fill(cc.myThirdPersonUserControl, "ThirdPersonUserControl");
  fill(cc.otherInputs, "OtherInputs");
  fill(cc.glidingSystem, "GlidingSystem");
  fill(cc.grapplingSystem, "GrappleSystem");
  fill(cc.wallCrawlingSystem, "WallCrawlingSystem");
  fill(cc.weaponManager, "WeaponManager");
  fill(cc.ik, "IK");
  fill(cc.meleeCombat, "MeleeCombatSystem");
  fill(cc.agent, "AIAgent");
}

void DriveVehicle::ComponentsStatus(bool active) {
  CharacterComponents& cc = characterComponents;
  SetEnabledIf(cc.myThirdPersonCharacter.get(), active);
  SetEnabledIf(cc.myNavMeshObstacle.get(), active);
  SetEnabledIf(cc.myCollider.get(), active);
  if (Rigidbody* rb = cc.myRigidbody.get()) {
    if (!active) {
      // Both velocities are cleared before the body turns kinematic and is disabled, so the motion
      // from before boarding does not come back when the body is enabled again on foot.
      rb->SetVelocity(Vector3::zero);
      rb->SetAngularVelocity(Vector3::zero);
    }
    rb->isKinematic = !active;
    // The seated body also leaves the simulation: it only follows the seat, so a body in the
    // world would cost a step and a broadphase entry for nothing.
    SetEnabledIf(rb, active);
  }
  for (Ref<Component>* c : {&cc.myThirdPersonUserControl, &cc.otherInputs, &cc.glidingSystem, &cc.grapplingSystem,
                            &cc.wallCrawlingSystem, &cc.agent, &cc.ik, &cc.weaponManager, &cc.meleeCombat})
    SetEnabledIf(c->get(), active);
}

// ---- HUD -------------------------------------------------------------------------------------

void DriveVehicle::TriggerEnterUI(Collider& other, bool _enable) {
  if (agentType != AgentType::Player) return;
  GameplayUIHandler* hud = GameplayUIHandler::Instance();
  if (!hud) return;
  // The handle's collider can sit anywhere in the vehicle's hierarchy, so the kind of vehicle is
  // read from the root entity.
  Entity& root = other.entity().transform().root()->entity();
  if (root.GetComponent<CarComponents>()) SetActiveIf(hud->carEnterButton, _enable);
  if (root.GetComponent<BikeComponents>()) SetActiveIf(hud->bikeEnterButton, _enable);
  if (FindByTypeName(root, "HeliControls")) SetActiveIf(hud->heliEnterButton, _enable);
}

void DriveVehicle::TriggerExitUI(bool _enable) {
  if (agentType != AgentType::Player) return;
  if (GameplayUIHandler* hud = GameplayUIHandler::Instance()) SetActiveIf(hud->exitButton, _enable);
}

void DriveVehicle::TriggerControls(int _type) {
  if (agentType != AgentType::Player) return;
  GameplayUIHandler* hud = GameplayUIHandler::Instance();
  if (!hud) return;
  // Cases 0 to 2 only show a panel and hide nothing. A caller that wants one panel alone therefore
  // passes -1 first, as SitUntilAsked does with -1 and then 0.
  switch (_type) {
    case 0: SetActiveIf(hud->playerControls, true); break;
    case 1: SetActiveIf(hud->carControls, true); break;
    case 2: SetActiveIf(hud->heliControls, true); break;
    default:
      SetActiveIf(hud->playerControls, false);
      SetActiveIf(hud->carControls, false);
      SetActiveIf(hud->heliControls, false);
      break;
  }
}

// ---- Requests --------------------------------------------------------------------------------

bool DriveVehicle::PlayerRequest() const {
  const ControlMode mode = GameControl::CurrentMode();
  if (mode != ControlMode::simple && mode != ControlMode::touch) return false;
  if (!VirtualInput::GetButtonDown("VehicleInteraction")) return false;
  // A dead hero lies where he fell until the restart: no getting in or out.
  if (const auto* health = GetComponent<PlayerHealthManager>(); health && !health->isAlive) return false;
  // One accepted enter or leave request every 3 s (the control hub's lock-out).
  if (GameControl* gc = GameControl::Manager(); gc && gc->drivingTimerValue() != 0) return false;
  return true;
}

bool DriveVehicle::TakeRequest() {
  // The NPC's flag is read but not cleared here. EnterCheck and SitUntilAsked clear it once they
  // act on it.
  if (agentType == AgentType::NPC) return drive;
  if (!PlayerRequest()) return false;
  if (GameControl* gc = GameControl::Manager()) {
    // The direction comes from the sequence flags, so the request has to be taken before UseSeat
    // or StepOff changes them.
    if (inVehicle()) gc->GetOutVehicle();
    else gc->GetInVehicle();
  }
  return true;
}

void DriveVehicle::OnTriggerStay(Collider& other) {
  if (!enabled() || other.entity().tag != "HandleTrigger") return;
  // A character already in a sequence does not start another one.
  if (inVehicle()) return;
  EnterCheck(other);
}

void DriveVehicle::EnterCheck(Collider& other) {
  TriggerEnterUI(other, true);
  GameControl* gc = agentType == AgentType::Player ? GameControl::Manager() : nullptr;
  if (gc) SetActiveIf(gc->getInVehicle, true);
  if (!TakeRequest()) return;

  Entity& root = other.entity().transform().root()->entity();
  auto* car = root.GetComponent<CarComponents>();
  auto* bike = root.GetComponent<BikeComponents>();
  Component* heli = FindByTypeName(root, "HeliControls");
  if (!car && !bike) {
    // Nothing this handle could lead into: leave the player's panels as they are.
    if (!invalidVehicleLogged_) {
      // The trigger callback repeats while the character stays at the handle, so the flag limits
      // this warning to one per component.
      invalidVehicleLogged_ = true;
      Log::Warning("DriveVehicle: '" + root.name + "' has a HandleTrigger but no CarComponents or BikeComponents");
    }
    return;
  }

  TriggerExitUI(false);
  TriggerControls(-1);
  // Uses up the request that started this sequence. If it stayed true, an NPC would ask to leave
  // as soon as its sitting clip had played once.
  drive = false;
  vehicleRoot_ = &root;
  // A root with both CarComponents and HeliControls is a plain car for an NPC, but goes to the
  // helicopter branch below for the player.
  if (car && !(heli && agentType == AgentType::Player)) {
    UseCar(*car);
    if (gc) SetActiveIf(gc->getInVehicle, false);
    TriggerControls(1);
  } else if (bike) {
    UseBike(*bike);
    if (gc) SetActiveIf(gc->getInVehicle, false);
    TriggerControls(1);
  }
  if (heli && car && agentType == AgentType::Player) {
    // The helicopter path does not go through UseCar, so references from an earlier vehicle are
    // dropped here. Otherwise SitUntilAsked would write its status into that earlier vehicle and
    // PlayDoor would play that one's sounds.
    m_AIVehicle.Reset();
    m_VehicleControl.Reset();
    m_BikeControl.Reset();
    heliControls = heli;
    SetBoolField(*heli, "engineEnabled", true);
    // The helicopter runs the car sequence, and CarPartsMissing would end it on the next frame
    // without this reference.
    carComponents = car;
    door = car->door;
    UseSeat(car->handleTrigger, car->sitPoint, true);
    if (gc) SetActiveIf(gc->getInVehicle, false);
    TriggerControls(-1);
    TriggerControls(2);
  }
  // From here on OnTriggerStay returns early because inVehicle is true, so the enter button is
  // hidden now.
  TriggerEnterUI(other, false);
  TriggerExitUI(true);
}

void DriveVehicle::OnTriggerExit(Collider& other) {
  if (other.entity().tag == "HandleTrigger" && agentType == AgentType::Player)
    if (GameControl* gc = GameControl::Manager()) SetActiveIf(gc->getInVehicle, false);
  TriggerEnterUI(other, false);
}

// ---- Motions ---------------------------------------------------------------------------------

float DriveVehicle::StateTime() const {
  // A value of 1 means the clip has run through once. Without an animator the answer is also 1,
  // which counts as finished.
  Animator* a = m_Animator.get();
  return a ? a->GetCurrentAnimatorStateInfo(0).normalizedTime : 1.0f;
}

bool DriveVehicle::Approach(const Transform& target) {
  Transform& me = transform();
  const float dt = Time::deltaTime();
  // Limits scale with the frame time: at 0.02 s per frame the character moves at most 0.06 m and
  // turns at most 5 degrees. The result is true only once position and rotation have both arrived.
  me.SetPositionAndRotation(Vector3::MoveTowards(me.position(), target.position(), kApproachSpeed * dt),
                            Quaternion::RotateTowards(me.rotation(), target.rotation(), kApproachTurnSpeed * dt));
  return PoseReached(me, target);
}

void DriveVehicle::DoorTo(Transform* d, float angle, float speed) {
  if (!d) return;
  // Turns the door one frame's share towards the angle, so the caller must repeat it over several
  // frames. Opening from 0 to 45 degrees at 300 degrees/s takes 0.15 s.
  d->SetLocalRotation(Quaternion::RotateTowards(d->localRotation(), Quaternion::Euler(0, angle, 0), speed * Time::deltaTime()));
}

void DriveVehicle::PlayDoor(bool open) {
  VehicleControl* vc = m_VehicleControl.get();
  if (!vc) return;
  AudioSource* s = open ? vc->carSounds.openDoor.get() : vc->carSounds.closeDoor.get();
  if (s && s->enabled()) s->Play();
}

void DriveVehicle::CameraToVehicle(const CameraViewSetting& view) {
  if (agentType != AgentType::Player) return;
  if (!playerCamera_) playerCamera_ = World::Current().FindObjectOfType<PlayerCamera>(true);
  if (!vehicleCamera_) vehicleCamera_ = World::Current().FindObjectOfType<VehicleCamera>(true);
  SetEnabledIf(playerCamera_.get(), false);
  if (VehicleCamera* vc = vehicleCamera_.get()) {
    // SitUntilAsked calls this on each frame of the Sit stage, so the vehicle's view settings are
    // written again every time and override changes made to these camera fields in between.
    vc->cameraSwitchView = view.cameraViews;
    vc->distance = view.distance;
    vc->height = view.height;
    vc->Angle = view.Angle;
    if (Transform* h = handleTrigger.get()) vc->target = h->root();
    SetEnabledIf(vc, true);
  }
}

void DriveVehicle::CameraToFoot() {
  if (agentType != AgentType::Player) return;
  if (!playerCamera_) playerCamera_ = World::Current().FindObjectOfType<PlayerCamera>(true);
  if (!vehicleCamera_) vehicleCamera_ = World::Current().FindObjectOfType<VehicleCamera>(true);
  SetEnabledIf(playerCamera_.get(), true);
  SetEnabledIf(vehicleCamera_.get(), false);
}

bool DriveVehicle::CarPartsMissing() const {
  // The door, the AIVehicle and the VehicleControl are not required here, because the code that
  // uses them in the car sequence checks for null.
  return !vehicleRoot_ || !carComponents || !handleTrigger || !sitPoint || !m_Animator;
}

bool DriveVehicle::BikePartsMissing() const {
  // Unlike a car, a bike must have its AIVehicle; SeatOnBike refuses a bike without one for the
  // same reason.
  return !vehicleRoot_ || !bikeComponents || !handleTrigger || !sitPoint || !m_Animator || !m_AIVehicle;
}

bool DriveVehicle::seated() const {
  return (gettingOnCar && playerCarStatus == PlayerCarStatus::Sit) ||
         (gettingOnBike && playerBikeStatus == PlayerBikeStatus::Sit);
}

Entity* DriveVehicle::vehicle() const { return inVehicle() ? vehicleRoot_.get() : nullptr; }

// ---- The sequences ---------------------------------------------------------------------------

void DriveVehicle::Update() {
  // Only the hero carries a PlayerHealthManager: seated NPC drivers skip the lookup each frame.
  if (agentType == AgentType::Player && inVehicle() && HeroDead()) {
    LeaveDead();
    return;
  }
  if (gettingOnCar) GetinCar();
  else if (gettingOnBike) GetinBike();
  else SuspendUpdates();  // on foot: nothing to do until a sequence starts (UseSeat resumes)
}

bool DriveVehicle::HeroDead() const {
  const auto* health = GetComponent<PlayerHealthManager>();
  return health && !health->isAlive;
}

void DriveVehicle::LeaveDead() {
  // Where the leaving sequence would end: at the handle, upright, facing as the handle does.
  Transform* handle = handleTrigger.get();
  // The target pose is read first, because EndOnFoot changes the character's own transform, which
  // is the fallback when there is no handle.
  const Vector3 at = handle ? handle->position() : transform().position();
  const float yaw = (handle ? handle->eulerAngles() : transform().eulerAngles()).y;
  if (Transform* d = door.get()) d->SetLocalRotation(Quaternion::identity);
  // Player is the status written during the Sit stage. A vehicle with another status, for example
  // when the hero dies while still climbing in, keeps the one it has.
  if (AIVehicle* ai = m_AIVehicle.get(); ai && ai->vehicleStatus == VehicleStatus::Player) ai->vehicleStatus = VehicleStatus::EmptyOn;
  EndOnFoot();
  // Placed after EndOnFoot, which has by then unparented the character and switched its components
  // back on.
  transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
  if (auto* body = GetComponent<Rigidbody>()) body->SetVelocity(Vector3::zero);
}

void DriveVehicle::UseCar(CarComponents& car) {
  Entity& root = car.entity();
  carComponents = &car;
  m_AIVehicle = root.GetComponent<AIVehicle>();
  m_VehicleControl = root.GetComponent<VehicleControl>();
  door = car.door;
  UseSeat(car.handleTrigger, car.sitPoint, true);
}

void DriveVehicle::UseBike(BikeComponents& bike) {
  Entity& root = bike.entity();
  bikeComponents = &bike;
  m_AIVehicle = root.GetComponent<AIVehicle>();
  m_BikeControl = FindByTypeName(root, "BikeControl");
  UseSeat(bike.handleTrigger, bike.sitPoint, false);
}

// Raises exactly one of the two sequence flags and brings the component back into the Update pass
// it left while on foot; without the resume no stage would advance. The stage itself is not
// touched, so it has to be Idle already, as the last stages and EndOnFoot leave it, or be set by
// the caller as SeatInCar does.
void DriveVehicle::UseSeat(const Ref<Transform>& handle, const Ref<Transform>& seat, bool car) {
  handleTrigger = handle;
  sitPoint = seat;
  gettingOnCar = car;
  gettingOnBike = !car;
  ResumeUpdates();
}

template <class Status>
void DriveVehicle::NextStage(Status& stage, const SequenceAnimation& names) {
  // Relies on the enumerators being consecutive and in playing order, and on the animator using
  // the same numbers for its status parameter. Inserting a stage shifts the values sent to the
  // animator.
  stage = static_cast<Status>(static_cast<int>(stage) + 1);
  m_Animator->SetFloat(names.status, static_cast<float>(stage));
  // Rewinds the clip for the new stage. Without this the next frame could still read a time of 1
  // or more and run straight through the following stage.
  m_Animator->ForceStateNormalizedTime(0, 0);
}

bool DriveVehicle::WalkToVehicle(const SequenceAnimation& names) {
  // Parenting comes before the walk and keeps the world pose, so a vehicle that moves carries the
  // character along while it closes in on the handle.
  transform().SetParent(sitPoint.get(), true);
  ComponentsStatus(false);
  if (!Approach(*handleTrigger)) return false;
  Animator& anim = *m_Animator;
  // Reached only in the frame the character arrives. The status value 1 selects the first clip
  // after the walk, and the state is played from its start so that the caller's next stage counts
  // from zero.
  anim.ForceStateNormalizedTime(0, 0);
  anim.SetFloat(names.status, 1);
  anim.SetBool(names.drive, true);
  anim.Play(names.state, 0, 0);
  return true;
}

bool DriveVehicle::SitUntilAsked(float t, const CameraViewSetting& view, const SequenceAnimation& names, float leaveStage) {
  // Camera and status are refreshed before the early return below, so they are kept up even on
  // frames when leaving is not possible.
  CameraToVehicle(view);
  if (AIVehicle* ai = m_AIVehicle.get())
    ai->vehicleStatus = agentType == AgentType::Player ? VehicleStatus::Player : VehicleStatus::AI;
  // The time is tested first because TakeRequest has a side effect: it reports the player's press
  // to the control hub. A press during the first run of the sitting clip is therefore not taken. A
  // seated NPC that keeps its seat passes 0 and stops here.
  if (t < 1 || !TakeRequest()) return false;
  TriggerExitUI(false);
  TriggerControls(-1);
  TriggerControls(0);
  // Clears the NPC's request so that it does not board again from the same handle once it is back
  // on foot.
  drive = false;
  m_Animator->SetFloat(names.status, leaveStage);
  m_Animator->ForceStateNormalizedTime(0, 0);
  // Overrides the Player or AI status written above in this same call. It holds because the caller
  // moves on to the leaving stage, which does not write the status.
  if (AIVehicle* ai = m_AIVehicle.get()) ai->vehicleStatus = VehicleStatus::EmptyOn;
  return true;
}

void DriveVehicle::StepOff() {
  gettingOnCar = gettingOnBike = false;
  // Leaves the seat with the world pose kept. Only the yaw survives below: angles of (4, 90, 3)
  // taken over from a tilted vehicle become (0, 90, 0).
  transform().SetParent(nullptr, true);
  ComponentsStatus(true);
  const Vector3 e = transform().eulerAngles();
  transform().SetEulerAngles({0, e.y, 0});
  vehicleRoot_.Reset();
}

void DriveVehicle::SeatNow(const SequenceAnimation& names, float sitStage) {
  // Cleared for the same reason as in EnterCheck, since Awake leaves it true and the NPC would
  // otherwise get out after one run of the sitting clip.
  drive = false;
  transform().SetParent(sitPoint.get(), false);
  // Zero local position and identity rotation put the character exactly on the seat, replacing the
  // gradual Approach of the normal sequence.
  transform().SetLocalPosition(Vector3::zero);
  transform().SetLocalRotation(Quaternion::identity);
  ComponentsStatus(false);
  m_Animator->SetFloat(names.status, sitStage);
  m_Animator->SetBool(names.drive, true);
  m_Animator->Play(names.state, 0, 0);
}

// Advances the car or helicopter sequence by at most one stage per call. A stage repeats its
// motion each frame until its clip time passes the threshold, then sets the next stage, which
// starts on the following frame. If a required part is gone, the sequence ends on foot before any
// of the references below are used.
void DriveVehicle::GetinCar() {
  if (CarPartsMissing()) {
    EndOnFoot();
    return;
  }
  Animator& anim = *m_Animator;
  CarComponents& car = *carComponents;
  // A seated NPC driver not asked to get out only keeps its seat: the clip's time (a state query
  // that copies names) is not needed for that.
  const bool keepSeat = playerCarStatus == PlayerCarStatus::Sit && agentType == AgentType::NPC && !drive;
  const float t = keepSeat ? 0.0f : StateTime();
  const float dt = Time::deltaTime();
  switch (playerCarStatus) {
    case PlayerCarStatus::Idle:
      if (WalkToVehicle(kCarAnimation)) {
        PlayDoor(true);
        playerCarStatus = PlayerCarStatus::OpenDoor;
      }
      break;
    case PlayerCarStatus::OpenDoor:
      // The door waits until 60 percent of the clip has played, then swings a little further each
      // frame.
      if (t > 0.6f) DoorTo(door.get(), 45, 300);
      if (t >= 1) NextStage(playerCarStatus, kCarAnimation);
      break;
    case PlayerCarStatus::inCar:
      ClaimSeat(car, agentType, transform());
      // For the first 30 percent the character only turns to the seat's direction, which is the
      // identity in local space because the seat is its parent. After that it also slides into
      // place.
      if (t > 0.3f) Approach(*sitPoint);
      else
        transform().SetLocalRotation(Quaternion::RotateTowards(transform().localRotation(), Quaternion::identity, 500 * dt));
      if (t >= 1) NextStage(playerCarStatus, kCarAnimation);
      break;
    case PlayerCarStatus::RollDoor:
      // Swinging shut starts halfway through the clip. The closing sound follows at the end,
      // together with the change to Sit.
      if (t > 0.5f) DoorTo(door.get(), 0, 250);
      if (t >= 1) {
        anim.SetFloat(kCarAnimation.status, 4);
        anim.ForceStateNormalizedTime(0, 0);
        PlayDoor(false);
        playerCarStatus = PlayerCarStatus::Sit;
      }
      break;
    case PlayerCarStatus::Sit:
      if (SitUntilAsked(t, car.cameraViewSetting, kCarAnimation, 5)) {
        PlayDoor(true);
        playerCarStatus = PlayerCarStatus::OutCar;
      }
      break;
    case PlayerCarStatus::OutCar:
      // The door gets the window from 0.1 to 0.3 of the clip, and the walk back to the handle
      // starts after it. At 250 degrees/s the 45 degrees take 0.18 s.
      if (t > 0.3f) Approach(*handleTrigger);
      else if (t > 0.1f) DoorTo(door.get(), 45, 250);
      if (t >= 1) {
        NextStage(playerCarStatus, kCarAnimation);
        // The helicopter's engine stays on until the leaving clip has finished. Dropping the
        // reference afterwards makes inHelicopter false; for a car it is already null.
        if (Component* h = heliControls.get()) SetBoolField(*h, "engineEnabled", false);
        heliControls.Reset();
      }
      break;
    case PlayerCarStatus::CloseDoor:
      CameraToFoot();
      // The door closes and the drive parameter is released between 0.2 and 0.5 of the clip. Past
      // 0.5 the character is handed back to on-foot control without waiting for the clip's end.
      if (t > 0.2f && t <= 0.5f) {
        if (auto* c = handleTrigger->root()->entity().GetComponent<CarComponents>()) DoorTo(c->door.get(), 0, 250);
        anim.SetBool(kCarAnimation.drive, false);
      }
      if (t > 0.5f) {
        PlayDoor(false);
        StepOff();
        playerCarStatus = PlayerCarStatus::Idle;
      }
      break;
  }
}

// Follows the same pattern as GetinCar with fewer stages, as there is no door to open or close.
// The seat is claimed while getting on, and the camera returns to the on-foot view as soon as
// getting off begins.
void DriveVehicle::GetinBike() {
  if (BikePartsMissing()) {
    EndOnFoot();
    return;
  }
  BikeComponents& bike = *bikeComponents;
  const bool keepSeat = playerBikeStatus == PlayerBikeStatus::Sit && agentType == AgentType::NPC && !drive;
  const float t = keepSeat ? 0.0f : StateTime();
  switch (playerBikeStatus) {
    case PlayerBikeStatus::Idle:
      if (WalkToVehicle(kBikeAnimation)) playerBikeStatus = PlayerBikeStatus::GettingOn;
      break;
    case PlayerBikeStatus::GettingOn:
      ClaimSeat(bike, agentType, transform());
      if (t > 0.4f) Approach(*sitPoint);
      if (t >= 1) NextStage(playerBikeStatus, kBikeAnimation);
      break;
    case PlayerBikeStatus::Sit:
      if (SitUntilAsked(t, bike.cameraViewSetting, kBikeAnimation, 3)) playerBikeStatus = PlayerBikeStatus::GettingOff;
      break;
    case PlayerBikeStatus::GettingOff:
      CameraToFoot();
      // The slide back to the handle is confined to the middle part of the clip, from 0.4 to 0.8.
      // After that StepOff releases the character wherever it has got to.
      if (t > 0.4f && t <= 0.8f) {
        Approach(*handleTrigger);
        m_Animator->SetBool(kBikeAnimation.drive, false);
      }
      if (t > 0.8f) {
        StepOff();
        playerBikeStatus = PlayerBikeStatus::Idle;
      }
      break;
  }
}

void DriveVehicle::EndOnFoot() {
  // Remembered before the flags are cleared, because the HUD and camera are reset at the end only
  // if a sequence was really running.
  const bool wasInVehicle = inVehicle();
  if (Component* h = heliControls.get()) SetBoolField(*h, "engineEnabled", false);
  // The driver entry is cleared only if it still names this character, so a driver who has claimed
  // the seat since then is kept.
  if (CarComponents* c = carComponents.get(); c && c->driver.get() == &transform()) c->driver.Reset();
  if (BikeComponents* b = bikeComponents.get(); b && b->driver.get() == &transform()) b->driver.Reset();
  heliControls.Reset();
  gettingOnCar = gettingOnBike = false;
  playerCarStatus = PlayerCarStatus::Idle;
  playerBikeStatus = PlayerBikeStatus::Idle;
  vehicleRoot_.Reset();
  carComponents.Reset();
  bikeComponents.Reset();
  if (transform().parent()) transform().SetParent(nullptr, true);
  const Vector3 e = transform().eulerAngles();
  transform().SetEulerAngles({0, e.y, 0});
  ComponentsStatus(true);
  // Both drive parameters are released, so this works whichever sequence was interrupted.
  if (Animator* a = m_Animator.get()) {
    a->SetBool(kCarAnimation.drive, false);
    a->SetBool(kBikeAnimation.drive, false);
  }
  if (wasInVehicle) {
    TriggerExitUI(false);
    TriggerControls(-1);
    TriggerControls(0);
    CameraToFoot();
  }
}

void DriveVehicle::OnDestroy() {
  // A seated driver removed with its vehicle leaves no dangling driver reference behind.
  if (CarComponents* c = carComponents.get(); c && c->driver.get() == &transform()) c->driver.Reset();
  if (BikeComponents* b = bikeComponents.get(); b && b->driver.get() == &transform()) b->driver.Reset();
}

// ---- Drivers that start seated ---------------------------------------------------------------

void DriveVehicle::SeatInCar(CarComponents& car) {
  if (!car.sitPoint || !car.handleTrigger || !m_Animator) return;
  // UseCar does not set the root. Without it CarPartsMissing would put the driver back on foot at
  // the next update.
  vehicleRoot_ = &car.entity();
  UseCar(car);
  SeatNow(kCarAnimation, static_cast<float>(PlayerCarStatus::Sit));
  playerCarStatus = PlayerCarStatus::Sit;
  // The inCar stage, where the seat is normally claimed, is skipped on this path, so an NPC is
  // entered as driver here.
  if (agentType == AgentType::NPC) ClaimSeat(car, agentType, transform());
}

void DriveVehicle::SeatOnBike(BikeComponents& bike) {
  if (!bike.sitPoint || !bike.handleTrigger || !m_Animator) return;
  if (!bike.GetComponent<AIVehicle>()) return;  // the bike's status could not say who rides it
  vehicleRoot_ = &bike.entity();
  UseBike(bike);
  SeatNow(kBikeAnimation, static_cast<float>(PlayerBikeStatus::Sit));
  playerBikeStatus = PlayerBikeStatus::Sit;
  if (agentType == AgentType::NPC) ClaimSeat(bike, agentType, transform());
}

// Used by the vehicle companions: an NPC driver who lost the vehicle gets out and turns on the
// player.
void DriveVehicle::EjectDriver(Transform& driver) {
  // If the vehicle still exists, the flag makes a seated driver go through the normal leaving
  // stages. If it has been destroyed, the missing parts check ends the sequence at the driver's
  // next update.
  if (auto* dv = driver.entity().GetComponent<DriveVehicle>()) dv->drive = true;
  if (Component* b = FindByTypeName(driver.entity(), "AIBehaviour")) {
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*b)));
    // The behaviour's state is set through reflection from its number, and a driver without that
    // component or field is only released.
    if (const FieldInfo* f = info ? info->table.Find("agentCurrentState") : nullptr) {
      LoadContext ctx("DriveVehicle");
      f->load(b, Json(kInsane), ctx);
    }
  }
  driver.SetParent(nullptr, true);
}

}  // namespace game
