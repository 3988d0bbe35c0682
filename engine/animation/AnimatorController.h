#pragma once
// The animator controller asset: parameters, layers with weights and body masks, states playing
// a clip or a blend tree, and transitions. Read from content/animation/<Name>.controller.json:
//
//   { "parameters": [ { "name": "Forward", "type": "float", "default": 0 },
//                     { "name": "meleeAttack", "type": "trigger" } ],
//     "clips": [ <clip>, ... ],                      // optional; else content/animation/clips.json
//     "layers": [ { "name": "Base", "weight": 1, "mask": "FullBody", "ikPass": true,
//                   "defaultState": "Grounded",
//                   "states": [ { "name": "Grounded", "motion": <motion>, "speed": 1,
//                                 "speedParameter": null, "tag": "" } ],
//                   "transitions": [ { "from": "Grounded" | "Any State", "to": "Airborne",
//                                      "conditions": [ { "parameter": "OnGround", "mode": "IfNot" } ],
//                                      "hasExitTime": false, "exitTime": 0.9, "duration": 0.1,
//                                      "offset": 0, "interruption": "none",
//                                      "canTransitionToSelf": false } ] } ] }
//
// <motion> is a clip name, { "clip": name }, or a blend tree:
//   { "blend": "1D", "parameter": "Forward", "children": [ { "motion": <motion>, "threshold": 0 } ] }
//   { "blend": "2D", "parameters": ["Turn", "Forward"], "children": [ { "motion": ..., "position": [x, y] } ] }
// (a child may say "clip": name instead of "motion"). A state without a motion is empty.
// Condition modes: If, IfNot (bool, trigger), Greater, Less (float, int), Equals, NotEqual (int).
// Durations are seconds; exit times and offsets are normalised state time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/BodyMask.h"
#include "engine/animation/Motion.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
};

/// Which transitions may cut into a running transition.
enum class InterruptionSource {
  None,     // nothing (only Play / CrossFade from code)
  Current,  // the transitions of the state being left (and Any State)
  Next      // the transitions of the state being entered (and Any State)
};

struct AnimatorTransition {
  int from = -1;  // source state index; -1 = Any State
  int to = -1;    // destination state index
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 0.9f;  // normalised time of the source state
  float duration = 0.1f;  // seconds of cross-fade; 0 switches at once
  float offset = 0.0f;    // normalised time the destination starts at
  InterruptionSource interruption = InterruptionSource::None;
  bool canTransitionToSelf = false;  // Any State only: may restart the current state
};

struct AnimatorState {
  std::string name;
  std::string tag;
  Motion motion;
  float speed = 1.0f;
  int speedParameter = -1;  // float parameter multiplying the speed; -1 none
  std::vector<AnimatorTransition> transitions;  // from this state, in priority order
  int shortNameHash = 0;
  int fullPathHash = 0;  // of "<layer>.<state>"
  int tagHash = 0;
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1.0f;  // layer 0 always counts as 1
  BodyMask mask;
  bool ikPass = false;  // the IK hook (OnAnimatorIK) runs for this layer
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;  // checked before the state's own

  /// Index of the state by short name or "<layer>.<state>", -1 when none.
  int FindState(std::string_view name) const;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::string_view parameterName) const;
  int FindLayer(std::string_view layerName) const;

  /// Reads a controller document; throws animjson::DataError whose message names `fileLabel` and
  /// the element (unknown clip, state, parameter or key, wrong types).
  static std::shared_ptr<AnimatorController> FromJson(const Json& doc, const std::string& controllerName,
                                                      const std::string& fileLabel);
  /// Reads content/animation/<name>.controller.json. On failure logs one error naming the file
  /// and returns null.
  static std::shared_ptr<AnimatorController> Load(const std::string& controllerName);
  /// Installs Load as the AssetLoader of AssetRef<AnimatorController>.
  static void InstallLoader();
};

/// Stable 32-bit hash of a state or parameter name (FNV-1a).
int AnimatorStringToHash(std::string_view text);

}  // namespace engine
