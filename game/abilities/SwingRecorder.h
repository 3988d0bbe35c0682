#pragma once
// Ability diagnostics on the hero, for scripted runs and their dumps: the run split into phases
// by the animator flags the abilities write ("ground", "air", "swing", "crawl", "glide",
// "laser" while the beam is on), each with its start time, length, start and end position and
// the flags of its last frame, plus the state of one watched vehicle (AI status, brake, speed)
// in that frame. A new phase shorter than a frame pair still shows: nothing is smoothed.

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"

namespace game {

class LaserAttack;

class SwingRecorder : public engine::Component {
 public:
  struct Phase {
    std::string name;                 // ground, air, swing, crawl, glide, laser
    float start = 0;                  // s of game time at its first frame
    float duration = 0;               // s from its first to its last frame
    engine::Vector3 from{0, 0, 0};    // hero position at its first frame
    engine::Vector3 to{0, 0, 0};      // hero position at its last frame
    bool OnGround = false;            // animator flags in its last frame
    bool grapple = false;
    bool isCrawling = false;
    bool isGliding = false;
    bool laser = false;               // the beam existed
    int carStatus = -1;               // watched vehicle's status in its last frame (−1: none)
    bool carAIBrake = false;          // watched vehicle's AI brake output
    float carSpeed = 0;               // m/s of the watched vehicle

    static void Reflect(engine::TypeBuilder<Phase>& t);
  };

  engine::Ref<engine::Entity> watchedVehicle;  // a car whose AI state is recorded; default none
  int maxPhases = 64;                          // phases kept at most (later ones are dropped)
  std::vector<Phase> phases;                   // state: the phases so far
  float longestGlide = 0;                      // state: m, largest horizontal distance of one glide phase

  static void Reflect(engine::TypeBuilder<SwingRecorder>& t);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::Animator> animator;
  engine::Ref<LaserAttack> laserAttack;
};

}  // namespace game
