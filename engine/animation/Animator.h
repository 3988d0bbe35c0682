#pragma once
// The animator: plays an AnimatorController on the humanoid rig of its entity. Each update (the
// AnimationSystem runs it in the Animate phase, or in physics steps with UpdateMode::AnimatePhysics)
// goes: state machines of every layer → pose written to the bones → animation events → root
// motion (OnAnimatorMove of the entity's components, or applied to the transform) → IK hook
// (OnAnimatorIK) and look-at. Parameter writes read back at once; Play and ForceStateNormalizedTime
// show in the state query at once. See docs/engine.md, "Animation".

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/animation/HumanPose.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

template <class T>
class TypeBuilder;

enum class AnimatorUpdateMode : int {
  Normal = 0,          // once per frame in the Animate phase, with the frame's scaled delta time
  AnimatePhysics = 1,  // once per physics step, with the fixed step
};

class Animator : public Component {
 public:
  // Designer settings.
  AssetRef<AnimatorController> controller;  // content/animation/<name>.controller.json; default none
  bool applyRootMotion = true;              // move the entity by the clips' root motion; default true
  float speed = 1.0f;                       // playback speed of every layer, ×; default 1
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;  // default Normal (0)
  bool humanoid = true;                     // build/bind the humanoid bone entities; default true
  float height = 1.8f;                      // height the created rig is scaled to, metres; default 1.8
  bool fireEvents = true;                   // deliver animation events; default true

  static void Reflect(TypeBuilder<Animator>& t);

  /// Replaces the controller; the layers restart in their default states and the parameters
  /// take their defaults.
  void SetController(std::shared_ptr<AnimatorController> c);
  const AnimatorController* runtimeController() const { return ctrl_.get(); }

  // Parameters. Writes read back at once. Unknown names and type mismatches are logged once
  // per name and otherwise ignored.
  void SetFloat(std::string_view name, float value);
  /// Damped write: moves the parameter towards `value` as a critically damped spring with
  /// smoothing time `dampTime` over `deltaTime` seconds (the caller's step).
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  /// Sets a trigger: it stays set until a transition that tests it fires (which resets it) or
  /// ResetTrigger.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // States.
  /// Switches the layer (-1: the first layer that has the state) to the state at once: the state
  /// query reports it right away with `normalizedTime` (NegativeInfinity: 0 for another state, the
  /// current time when it is already playing). Any transition in progress is dropped, and the
  /// events of the state that was playing never fire. Unknown names are logged.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = -std::numeric_limits<float>::infinity());
  /// Starts a cross-fade of `durationSeconds` to the state at once (IsInTransition is true right
  /// away; the current state stays the one being left until the fade ends).
  void CrossFade(std::string_view stateName, float durationSeconds, int layer = -1, float normalizedTimeOffset = 0.0f);
  /// Sets the normalised time of the layer's current state (a restart at 0), as Play does.
  void ForceStateNormalizedTime(float normalizedTime, int layer = 0);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  /// The state being entered during a transition (empty name otherwise).
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
  /// Name of the clip with the largest share in the layer's current state ("" for none).
  std::string GetCurrentClipName(int layer) const;

  // Layers.
  int layerCount() const;
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(std::string_view name) const;
  /// Layer weights 0..1; layer 0 always plays at full weight.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  // Root motion of the last update (world space).
  Vector3 deltaPosition() const { return deltaPosition_; }
  Quaternion deltaRotation() const { return deltaRotation_; }
  /// deltaPosition over the last update's time (zero when that time was 0).
  Vector3 velocity() const { return velocity_; }

  // Humanoid rig.
  bool isHuman() const { return rig_.bound(); }
  Transform* GetBoneTransform(HumanBodyBones bone) const { return rig_.bone(bone); }
  /// World velocity of a bone over the last two poses (for a ragdoll to inherit), m/s. A figure
  /// whose pose waits for its turn is posed first, so the bones start from the pose of the
  /// current state times and the velocity spans the real time since the previous pose. When that
  /// pose is older than kMaxVelocitySpan (a figure left unposed off screen), every bone takes the
  /// velocity of the figure's entity over the last update instead.
  Vector3 GetBoneVelocity(HumanBodyBones bone);
  static constexpr float kMaxVelocitySpan = 0.25f;  // s: oldest previous pose bone velocities are measured from
  /// Binds the rig again (after bones were added or replaced under the entity).
  void Rebind();
  /// Limits the bone velocities kept at each pose to the bones in `boneMask` (bit i: the bone
  /// HumanBodyBones(i); their ancestors are measured along): a ragdoll names the bones that carry
  /// its bodies. GetBoneVelocity of any other bone answers with its nearest measured ancestor's.
  /// 0 (the default) measures every bone.
  void SetVelocityBones(uint64_t boneMask) { rig_.SetVelocityBones(boneMask); }

