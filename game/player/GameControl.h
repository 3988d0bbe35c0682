#pragma once
// The control hub of a city scene: the control mode (engine axes and buttons, or the on-screen
// controls) and the static input slots that the on-screen vehicle buttons write and the car code
// reads. One per scene; `manager` is the instance.
//
// The mode is a scene setting (`controlMode`). For desktop players it can be overridden before
// the scene starts (SKYREACH_CONTROL_MODE=simple|touch in the environment, or
// SetControlModeOverride from the program) and switched at run time with F2 or the bindable
// SetControlMode(1|2).

#include <optional>

#include "engine/core/Reflect.h"

namespace game {

class VehicleCamera;

enum class ControlMode { simple = 1, touch = 2 };

class GameControl : public engine::Component {
 public:
  static engine::Ref<GameControl> manager;  // the instance, set when created
  static float accelFwd;                    // on-screen accelerate amount, 0..1
  static float accelBack;                   // on-screen brake/reverse amount, 0..1
  static float steerAmount;                 // on-screen steering amount, −1..1
  static bool shift;                        // on-screen shift button held
  static bool brake;                        // on-screen hand-brake button held
  static bool driving;                      // on-screen enter/leave request state
  static bool jump;                         // on-screen jump request

  ControlMode controlMode = ControlMode::simple;  // input style: simple 1, touch 2
  engine::Ref<engine::Entity> getInVehicle;       // used by the vehicle entry logic
  bool allowModeSwitchKey = true;                 // F2 toggles simple/touch at run time

  /// The current instance, or null when the scene has none.
  static GameControl* Manager() { return manager.get(); }
  /// Forces the mode of every GameControl created from now on (the program's command line);
  /// nullopt returns to the scene setting (or SKYREACH_CONTROL_MODE).
  static void SetControlModeOverride(std::optional<ControlMode> mode);
  /// The mode a reader should use: the instance's mode, `simple` when there is no instance.
  static ControlMode CurrentMode();

  void VehicleAccelForward(float amount);
  void VehicleAccelBack(float amount);
  void VehicleSteer(float amount);
  void VehicleHandBrake(bool HBrakeing);
  void VehicleShift(bool Shifting);
  /// Enter/leave requests; each is accepted only when no request was accepted in the last 3 s.
  void GetInVehicle();
  void GetOutVehicle();
  void Jumping();
  /// Next view of the vehicle camera (chase, then each fixed view point, then chase again).
  void CameraSwitch();
  /// 1 = simple, 2 = touch (other values are refused with a warning).
  void SetControlMode(int mode);

  float drivingTimerValue() const { return drivingTimer; }

  static void Reflect(engine::TypeBuilder<GameControl>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static void ResetSlots();
  engine::Ref<VehicleCamera> vehicleCamera;  // the scene's vehicle camera, taken at start
  float drivingTimer = 0;                    // s, lock-out after an accepted enter/leave request
};

}  // namespace game
