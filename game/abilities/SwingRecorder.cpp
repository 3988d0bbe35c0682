/*
 * Samples the animator flags, the laser beam and the watched vehicle once per frame and folds the
 * samples into a list of phases. Sampling in LateUpdate sees what was written during the same
 * frame's Update. A sample named like the last phase extends it, while a different name opens a
 * new phase until the list is full. Without an animator nothing is recorded.
 */
#include "game/abilities/SwingRecorder.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/abilities/LaserAttack.h"
#include "game/traffic/AIVehicle.h"

namespace game {

using namespace engine;

void SwingRecorder::Phase::Reflect(TypeBuilder<Phase>& t) {
  t.field("name", &Phase::name)
      .field("start", &Phase::start)
      .field("duration", &Phase::duration)
      .field("from", &Phase::from)
      .field("to", &Phase::to)
      .field("OnGround", &Phase::OnGround)
      .field("grapple", &Phase::grapple)
      .field("isCrawling", &Phase::isCrawling)
      .field("isGliding", &Phase::isGliding)
      .field("laser", &Phase::laser)
      .field("carStatus", &Phase::carStatus)
      .field("carAIBrake", &Phase::carAIBrake)
      .field("carSpeed", &Phase::carSpeed);
}

void SwingRecorder::Reflect(TypeBuilder<SwingRecorder>& t) {
  t.field("watchedVehicle", &SwingRecorder::watchedVehicle)
      .field("maxPhases", &SwingRecorder::maxPhases)
      .field("phases", &SwingRecorder::phases)
      .field("longestGlide", &SwingRecorder::longestGlide);
}

void SwingRecorder::Awake() {
  animator = GetComponent<Animator>();
  laserAttack = GetComponent<LaserAttack>();
}

void SwingRecorder::LateUpdate() {
  const Animator* anim = animator.get();
  if (!anim) return;
  Phase now;
  now.OnGround = anim->GetBool("OnGround");
  now.grapple = anim->GetBool("grapple");
  now.isCrawling = anim->GetBool("isCrawling");
  now.isGliding = anim->GetBool("isGliding");
  now.laser = laserAttack && laserAttack->beam();
  // The first match wins, so overlapping flags give one name: crawling and gliding together read
  // as "crawl", and OnGround decides only when no ability is active.
  now.name = now.laser        ? "laser"
             : now.grapple    ? "swing"
             : now.isCrawling ? "crawl"
             : now.isGliding  ? "glide"
             : now.OnGround   ? "ground"
                              : "air";
  if (const Entity* car = watchedVehicle.get()) {
    if (const AIVehicle* ai = car->GetComponent<AIVehicle>()) {
      now.carStatus = static_cast<int>(ai->vehicleStatus);
      now.carAIBrake = ai->AIBrake;
    }
    if (const Rigidbody* rb = car->GetComponent<Rigidbody>()) now.carSpeed = rb->velocity().magnitude();
  }
  const float time = static_cast<float>(Time::time());
  const Vector3 position = transform().position();

  if (phases.empty() || phases.back().name != now.name) {
    if (static_cast<int>(phases.size()) >= maxPhases) return;
    now.start = time;
    now.from = position;
    now.to = position;
    phases.push_back(now);
  } else {
    Phase& p = phases.back();
    const Vector3 from = p.from;
    const float start = p.start;
    // The whole sample replaces the phase, so its first-frame values are saved beforehand and put
    // back. A phase opened at 2 s and last seen at 2.5 s gets a duration of 0.5.
    p = now;
    p.from = from;
    p.start = start;
    p.duration = time - start;
    p.to = position;
  }
  const Phase& p = phases.back();
  // Height is ignored and the distance is a straight line: from (0, 30, 0) to (3, 10, 4) counts as
  // 5 m.
  if (p.name == "glide") longestGlide = std::max(longestGlide, std::hypot(p.to.x - p.from.x, p.to.z - p.from.z));
}

}  // namespace game
