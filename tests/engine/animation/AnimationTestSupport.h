#pragma once
// Shared pieces of the animation tests: a scene fixture with the animation types registered,
// controllers built from JSON text, and components that record what the animator hands them.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "support/SceneFixture.h"

namespace engine::test {

inline std::shared_ptr<AnimatorController> MakeController(const std::string& json) {
  return AnimatorController::FromJson(Json::parse(json), "Test", "test.controller.json");
}

/// A fixture with one animated entity "Hero" (rig included) and the animation types registered.
class AnimFixture : public SceneFixture {
 public:
  AnimFixture() { RegisterAnimationTypes(); }
  Animator* Spawn(const std::string& controllerJson, const std::string& name = "Hero") {
    Entity* e = Create(name);
    auto* a = e->AddComponent<Animator>();
    a->SetController(MakeController(controllerJson));
    return a;
  }
  /// Frames until the layer's current state is `state` (at most `maxFrames`); the frame count,
  /// or -1 when it never got there.
  int FramesUntil(Animator& a, const std::string& state, int maxFrames, int layer = 0) {
    for (int i = 1; i <= maxFrames; ++i) {
      Step();
      if (a.GetCurrentAnimatorStateInfo(layer).IsName(state)) return i;
    }
    return -1;
  }
};

/// Receives the animation events used by the game's clips.
class EventProbe : public Component {
 public:
  std::vector<float> damage;
  int reloads = 0;
  std::vector<std::string> texts;
  void ApplyDamageToTarget(float amount) { damage.push_back(amount); }
  void Reload() { ++reloads; }
  void Say(const std::string& text) { texts.push_back(text); }
  static void Reflect(TypeBuilder<EventProbe>& t) {
    t.method("ApplyDamageToTarget", &EventProbe::ApplyDamageToTarget)
        .method("Reload", &EventProbe::Reload)
        .method("Say", &EventProbe::Say);
  }
};

/// Takes over root motion and records what it was handed.
class MoveProbe : public Component {
 public:
  std::vector<Vector3> deltas;
  std::vector<float> stepTimes;

 protected:
  void OnAnimatorMove() override {
    deltas.push_back(GetComponent<Animator>()->deltaPosition());
    stepTimes.push_back(Time::deltaTime());
  }
};

// A few bones' local rotations, enough to tell two poses apart (legs, arms, spine, hips).
constexpr std::array<HumanBodyBones, 6> kWatched = {HumanBodyBones::Hips,         HumanBodyBones::Spine,
                                                    HumanBodyBones::LeftUpperLeg, HumanBodyBones::RightLowerLeg,
                                                    HumanBodyBones::LeftUpperArm, HumanBodyBones::RightLowerArm};
using PoseSample = std::array<Quaternion, kWatched.size()>;

inline PoseSample LocalPose(Animator& a) {
  PoseSample s{};
  for (size_t i = 0; i < kWatched.size(); ++i) s[i] = a.GetBoneTransform(kWatched[i])->localRotation();
  return s;
}

inline bool SamePose(const PoseSample& a, const PoseSample& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

}  // namespace engine::test