  // Look-at IK, applied after the IK hook of each update. Values given before or during the
  // update's IK pass apply to that update, then the weight returns to 0: set them every update
  // (normally in OnAnimatorIK).
  void SetLookAtPosition(const Vector3& worldPosition);
  /// `weight` scales everything; body turns the spine and chest, head the neck and head, eyes the
  /// eyes; clamp 0 lets the head turn up to 180°, 1 not at all (0.5: 90°).
  void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                       float clampWeight = 0.5f);

  /// One update of `dt` seconds (the AnimationSystem calls it; tests may too).
  void Tick(float dt) { Tick(dt, false); }
  /// The same; with `mayDeferPose` the bone pose is left as it is unless the figure must be posed
  /// every update (see posesEveryUpdate). The state machines, parameters, events, root motion and
  /// hooks run as always; the next posed update shows the pose of the state times it reached.
  void Tick(float dt, bool mayDeferPose);
  /// True when the pose may not wait: never posed yet, the look-at turned its head in the last
  /// update (a pose left standing would take the turn again), or something is held in a hand
  /// (a gun's muzzle must follow the hand).
  bool posesEveryUpdate() const;
  /// True when the bones show an older update's pose than the state machines' current one.
  bool poseDeferred() const { return poseDeferred_; }

  static int StringToHash(std::string_view text) { return AnimatorStringToHash(text); }
  /// Parameters, layers and root motion as JSON (for the dump).
  Json DumpState() const;

 protected:
  void Awake() override;

 private:
  struct Param {
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float dampVelocity = 0.0f;
  };
  struct Playing {
    int state = -1;
    float time = 0.0f;      // unrolled normalised time
    float prevTime = 0.0f;  // before the last advance
    uint64_t serial = 0;    // changes whenever the state is (re)entered
    // The state's blended length and loop flag for the parameter values of blendVersion_ ==
    // lengthFor (the state queries of motors ask every frame; the update computes them anyway).
    mutable uint64_t lengthFor = ~uint64_t{0};
    mutable float length = 1.0f;
    mutable bool loop = false;
  };
  struct LayerRun {
    Playing current;
    Playing next;  // state index -1 when no transition runs
    float transitionElapsed = 0.0f;
    float transitionDuration = 0.0f;
    InterruptionSource interruption = InterruptionSource::None;
    bool transitionFromAny = false;
    float weight = 1.0f;
  };
  struct PendingEvent {
    const AnimationEvent* event;
    const AnimationClip* clip;
    int layer;
    uint64_t serial;
  };

  void EnsureController() const;
  void SetTriggerByName(const std::string& name) { SetTrigger(name); }
  void ResetTriggerByName(const std::string& name) { ResetTrigger(name); }
  void PlayByName(const std::string& state) { Play(state); }
  /// Forgets a playing state (its pending events must not fire) and marks it empty or re-entered.
  void Drop(Playing& p);
  void ResetRuntime();
  int ParamIndex(std::string_view name, AnimatorParameterType wanted, const char* op) const;
  void SyncBlendValue(int index);
  int ResolveLayer(std::string_view stateName, int layer, int& stateIndex) const;
  void Enter(Playing& p, int state, float time);
  void UpdateLayer(int layerIndex, float dt);
  float Advance(const AnimatorLayer& layer, Playing& p, float dt, std::vector<MotionLeaf>& leaves);
  void CollectEvents(int layer, const Playing& p, const std::vector<MotionLeaf>& leaves);
  bool ExitTimeReached(const AnimatorTransition& t, const Playing& p, const std::vector<MotionLeaf>& leaves) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  bool TryTransitions(int layerIndex, const std::vector<AnimatorTransition>& list, const Playing& source,
                      const std::vector<MotionLeaf>& sourceLeaves, bool fromAny);
  void StartTransition(int layerIndex, const AnimatorTransition& t, bool fromAny);
  void AccumulateRoot(const std::vector<MotionLeaf>& leaves, float t0, float t1, float dtScaled, float share,
                      Vector3& local, float& turn) const;
  bool SamplePlaying(const AnimatorLayer& layer, const Playing& p, HumanPose& out);
  void ComputePose();
  void DispatchEvents();
  void RootMotion(float dt);
  void IKPass();
  /// Poses the bones and takes their velocities over `elapsed` seconds since the previous pose.
  void PoseNow(float elapsed);
  /// True when it turned bones.
  bool ApplyLookAt();
  AnimatorStateInfo Info(int layer, const Playing& p) const;
  /// Records the state's blended length and loop flag for the current parameter values.
  void NoteLength(const Playing& p, const std::vector<MotionLeaf>& leaves) const;
  float StateSpeed(const AnimatorState& s) const;
  void WarnOnce(const std::string& key, const std::string& text) const;

  mutable std::shared_ptr<AnimatorController> ctrl_;
  mutable std::vector<Param> params_;
  mutable std::vector<float> blendValues_;  // parameters as floats, for blend trees
  uint64_t blendVersion_ = 0;               // changes with every change of blendValues_
  mutable std::vector<MotionLeaf> infoLeaves_;  // scratch of the state queries
  mutable std::vector<LayerRun> layers_;
  std::vector<PendingEvent> pending_;
  std::vector<MotionLeaf> leavesA_, leavesB_;
  HumanPose pose_, scratchA_, scratchB_, scratchC_, layerPose_;
  HumanoidRig rig_;
  Vector3 deltaPosition_ = Vector3::zero;
  Quaternion deltaRotation_ = Quaternion::identity;
  Vector3 velocity_ = Vector3::zero;
  Vector3 rootLocal_ = Vector3::zero;
  float rootTurn_ = 0.0f;
  Vector3 lookAtPosition_ = Vector3::zero;
  float lookWeight_ = 0.0f, lookBody_ = 0.0f, lookHead_ = 1.0f, lookEyes_ = 0.0f, lookClamp_ = 0.5f;
  uint64_t serial_ = 0;
  Vector3 rootLast_ = Vector3::zero, rootPrev_ = Vector3::zero;  // the entity's position at the last two updates
  float unposedTime_ = 0.0f;     // seconds of updates since the last pose (velocity span)
  float lastDt_ = 0.0f;          // the last update's time, seconds
  bool poseDeferred_ = false;    // an update since the last pose left the bones as they were
  bool posedOnce_ = false;
  bool lookedAt_ = false;        // the last update's look-at turned bones
  bool offScreen_ = false;       // no camera saw the figure at its last update (AnimationSystem's)
  friend class AnimationSystem;
  mutable std::string resolvedName_;  // controller name the runtime was built from
  bool dispatching_ = false;
  std::vector<uint64_t> dropped_;  // serials of states left while events were being delivered
  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
