#pragma once
// A parametric animation clip: length, looping, root motion given as speeds, timed events and a
// procedural pose family for the humanoid skeleton. Clips are data (content/animation/*.json):
//
//   { "name": "Punch1", "length": 0.6, "loop": false, "pose": "punchRight",
//     "root": { "forward": 0.5, "side": 0, "turn": 0, "height": [[0, 0], [1, 0]] },
//     "events": [ { "time": 0.4, "function": "ApplyDamageToTarget", "float": 10 } ] }
//
// Event times are normalised (0..1 of the clip) under "time", or seconds under "seconds". The
// argument is one of "float", "int", "string", "bool" (or none).

#include <string>
#include <vector>

#include "engine/animation/HumanPose.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Reflection.h"
#include "engine/core/Vector3.h"

namespace engine {

/// A named call at a moment of a clip, delivered to the components of the animator's entity.
struct AnimationEvent {
  float time = 0.0f;         // normalised clip time 0..1
  std::string functionName;  // method name looked up in each component's reflected methods
  Json argument;             // null (no argument), number, string or bool
};

/// Root motion of a clip as speeds of the character's own frame at playback speed 1.
struct ClipRootMotion {
  float forward = 0.0f;  // m/s along the character's forward axis
  float side = 0.0f;     // m/s along its right axis
  float turn = 0.0f;     // degrees per second about its up axis (positive turns right)
  AnimationCurve height;  // height of the root over normalised time, metres (no keys: none)
};

class AnimationClip {
 public:
  std::string name;
  float length = 1.0f;  // seconds at speed 1, > 0
  bool loop = false;    // looping clips wrap; others hold their last pose after normalised time 1
  std::string pose = "idle";  // pose family (PoseLibrary)
  int poseFamily = -1;        // resolved family index
  ClipRootMotion root;
  std::vector<AnimationEvent> events;  // by ascending time

  /// Reads a clip; throws animjson::DataError naming `where` and the element on bad input.
  static AnimationClip FromJson(const Json& j, const std::string& where);

  /// Phase of the pose for an unrolled normalised time: wrapped for loops, clamped otherwise.
  float Phase(float normalizedTime) const;
  void SamplePose(float normalizedTime, HumanPose& out) const;
  /// Part of the playback interval [t0, t1] (normalised, unrolled) during which the clip moves:
  /// 1 for loops, the overlap with 0..1 otherwise.
  float ActiveFraction(float t0, float t1) const;
  /// Change of the root height between two unrolled normalised times, metres.
  float HeightDelta(float t0, float t1) const;
};

}  // namespace engine
