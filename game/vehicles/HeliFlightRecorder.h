#pragma once
// Flight diagnostics on the helicopter, for scripted runs and their dumps: every `interval`
// seconds the time, the root's position, the rotor speed, whether it flies and whether the engine
// runs; plus the highest altitude, the horizontal distance flown and when it first lifted off.

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class Movement;
class Rotator;
class HeliControls;

class HeliFlightRecorder : public engine::Component {
 public:
  float interval = 0.5f;  // s between two samples

  std::vector<float> times;                 // s since the run started
  std::vector<engine::Vector3> positions;   // m, the root's world position
  std::vector<float> rotorSpeeds;           // the rotor speed
  std::vector<int> flyingSamples;           // 1: the rotors were fast enough to fly
  std::vector<int> engineSamples;           // 1: the engine was on
  float maxAltitude = 0;                    // m above the start height
  float distance = 0;                       // m travelled horizontally
  float liftOffTime = -1;                   // s when it first flew (−1: never)
  float maxRotorSpeed = 0;
  float minRotorSpeed = 0;                  // lowest rotor speed seen (never below 0)

  static void Reflect(engine::TypeBuilder<HeliFlightRecorder>& t);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void Sample();
  engine::Ref<Movement> move_;
  engine::Ref<Rotator> rotator_;
  engine::Ref<HeliControls> controls_;
  engine::Vector3 start_, last_;
  float nextSample_ = 0;
};

}  // namespace game
