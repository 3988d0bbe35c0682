#pragma once
// Driving diagnostics on a car, for scripted runs and their dumps: distance travelled, top
// speed, when the speed display first reached 100, how upright the car stayed, how many
// physics steps a wheel stood on ground that is not road, how deep it ever got into another
// car, and how far it turned while the hand brake was held. "Off the road" is the ground under
// the car's centre; a wheel brushing a kerb corner counts separately.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class VehicleControl;

class TripRecorder : public engine::Component {
 public:
  std::vector<std::string> roadTags{"street"};  // ground tags that count as road

  float distance = 0;            // m travelled (horizontal)
  float maxSpeed = 0;            // speed display units
  float timeTo100 = -1;          // s from the first step until the display read 100 (−1: never)
  float minUpright = 1;          // lowest y of the car's up axis (1 upright, < 0 upside down)
  int offRoadSteps = 0;          // steps with the car's centre over ground not tagged as road
  int kerbSteps = 0;             // steps with a wheel on ground not tagged as road
  std::string lastOffRoad;       // name of the last non-road ground under the car or a wheel
  std::vector<engine::Vector3> offRoadPoints;  // where the car's centre first left the road, up to 8 times
  float maxCarPenetration = 0;   // m, deepest contact with another car
  bool onRoad = true;            // the ground under the car's centre was road at the last step
  float handBrakeYaw = 0;        // degrees turned while the hand brake was held
  float maxDriftAngle = 0;       // degrees between heading and travel while the hand brake was held
  float maxHandBrakeSlip = 0;    // largest rear sideways slip while the hand brake was held

  static void Reflect(engine::TypeBuilder<TripRecorder>& t);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionStay(const engine::Collision& collision) override;

 private:
  engine::Ref<VehicleControl> car_;
  engine::Vector3 last_;
  float lastYaw_ = 0;
  double startTime_ = 0;
  bool started_ = false;
  bool wasOffRoad_ = false;
  uint32_t movingLayers_ = 0;  // layers of things that move (not ground)
};

}  // namespace game
