/*
 * Runs a controller's layered state machines for one entity and turns them into a bone pose,
 * animation events and root motion. Tick advances every layer and tries its transitions, then
 * poses the rig or puts the pose off, and after that sends events, root motion and the IK pass, in
 * that order. Parameters live typed in params_ for conditions and as floats in blendValues_ for
 * blend trees, with blendVersion_ marking changes. Entering a state gives it a new serial, by
 * which queued events are matched to the state that raised them.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/core/Reflect.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/BlendTree.h"
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/World.h"

namespace engine {
namespace {
constexpr int kMaxEventLoops = 64;  // cycles scanned for events in one update (a huge frame)

// Bool and Trigger share the flag `b`, so either passes for the other; Float and Int match only
// themselves, so SetFloat on an Int parameter is refused.
bool Compatible(AnimatorParameterType have, AnimatorParameterType want) {
  if (have == want) return true;
  const bool haveB = have == AnimatorParameterType::Bool || have == AnimatorParameterType::Trigger;
  const bool wantB = want == AnimatorParameterType::Bool || want == AnimatorParameterType::Trigger;
  return haveB && wantB;
}

/// Limits a rotation to at most `maxDegrees` of turn.
Quaternion ClampTurn(const Quaternion& q, float maxDegrees) {
  float angle = 0.0f;
  Vector3 axis;
  q.ToAngleAxis(angle, axis);
  // Above 180 the angle goes the long way round: 270 becomes -90, and with a limit of 60 the
  // result is -60 about the same axis.
  if (angle > 180.0f) angle -= 360.0f;
  if (Mathf::Abs(angle) <= maxDegrees) return q;
  return Quaternion::AngleAxis(Mathf::Sign(angle) * maxDegrees, axis);
}

/// Turns a bone in world space by the share `t` of `turn`.
void TurnBone(Transform* bone, const Quaternion& turn, float t) {
  // A missing bone is skipped here, so callers can pass on what the rig returns without a test of
  // their own.
  if (!bone || t <= 0.0f) return;
  bone->SetRotation(Quaternion::Slerp(Quaternion::identity, turn, t) * bone->rotation());
}

// The entity's components at one moment (hooks may add or remove components), kept on the
// stack for the usual handful: root motion takes one every update of every animator.
class Snapshot {
 public:
  explicit Snapshot(const Entity& e) : n_(e.components().size()) {
    // heap_ is filled only for more than kInline components, so heap_.empty() tells everywhere
    // which storage is in use. The pointers are bare: loops over them test alive() and
    // destroyPending() before each call, and a component added meanwhile is not visited.
    if (n_ > kInline) heap_.resize(n_);
    Component** d = heap_.empty() ? inline_ : heap_.data();
    for (size_t i = 0; i < n_; ++i) d[i] = e.components()[i].get();
  }
  Component* const* begin() const { return heap_.empty() ? inline_ : heap_.data(); }
  Component* const* end() const { return begin() + n_; }

 private:
  static constexpr size_t kInline = 24;
  Component* inline_[kInline];
  std::vector<Component*> heap_;
  size_t n_;
};
}  // namespace

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller)
      .field("applyRootMotion", &Animator::applyRootMotion)
      .field("speed", &Animator::speed)
      .field("updateMode", &Animator::updateMode)
      .field("humanoid", &Animator::humanoid)
      .field("height", &Animator::height)
      .field("fireEvents", &Animator::fireEvents)
      .method("SetTrigger", &Animator::SetTriggerByName)
      .method("ResetTrigger", &Animator::ResetTriggerByName)
      .method("Play", &Animator::PlayByName);
}

// ---------------------------------------------------------------- set-up

void Animator::Awake() {
  EnsureController();
  // Without a bound rig Tick leaves out the pose but still runs states, events, root motion and
  // the IK hooks.
  if (humanoid) rig_.Bind(entity(), height, true);
  if (World* w = World::TryCurrent()) w->GetOrAddSystem<AnimationSystem>().Register(*this);
}

// Awake hands `height` and `humanoid` to the rig once; a later change of either is passed on by
// this call.
void Animator::Rebind() { rig_.Bind(entity(), height, humanoid); }

// Resolves the controller lazily: while the name is unchanged this is one string comparison, and a
// new name fetches the controller and resets all runtime state. It is const because getters run it
// too. The name is noted first, so a reference that yields no controller is not tried again until
// the name changes.
void Animator::EnsureController() const {
  if (controller.name == resolvedName_) return;
  resolvedName_ = controller.name;
  auto* self = const_cast<Animator*>(this);
  self->ctrl_ = controller.shared();
  self->ResetRuntime();
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  ctrl_ = std::move(c);
  // Marks the reference's present name as resolved; otherwise the next EnsureController could put
  // the referenced asset back over the controller given here.
  resolvedName_ = controller.name;
  ResetRuntime();
}

void Animator::ResetRuntime() {
  for (LayerRun& run : layers_) {  // a handler swapping the controller ends the old states' events
    Drop(run.current);
    Drop(run.next);
  }
  params_.clear();
  blendValues_.clear();
  ++blendVersion_;
  layers_.clear();
  pending_.clear();
  if (!ctrl_) return;
  // params_ and blendValues_ are filled in the order of the controller's parameters, so one index
  // serves all three, including the indices held by conditions and speed parameters.
  for (const AnimatorParameter& def : ctrl_->parameters) {
    Param p;
    p.type = def.type;
    p.f = def.type == AnimatorParameterType::Int ? static_cast<float>(def.defaultInt) : def.defaultFloat;
    p.i = def.defaultInt;
    p.b = def.defaultBool;
    params_.push_back(p);
    blendValues_.push_back(def.type == AnimatorParameterType::Float ? p.f
                           : def.type == AnimatorParameterType::Int ? static_cast<float>(p.i)
                                                                    : (p.b ? 1.0f : 0.0f));
  }
  for (size_t i = 0; i < ctrl_->layers.size(); ++i) {
    const AnimatorLayer& def = ctrl_->layers[i];
    LayerRun run;
    run.weight = i == 0 ? 1.0f : def.defaultWeight;
    // A negative default state leaves the layer with nothing playing, and UpdateLayer then passes
    // over it.
    Enter(run.current, def.defaultState, 0.0f);
    layers_.push_back(run);
  }
}

// Both times start equal, so nothing before the entry point counts as crossed: entered at 0.25, an
// event at 0.1 is not fired. The impossible lengthFor makes Info work out the length afresh.
// Entering the same state again also gives a new serial, which cuts it off from its earlier
// events.
void Animator::Enter(Playing& p, int state, float time) {
  Drop(p);
  p.state = state;
  p.lengthFor = ~uint64_t{0};
  p.time = p.prevTime = time;
  p.serial = ++serial_;
}

// Records the serial only while events are being dispatched. A state dropped earlier in the same
// update, by a finished or instant transition, therefore still fires the events it gathered.
void Animator::Drop(Playing& p) {
  if (dispatching_ && p.state >= 0) dropped_.push_back(p.serial);
  p.state = -1;
}

// The key decides what counts as the same warning, so a faulty call repeated every update logs
// once per animator.
void Animator::WarnOnce(const std::string& key, const std::string& text) const {
  if (warned_.insert(key).second) Log::Warning("animator on '" + entity().name + "': " + text);
}

// ---------------------------------------------------------------- parameters

int Animator::ParamIndex(std::string_view name, AnimatorParameterType wanted, const char* op) const {
  // Returns an index valid in params_ and blendValues_, or -1 after a warning when there is no
  // controller, no such parameter or a type that does not fit. Setters then do nothing and getters
  // return zero or false.
  EnsureController();
  if (!ctrl_) {
    WarnOnce("nocontroller", std::string(op) + "(\"" + std::string(name) + "\") without a controller");
    return -1;
  }
  const int i = ctrl_->FindParameter(name);
  if (i < 0) {
    WarnOnce("missing:" + std::string(name), "parameter '" + std::string(name) + "' does not exist");
    return -1;
  }
  if (!Compatible(params_[static_cast<size_t>(i)].type, wanted)) {
    WarnOnce("type:" + std::string(name) + op, std::string(op) + " on parameter '" + std::string(name) + "' of another type");
    return -1;
  }
  return i;
}

// Must follow every change of a parameter, or blend trees go on with the old value. The version
// moves only when the float changes, so setting the same value each update keeps cached lengths
// valid.
void Animator::SyncBlendValue(int index) {
  const Param& p = params_[static_cast<size_t>(index)];
  const float v = p.type == AnimatorParameterType::Float ? p.f
                  : p.type == AnimatorParameterType::Int ? static_cast<float>(p.i)
                                                         : (p.b ? 1.0f : 0.0f);
  float& slot = blendValues_[static_cast<size_t>(index)];
  // NaN never equals itself, so it counts as a change; the sign test tells -0 from 0, which
  // compare equal.
  if (!(slot == v) || std::signbit(slot) != std::signbit(v)) {
    slot = v;
    ++blendVersion_;
  }
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = ParamIndex(name, AnimatorParameterType::Float, "SetFloat");
  if (i < 0) return;
  Param& p = params_[static_cast<size_t>(i)];
  p.f = value;
  // A direct set drops the damping velocity, so a later damped call starts from rest.
  p.dampVelocity = 0.0f;
  SyncBlendValue(i);
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  const int i = ParamIndex(name, AnimatorParameterType::Float, "SetFloat");
  if (i < 0) return;
  Param& p = params_[static_cast<size_t>(i)];
  if (dampTime <= 0.0f) {
    p.f = value;
    p.dampVelocity = 0.0f;
  } else {
    // Takes one step towards `value` and keeps the velocity in the parameter, so the caller
    // repeats the call every update until the value arrives.
    p.f = Mathf::SmoothDamp(p.f, value, p.dampVelocity, dampTime, Mathf::Infinity, deltaTime);
  }
  SyncBlendValue(i);
}

float Animator::GetFloat(std::string_view name) const {
  const int i = ParamIndex(name, AnimatorParameterType::Float, "GetFloat");
  return i < 0 ? 0.0f : params_[static_cast<size_t>(i)].f;
}

void Animator::SetInteger(std::string_view name, int value) {
  const int i = ParamIndex(name, AnimatorParameterType::Int, "SetInteger");
  if (i < 0) return;
  params_[static_cast<size_t>(i)].i = value;
  // `f` mirrors the integer because StateSpeed reads `f` whatever the parameter's type.
  params_[static_cast<size_t>(i)].f = static_cast<float>(value);
  SyncBlendValue(i);
}

int Animator::GetInteger(std::string_view name) const {
  const int i = ParamIndex(name, AnimatorParameterType::Int, "GetInteger");
  return i < 0 ? 0 : params_[static_cast<size_t>(i)].i;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = ParamIndex(name, AnimatorParameterType::Bool, "SetBool");
  if (i < 0) return;
  params_[static_cast<size_t>(i)].b = value;
  SyncBlendValue(i);
}

bool Animator::GetBool(std::string_view name) const {
  const int i = ParamIndex(name, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}

// The flag stays up until a transition that names it is taken or it is reset; setting it twice
// before that counts once.
void Animator::SetTrigger(std::string_view name) {
  const int i = ParamIndex(name, AnimatorParameterType::Trigger, "SetTrigger");
  if (i < 0) return;
  params_[static_cast<size_t>(i)].b = true;
  SyncBlendValue(i);
}

void Animator::ResetTrigger(std::string_view name) {
  const int i = ParamIndex(name, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i < 0) return;
  params_[static_cast<size_t>(i)].b = false;
  SyncBlendValue(i);
}

bool Animator::HasParameter(std::string_view name) const {
  EnsureController();
  return ctrl_ && ctrl_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------- states

int Animator::ResolveLayer(std::string_view stateName, int layer, int& stateIndex) const {
  // After this call layers_ and the controller's layers have the same count, so the returned index
  // fits both.
  EnsureController();
  stateIndex = -1;
  if (!ctrl_) return -1;
  if (layer >= 0) {
    if (layer >= static_cast<int>(ctrl_->layers.size())) return -1;
    stateIndex = ctrl_->layers[static_cast<size_t>(layer)].FindState(stateName);
    return stateIndex >= 0 ? layer : -1;
  }
  // With a negative layer the first layer that has the state wins, so a name used on layers 0 and
  // 2 resolves to 0.
  for (size_t i = 0; i < ctrl_->layers.size(); ++i) {
    stateIndex = ctrl_->layers[i].FindState(stateName);
    if (stateIndex >= 0) return static_cast<int>(i);
  }
  return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  int s = -1;
  const int l = ResolveLayer(stateName, layer, s);
  if (l < 0) {
    WarnOnce("play:" + std::string(stateName) + std::to_string(layer),
             "Play: no state '" + std::string(stateName) + "'" + (layer >= 0 ? " on layer " + std::to_string(layer) : ""));
    return;
  }
  LayerRun& L = layers_[static_cast<size_t>(l)];
  Drop(L.next);
  const bool same = L.current.state == s;
  // Negative infinity means no start time was asked for: the state plays on if it is already
  // current and starts at 0 otherwise. A finite time restarts even the current state. Either way a
  // running transition has been dropped above.
  if (std::isinf(normalizedTime) && normalizedTime < 0) {
    if (same) return;  // keeps playing where it is
    normalizedTime = 0.0f;
  }
  Enter(L.current, s, normalizedTime);
}

void Animator::CrossFade(std::string_view stateName, float durationSeconds, int layer, float offset) {
  if (durationSeconds <= 0.0f) {
    Play(stateName, layer, offset);
    return;
  }
  int s = -1;
  const int l = ResolveLayer(stateName, layer, s);
  if (l < 0) {
    WarnOnce("fade:" + std::string(stateName), "CrossFade: no state '" + std::string(stateName) + "'");
    return;
  }
  LayerRun& L = layers_[static_cast<size_t>(l)];
  // Replaces the target of a fade already running; the new fade then starts at zero from the
  // current state, not from the blended pose reached so far.
  Enter(L.next, s, offset);
  L.transitionElapsed = 0.0f;
  L.transitionDuration = durationSeconds;
  // With None, UpdateLayer tries no controller transition until this fade has finished.
  L.interruption = InterruptionSource::None;
  L.transitionFromAny = false;
}

void Animator::ForceStateNormalizedTime(float normalizedTime, int layer) {
  EnsureController();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  LayerRun& L = layers_[static_cast<size_t>(layer)];
  if (L.current.state < 0) return;
  Drop(L.next);
  // The state index is passed by value, which matters: Enter first drops the slot and sets its
  // state to -1, and a reference would lose the index.
  Enter(L.current, L.current.state, normalizedTime);
}

// A state speed of 1.5 with its parameter at 2 gives 3. A negative product runs the state
// backwards, and CollectEvents then fires nothing.
float Animator::StateSpeed(const AnimatorState& s) const {
  const float mult = s.speedParameter >= 0 ? params_[static_cast<size_t>(s.speedParameter)].f : 1.0f;
  return s.speed * mult;
}

AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
  AnimatorStateInfo info;
  if (!ctrl_ || p.state < 0) return info;
  const AnimatorLayer& def = ctrl_->layers[static_cast<size_t>(layer)];
  const AnimatorState& s = def.states[static_cast<size_t>(p.state)];
  info.name = s.name;
  info.layerName = def.name;
  info.shortNameHash = s.shortNameHash;
  info.fullPathHash = s.fullPathHash;
  info.tagHash = s.tagHash;
  info.tag = s.tag;
  info.normalizedTime = p.time;
  info.speed = s.speed;
  info.speedMultiplier = s.speedParameter >= 0 ? params_[static_cast<size_t>(s.speedParameter)].f : 1.0f;
  // The length depends on the blend values, so it is worked out again only if they changed since
  // it was cached. infoLeaves_ is separate from leavesA_ and leavesB_, which belong to the update
  // and the pose.
  if (p.lengthFor != blendVersion_) {
    infoLeaves_.clear();
    s.motion.CollectLeaves(blendValues_, 1.0f, infoLeaves_);
    NoteLength(p, infoLeaves_);
  }
  info.length = p.length;
  info.loop = p.loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  EnsureController();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  EnsureController();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].next);
}

// A transition is running exactly while `next` holds a state; there is no separate flag to keep in
// step.
bool Animator::IsInTransition(int layer) const {
  EnsureController();
  return layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[static_cast<size_t>(layer)].next.state >= 0;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
  AnimatorTransitionInfo info;
  if (!IsInTransition(layer)) return info;
  const LayerRun& L = layers_[static_cast<size_t>(layer)];
  info.active = true;
  info.duration = L.transitionDuration;
  info.normalizedTime = L.transitionDuration > 0.0f ? Mathf::Clamp01(L.transitionElapsed / L.transitionDuration) : 1.0f;
  info.anyState = L.transitionFromAny;
  return info;
}

std::string Animator::GetCurrentClipName(int layer) const {
  EnsureController();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return "";
  const Playing& p = layers_[static_cast<size_t>(layer)].current;
  if (p.state < 0) return "";
  std::vector<MotionLeaf> leaves;
  ctrl_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(p.state)].motion.CollectLeaves(blendValues_, 1.0f, leaves);
  // No leaves means no dominant one, and the name comes back empty.
  const MotionLeaf* dom = DominantLeaf(leaves);
  return dom ? dom->clip->name : "";
}

// ---------------------------------------------------------------- layers

int Animator::layerCount() const {
  EnsureController();
  return static_cast<int>(layers_.size());
}

std::string Animator::GetLayerName(int layer) const {
  EnsureController();
  if (!ctrl_ || layer < 0 || layer >= static_cast<int>(ctrl_->layers.size())) return "";
  return ctrl_->layers[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const {
  EnsureController();
  return ctrl_ ? ctrl_->FindLayer(name) : -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  EnsureController();
  if (layer <= 0 || layer >= static_cast<int>(layers_.size())) return;  // the base layer stays at 1
  layers_[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
  EnsureController();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return 0.0f;
  return layers_[static_cast<size_t>(layer)].weight;
}

// ---------------------------------------------------------------- look-at

void Animator::SetLookAtPosition(const Vector3& worldPosition) { lookAtPosition_ = worldPosition; }

// The weight lasts for one update, as IKPass sets it back to 0 after use; a lasting look-at has to
// set it again every update. The position is kept.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  lookWeight_ = Mathf::Clamp01(weight);
  lookBody_ = Mathf::Clamp01(bodyWeight);
  lookHead_ = Mathf::Clamp01(headWeight);
  lookEyes_ = Mathf::Clamp01(eyesWeight);
  lookClamp_ = Mathf::Clamp01(clampWeight);
}

// ---------------------------------------------------------------- the update

void Animator::Tick(float dt, bool mayDeferPose) {
  EnsureController();
  // UpdateLayer adds to these, so they must start empty each update, also when there is nothing to
  // play.
  rootLocal_ = Vector3::zero;
  rootTurn_ = 0.0f;
  pending_.clear();
  if (!ctrl_ || layers_.empty()) {
    // Clears the last motion too, so that readers do not go on seeing the movement of a controller
    // that is gone.
    deltaPosition_ = Vector3::zero;
    deltaRotation_ = Quaternion::identity;
    velocity_ = Vector3::zero;
    return;
  }
  // Pending events hold bare pointers to clips and events reached through this controller, so it
  // has to outlive the dispatch below.
  const std::shared_ptr<AnimatorController> keep = ctrl_;  // handlers may replace the controller
  // The pose and the root-motion hooks (the motors' own work) are timed apart from the rest.
  static const int poseNormal = FrameProfiler::Section("animate.AnimationSystem.pose", FrameProfiler::Section("animate.AnimationSystem"));
  static const int moveNormal =
      FrameProfiler::Section("animate.AnimationSystem.OnAnimatorMove", FrameProfiler::Section("animate.AnimationSystem"));
  static const int posePhysics = FrameProfiler::Section("physics.AnimationSystem.pose", FrameProfiler::Section("physics.AnimationSystem"));
  static const int movePhysics =
      FrameProfiler::Section("physics.AnimationSystem.OnAnimatorMove", FrameProfiler::Section("physics.AnimationSystem"));
  const bool physicsMode = updateMode == AnimatorUpdateMode::AnimatePhysics;
  lastDt_ = dt;
  // Until the first pose rootLast_ is not used, and the previous position is taken as the present
  // one. Later the pair spans one update of the body's own movement, which GetBoneVelocity uses.
  rootPrev_ = posedOnce_ ? rootLast_ : transform().position();
  rootLast_ = transform().position();
  for (size_t i = 0; i < layers_.size(); ++i) UpdateLayer(static_cast<int>(i), dt);
  if (rig_.bound()) {
    if (mayDeferPose && !posesEveryUpdate()) {
      // The skipped time adds up until the next pose: three deferred updates of 0.02 s and a posed
      // one give PoseNow 0.08 s.
      unposedTime_ += dt;
      poseDeferred_ = true;
    } else {
      FrameProfiler::Scope timed(physicsMode ? posePhysics : poseNormal);
      PoseNow(unposedTime_ + dt);
    }
  }
  // Events come after the pose, so on a posed update their handlers find the bones of this update.
  DispatchEvents();
  // A handler may have destroyed or disabled this animator or its entity; the same test follows
  // the root motion hooks.
  if (!alive() || !isActiveAndEnabled()) return;
  {
    FrameProfiler::Scope timed(physicsMode ? movePhysics : moveNormal);
    RootMotion(dt);
  }
  if (!alive() || !isActiveAndEnabled()) return;
  IKPass();
}

void Animator::NoteLength(const Playing& p, const std::vector<MotionLeaf>& leaves) const {
  // A state without clips counts as one second long, so its normalised time still runs and exit
  // times can be reached.
  p.length = leaves.empty() ? 1.0f : BlendedLength(leaves);
  const MotionLeaf* dom = DominantLeaf(leaves);
  p.loop = dom && dom->clip->loop;
  p.lengthFor = blendVersion_;
}

float Animator::Advance(const AnimatorLayer& layer, Playing& p, float dt, std::vector<MotionLeaf>& leaves) {
  const AnimatorState& s = layer.states[static_cast<size_t>(p.state)];
  leaves.clear();
  s.motion.CollectLeaves(blendValues_, 1.0f, leaves);
  const float scaled = dt * StateSpeed(s) * speed;
  NoteLength(p, leaves);
  const float len = p.length;
  p.prevTime = p.time;
  if (len > 0.0f) p.time += scaled / len;
  return scaled;
}

void Animator::CollectEvents(int layer, const Playing& p, const std::vector<MotionLeaf>& leaves) {
  if (!fireEvents || !(p.time > p.prevTime)) return;
  // Only the dominant clip fires, so a walk blended with a run does not give two sets of
  // footsteps.
  const MotionLeaf* dom = DominantLeaf(leaves);
  if (!dom || dom->clip->events.empty()) return;
  const AnimationClip& clip = *dom->clip;
  // The span includes its start and excludes its end: an event exactly at the new time waits for
  // the next update, so none fires twice or is lost between updates.
  if (!clip.loop) {
    for (const AnimationEvent& e : clip.events)
      if (e.time >= p.prevTime && e.time < p.time) pending_.push_back({&e, &clip, layer, p.serial});
    return;
  }
  // From 0.9 to 1.2 the scan takes cycles 0 and 1: an event at 0.95 fires in the first and one at
  // 0.1 fires as 1.1 in the second; cycle 2 starts past the end.
  const float first = std::floor(p.prevTime);
  for (int k = 0; k < kMaxEventLoops; ++k) {
    const float base = first + static_cast<float>(k);
    if (base >= p.time) break;
    for (const AnimationEvent& e : clip.events) {
      const float at = base + e.time;
      if (at >= p.prevTime && at < p.time) pending_.push_back({&e, &clip, layer, p.serial});
    }
  }
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, const Playing& p, const std::vector<MotionLeaf>& leaves) const {
  if (!t.hasExitTime) return true;
  if (p.time < t.exitTime) return false;
  const MotionLeaf* dom = DominantLeaf(leaves);
  const bool loop = dom && dom->clip->loop;
  // Once passed, such an exit stays open; in a looping state an exit time of 2.5 means after two
  // and a half cycles.
  if (!loop || t.exitTime >= 1.0f) return true;
  // A looping state offers the exit from exitTime to the end of each cycle, and in any update
  // that crossed it (a long frame may jump past the end of the cycle).
  if (p.time - std::floor(p.time) >= t.exitTime) return true;
  // With exit time 0.9, a step from 0.8 to 1.1 compares floor(0.2) = 0 with floor(-0.1) = -1, so
  // the exit was crossed; from 1.1 to 1.3 both are 0 and it was not.
  return std::floor(p.time - t.exitTime) > std::floor(p.prevTime - t.exitTime);
}

// All conditions must hold, and an empty list does, so a transition with just an exit time is
// taken once that is reached.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Param& p = params_[static_cast<size_t>(c.parameter)];
    const float v = p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p.b; break;
      case AnimatorConditionMode::IfNot: ok = !p.b; break;
      case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
      case AnimatorConditionMode::Less: ok = v < c.threshold; break;
      case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called only for a transition that is being taken, so a failed one leaves its triggers up. Layers
// update in order: a trigger used by layer 0 is already down when layer 1 looks at it in the same
// update.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions) {
    Param& p = params_[static_cast<size_t>(c.parameter)];
    if (p.type == AnimatorParameterType::Trigger) {
      p.b = false;
      SyncBlendValue(c.parameter);
    }
  }
}

bool Animator::TryTransitions(int layerIndex, const std::vector<AnimatorTransition>& list, const Playing& source,
                              const std::vector<MotionLeaf>& sourceLeaves, bool fromAny) {
  const LayerRun& L = layers_[static_cast<size_t>(layerIndex)];
  // Compares addresses, so callers must pass the layer's own slot and not a copy of it.
  const bool sourceIsNext = L.next.state >= 0 && &source == &L.next;
  for (const AnimatorTransition& t : list) {
    if (L.next.state >= 0 && t.to == L.next.state) continue;  // already on its way there
    // The exit time is not looked at for transitions from any state; instead they need leave to
    // re-enter a state that is playing or being entered.
    if (fromAny) {
      const bool self = t.to == L.current.state || t.to == L.next.state;
      if (self && !t.canTransitionToSelf) continue;
    } else if (!ExitTimeReached(t, source, sourceLeaves)) {
      continue;
    }
    if (!ConditionsHold(t)) continue;
    ConsumeTriggers(t);
    LayerRun& run = layers_[static_cast<size_t>(layerIndex)];
    if (run.next.state >= 0) {
      // Interrupted: continue from the state the interrupting transition belongs to.
      if (sourceIsNext) {
        Drop(run.current);
        run.current = run.next;
        // Cleared by hand and not through Drop: the state plays on in `current` with its time and
        // serial, so its queued events stay valid.
        run.next.state = -1;
      } else {
        Drop(run.next);
      }
    }
    StartTransition(layerIndex, t, fromAny);
    return true;
  }
  return false;
}

// Expects `next` to be empty, which TryTransitions sees to. Without a duration the state is
// entered at once; otherwise the fade starts at zero and this update's pose still shows the source
// alone.
void Animator::StartTransition(int layerIndex, const AnimatorTransition& t, bool fromAny) {
  LayerRun& L = layers_[static_cast<size_t>(layerIndex)];
  if (t.duration <= 0.0f) {
    Enter(L.current, t.to, t.offset);
    return;
  }
  Enter(L.next, t.to, t.offset);
  L.transitionElapsed = 0.0f;
  L.transitionDuration = t.duration;
  L.interruption = t.interruption;
  L.transitionFromAny = fromAny;
}

void Animator::AccumulateRoot(const std::vector<MotionLeaf>& leaves, float t0, float t1, float dtScaled, float share,
                              Vector3& local, float& turn) const {
  if (share <= 0.0f) return;
  for (const MotionLeaf& l : leaves) {
    const AnimationClip& c = *l.clip;
    const float w = l.weight * share;
    // Side, forward and turn are rates per second, while height is the difference between two
    // points in the clip. Forward 2 over 0.02 s with leaf weight 0.5 and share 0.5 adds 0.01.
    const float moving = dtScaled * c.ActiveFraction(t0, t1) * w;
    local.x += c.root.side * moving;
    local.z += c.root.forward * moving;
    local.y += c.HeightDelta(t0, t1) * w;
    turn += c.root.turn * moving;
  }
}

void Animator::UpdateLayer(int layerIndex, float dt) {
  LayerRun& L = layers_[static_cast<size_t>(layerIndex)];
  const AnimatorLayer& def = ctrl_->layers[static_cast<size_t>(layerIndex)];
  if (L.current.state < 0) return;
  // Only the base layer moves the body; higher layers add pose and events.
  const bool root = layerIndex == 0;

  // From here on leavesA_ belongs to `current` and leavesB_ to `next`; the transition tests below
  // rely on that pairing.
  const float curScaled = Advance(def, L.current, dt, leavesA_);
  if (L.next.state < 0) {
    // Events come from the state that is playing alone or being entered; a state that is
    // fading out fires none.
    CollectEvents(layerIndex, L.current, leavesA_);
    if (root) AccumulateRoot(leavesA_, L.current.prevTime, L.current.time, curScaled, 1.0f, rootLocal_, rootTurn_);
  } else {
    const float nextScaled = Advance(def, L.next, dt, leavesB_);
    CollectEvents(layerIndex, L.next, leavesB_);
    // The fade runs in seconds scaled by the animator's speed but not by the states' speeds, so at
    // speed 0 it stands still.
    L.transitionElapsed += dt * Mathf::Abs(speed);
    // 0.1 s into a fade of 0.4 s gives 0.25: the source supplies three quarters of the root motion
    // and the target one quarter.
    const float w = L.transitionDuration > 0.0f ? Mathf::Clamp01(L.transitionElapsed / L.transitionDuration) : 1.0f;
    if (root) {
      AccumulateRoot(leavesA_, L.current.prevTime, L.current.time, curScaled, 1.0f - w, rootLocal_, rootTurn_);
      AccumulateRoot(leavesB_, L.next.prevTime, L.next.time, nextScaled, w, rootLocal_, rootTurn_);
    }
    if (w >= 1.0f) {
      Drop(L.current);
      L.current = L.next;
      L.next.state = -1;
      // Keeps leavesA_ paired with the state that has just become current, as its transitions are
      // tried in this same update.
      leavesA_.swap(leavesB_);
    }
  }

  if (L.next.state < 0) {
    // Transitions from any state go first. One that was taken may already have replaced the
    // current state, so its list and leaves no longer fit, and a layer takes one transition per
    // update at most.
    if (TryTransitions(layerIndex, def.anyStateTransitions, L.current, leavesA_, true)) return;
    TryTransitions(layerIndex, def.states[static_cast<size_t>(L.current.state)].transitions, L.current, leavesA_, false);
    return;
  }
  if (L.interruption == InterruptionSource::None) return;
  if (TryTransitions(layerIndex, def.anyStateTransitions, L.current, leavesA_, true)) return;
  // The source is followed by its own leaves, as its exit times are judged by them.
  if (L.interruption == InterruptionSource::Current)
    TryTransitions(layerIndex, def.states[static_cast<size_t>(L.current.state)].transitions, L.current, leavesA_, false);
  else
    TryTransitions(layerIndex, def.states[static_cast<size_t>(L.next.state)].transitions, L.next, leavesB_, false);
}

// ---------------------------------------------------------------- pose

bool Animator::SamplePlaying(const AnimatorLayer& layer, const Playing& p, HumanPose& out) {
  if (p.state < 0) return false;
  const AnimatorState& s = layer.states[static_cast<size_t>(p.state)];
  if (s.motion.empty()) return false;
  // leavesA_ is free for reuse here, since every layer has been updated before the pose is
  // computed.
  leavesA_.clear();
  s.motion.CollectLeaves(blendValues_, 1.0f, leavesA_);
  // A single clip is sampled straight into the result, without the mixer.
  if (leavesA_.size() == 1) {
    leavesA_.front().clip->SamplePose(p.time, out);
    return true;
  }
  HumanPoseMixer mixer;
  mixer.Reset();
  for (const MotionLeaf& l : leavesA_) {
    // Every clip is sampled at the same normalised time, which keeps blended cycles in phase.
    // scratchC_ is used because `out` is one of the other two scratch poses.
    l.clip->SamplePose(p.time, scratchC_);
    mixer.Add(scratchC_, l.weight);
  }
  return mixer.Finish(out);
}

void Animator::ComputePose() {
  // Layers are laid over this from the bottom up, so where the base layer has no motion the
  // identity pose shows.
  pose_.SetIdentity();
  for (size_t i = 0; i < layers_.size(); ++i) {
    const LayerRun& L = layers_[i];
    const AnimatorLayer& def = ctrl_->layers[i];
    const float w = i == 0 ? 1.0f : L.weight;
    if (w <= 0.0f) continue;
    const bool inTransition = L.next.state >= 0;
    const bool hasCur = SamplePlaying(def, L.current, scratchA_);
    const bool hasNext = inTransition && SamplePlaying(def, L.next, scratchB_);
    if (!hasCur && !hasNext) continue;
    const float t = inTransition && L.transitionDuration > 0.0f ? Mathf::Clamp01(L.transitionElapsed / L.transitionDuration)
                                                                : (inTransition ? 1.0f : 0.0f);
    // An empty state shows the layers below it, so fading to or from it fades the layer.
    if (hasCur) {
      layerPose_ = scratchA_;
      if (inTransition) layerPose_.BlendTowards(hasNext ? scratchB_ : pose_, t);
    } else {
      // Entering from an empty state starts at the pose built so far: a quarter of the way in, the
      // layer shows a quarter of the new state.
      layerPose_ = pose_;
      layerPose_.BlendTowards(scratchB_, t);
    }
    // The layer's weight and mask apply to the finished blend of its states, not to each state.
    pose_.BlendTowards(layerPose_, w, def.mask);
  }
  rig_.ApplyPose(pose_);
}

// ---------------------------------------------------------------- hooks

void Animator::DispatchEvents() {
  if (pending_.empty()) return;
  std::vector<PendingEvent> events;
  // Taken out of the member first, because a handler that swaps the controller clears pending_
  // while this loop is still reading.
  events.swap(pending_);
  const Snapshot comps(entity());
  // From now on Drop notes the serials of states that handlers leave.
  dispatching_ = true;
  dropped_.clear();
  for (const PendingEvent& ev : events) {
    // A handler of an earlier event may have left the state (Play, a new controller).
    bool left = false;
    for (uint64_t s : dropped_) left = left || s == ev.serial;
    if (left) continue;
    bool received = false;
    for (Component* c : comps) {
      // Unlike the hooks below, this does not test enabled(): a switched-off component still
      // receives events, and so does each component that has the method.
      if (!c->alive() || c->destroyPending()) continue;
      const MethodInfo* m = c->type().FindMethod(ev.event->functionName);
      if (!m) continue;
      received = true;
      const std::string what = "animation event " + ev.event->functionName;
      Dispatch::Guard(what.c_str(), c, [&] { m->call(*c, ev.event->argument, nullptr); });
      // The handler may have destroyed this animator, so nothing more may be sent.
      if (!alive()) return;
    }
    if (!received)
      WarnOnce("event:" + ev.event->functionName,
               "animation event '" + ev.event->functionName + "' of clip '" + ev.clip->name +
                   "' has no receiver (no component of the entity has a method of that name)");
  }
  dispatching_ = false;
  dropped_.clear();
}

void Animator::RootMotion(float dt) {
  Transform& tr = transform();
  // Uses the rotation from before this update's turn; the turn is about the entity's own up axis.
  deltaPosition_ = tr.rotation() * rootLocal_;
  deltaRotation_ = Quaternion::AngleAxis(rootTurn_, tr.up());
  velocity_ = dt > 0.0f ? deltaPosition_ / dt : Vector3::zero;
  bool handled = false;
  for (Component* c : Snapshot(entity())) {
    if (!c->alive() || !c->enabled() || c->destroyPending()) continue;
    // The mark is set by a type's first call, so a type without its own hook is called once and
    // then passed over.
    if (c->type().skipMask & kCbAnimatorMove) continue;
    Dispatch::AnimatorMove(*c);
    // The base hook marks types that do not override it; whoever does owns the motion.
    if (!(c->type().skipMask & kCbAnimatorMove)) handled = true;
    if (!alive()) return;
  }
  if (!handled && applyRootMotion && (rootLocal_.sqrMagnitude() > 0.0f || rootTurn_ != 0.0f)) {
    tr.SetPosition(tr.position() + deltaPosition_);
    if (rootTurn_ != 0.0f) tr.SetRotation(deltaRotation_ * tr.rotation());
  }
}

void Animator::IKPass() {
  bool any = false;
  for (size_t i = 0; i < ctrl_->layers.size(); ++i) {
    if (!ctrl_->layers[i].ikPass) continue;
    any = true;
    for (Component* c : Snapshot(entity())) {
      if (!c->alive() || !c->enabled() || c->destroyPending()) continue;
      Dispatch::AnimatorIK(*c, static_cast<int>(i));
      if (!alive()) return;
    }
  }
  (void)any;
  // The look-at comes after the hooks so that a target and weight set in them count in this same
  // update, and the weight is cleared only then.
  lookedAt_ = ApplyLookAt();
  lookWeight_ = 0.0f;
}

void Animator::PoseNow(float elapsed) {
  ComputePose();
  // Measures the bones just posed, so `elapsed` must cover all the time since the previous pose;
  // the last step alone would make the bones seem too fast after a deferral.
  rig_.TrackVelocities(elapsed);
  unposedTime_ = 0.0f;
  poseDeferred_ = false;
  posedOnce_ = true;
}

// After a look-at the next update must pose again, so that the turn starts from the animated bones
// and not from those already turned, and so that it vanishes when the look-at ends.
bool Animator::posesEveryUpdate() const { return !posedOnce_ || lookedAt_ || rig_.HoldsAttachment(); }

// Not a plain getter: if the last pose was put off it poses the bones now and ends the deferral.
Vector3 Animator::GetBoneVelocity(HumanBodyBones bone) {
  // The bones were last measured before that update's root motion and are measured now after
  // the last update's: the span runs to the next update, as an every-update pose would measure.
  if (poseDeferred_ && ctrl_ && !layers_.empty() && rig_.bound()) {
    const float span = unposedTime_ + lastDt_;
    PoseNow(span);
    // Bones measured long ago (a figure off screen) would give the mean over a path that may have
    // turned: the body's own motion over the last update is the better start for a ragdoll.
    if (span > kMaxVelocitySpan) rig_.SetAllVelocities(lastDt_ > 0.0f ? (rootLast_ - rootPrev_) / lastDt_ : Vector3::zero);
  }
  return rig_.velocity(bone);
}

bool Animator::ApplyLookAt() {
  if (lookWeight_ <= 0.0f || !rig_.bound()) return false;
  Transform* head = rig_.bone(HumanBodyBones::Head);
  if (!head) return false;
  // A clamp of 0 allows 180 degrees, 0.5 allows 90 and 1 allows no turn.
  const float maxTurn = (1.0f - lookClamp_) * 180.0f;
  const float body = lookWeight_ * lookBody_;
  if (body > 0.0f) {
    // The torso takes up to half of the turn, spread over the three spine bones.
    Transform* chest = rig_.bone(HumanBodyBones::UpperChest);
    if (!chest) chest = rig_.bone(HumanBodyBones::Chest);
    if (chest) {
      const Vector3 fwd = chest->rotation() * Vector3::forward;
      const Quaternion turn = ClampTurn(Quaternion::FromToRotation(fwd, lookAtPosition_ - head->position()), maxTurn);
      // With full body weight each bone takes 0.5 / 3, about a sixth of the turn; a missing bone's
      // share is not handed to the others.
      for (HumanBodyBones b : {HumanBodyBones::Spine, HumanBodyBones::Chest, HumanBodyBones::UpperChest})
        TurnBone(rig_.bone(b), turn, body * 0.5f / 3.0f);
    }
  }
  const float headShare = lookWeight_ * lookHead_;
  if (headShare > 0.0f) {
    // Read after the torso has turned, so the head covers only what is left, and the eyes below
    // follow the head in the same way.
    const Vector3 fwd = head->rotation() * Vector3::forward;
    const Quaternion turn = ClampTurn(Quaternion::FromToRotation(fwd, lookAtPosition_ - head->position()), maxTurn);
    TurnBone(head, turn, headShare);
  }
  const float eyes = lookWeight_ * lookEyes_;
  if (eyes > 0.0f) {
    for (HumanBodyBones b : {HumanBodyBones::LeftEye, HumanBodyBones::RightEye}) {
      Transform* eye = rig_.bone(b);
      if (!eye) continue;
      const Vector3 fwd = eye->rotation() * Vector3::forward;
      TurnBone(eye, ClampTurn(Quaternion::FromToRotation(fwd, lookAtPosition_ - eye->position()), maxTurn), eyes);
    }
  }
  return true;
}

// ---------------------------------------------------------------- dump

Json Animator::DumpState() const {
  EnsureController();
  Json j;
  j["controller"] = ctrl_ ? Json(ctrl_->name) : Json();
  j["enabled"] = enabled();
  j["speed"] = speed;
  j["applyRootMotion"] = applyRootMotion;
  j["deltaPosition"] = Json::array({deltaPosition_.x, deltaPosition_.y, deltaPosition_.z});
  float angle = 0.0f;
  Vector3 axis;
  deltaRotation_.ToAngleAxis(angle, axis);
  if (angle > 180.0f) angle -= 360.0f;
  // Gives a signed turn about up: 350 degrees about up becomes -10, and 10 degrees about an axis
  // pointing down is -10 too.
  j["deltaTurn"] = axis.y < 0 ? -angle : angle;
  Json layers = Json::array();
  for (int i = 0; i < static_cast<int>(layers_.size()); ++i) {
    const AnimatorStateInfo cur = GetCurrentAnimatorStateInfo(i);
    Json lj{{"index", i},
            {"name", GetLayerName(i)},
            {"weight", GetLayerWeight(i)},
            {"state", cur.name},
            {"clip", GetCurrentClipName(i)},
            {"normalizedTime", cur.normalizedTime},
            {"inTransition", IsInTransition(i)}};
    if (IsInTransition(i)) {
      const AnimatorStateInfo next = GetNextAnimatorStateInfo(i);
      lj["next"] = next.name;
      lj["nextNormalizedTime"] = next.normalizedTime;
    }
    layers.push_back(std::move(lj));
  }
  j["layers"] = std::move(layers);
  Json params = Json::object();
  if (ctrl_) {
    for (size_t i = 0; i < ctrl_->parameters.size(); ++i) {
      const Param& p = params_[i];
      const std::string& n = ctrl_->parameters[i].name;
      switch (p.type) {
        case AnimatorParameterType::Float: params[n] = p.f; break;
        case AnimatorParameterType::Int: params[n] = p.i; break;
        // Bool and Trigger both land here, as both keep their value in `b`.
        default: params[n] = p.b; break;
      }
    }
  }
  j["parameters"] = std::move(params);
  return j;
}

}  // namespace engine
