/*
 * Turns a clip's JSON into a checked AnimationClip and answers what playback asks of it. Loading
 * does the work that is needed once: it resolves the pose family to an index, converts event times
 * to normalised time and sorts events and height keys. The queries take unrolled normalised time,
 * which keeps counting past 1, so 2.25 is a quarter into a loop's third cycle. Phase folds such a
 * time back into the clip for the pose and height lookups, while the interval queries also need
 * the unfolded values.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationJson.h"
#include "engine/animation/PoseLibrary.h"
#include "engine/core/Mathf.h"
#include "engine/core/Reflect.h"

namespace engine {
using namespace animjson;

// The first problem found throws, so a caller never receives a half-filled clip. The name is read
// before the other keys so that later messages can include it.
AnimationClip AnimationClip::FromJson(const Json& j, const std::string& whereIn) {
  RequireObject(j, whereIn);
  AnimationClip c;
  c.name = RequiredString(j, "name", whereIn);
  const std::string where = whereIn + " '" + c.name + "'";
  OnlyKeys(j, {"name", "length", "loop", "pose", "root", "events"}, where);
  c.length = Number(j, "length", 1.0f, where);
  // Must hold before the events are read, since times given in seconds are divided by the length.
  // Written as a negation, the test would refuse NaN too.
  if (!(c.length > 0.0f)) Fail(where, "'length' must be greater than 0 seconds");
  c.loop = Bool(j, "loop", false, where);
  c.pose = String(j, "pose", "idle", where);
  c.poseFamily = PoseLibrary::Find(c.pose);
  if (c.poseFamily < 0) {
    std::string names;
    for (const std::string& n : PoseLibrary::Names()) names += (names.empty() ? "" : ", ") + n;
    Fail(where, "unknown pose family '" + c.pose + "' (known: " + names + ")");
  }
  if (auto it = j.find("root"); it != j.end() && !it->is_null()) {
    const std::string rw = where + " root";
    RequireObject(*it, rw);
    OnlyKeys(*it, {"forward", "side", "turn", "height"}, rw);
    c.root.forward = Number(*it, "forward", 0.0f, rw);
    c.root.side = Number(*it, "side", 0.0f, rw);
    c.root.turn = Number(*it, "turn", 0.0f, rw);
    if (auto h = it->find("height"); h != it->end() && !h->is_null()) {
      // The curve codec reports errors as FieldError; they are rethrown through Fail so that they
      // reach the caller as DataError with the clip's name in front.
      try {
        LoadContext ctx(rw);
        Codec<AnimationCurve>::Load(c.root.height, *h, ctx);
        c.root.height.SortKeys();
      } catch (const FieldError& e) {
        Fail(rw + " height", e.what());
      }
    }
  }
  if (const Json* events = Array(j, "events", where)) {
    for (size_t i = 0; i < events->size(); ++i) {
      const Json& ej = (*events)[i];
      const std::string ew = where + " events[" + std::to_string(i) + "]";
      RequireObject(ej, ew);
      OnlyKeys(ej, {"time", "seconds", "function", "float", "int", "string", "bool"}, ew);
      AnimationEvent e;
      e.functionName = RequiredString(ej, "function", ew);
      const bool hasTime = ej.contains("time"), hasSeconds = ej.contains("seconds");
      // The two flags are equal when both keys are present or both are missing, and either case is
      // refused.
      if (hasTime == hasSeconds) Fail(ew, "give exactly one of 'time' (normalised) or 'seconds'");
      // In a 0.6 s clip, "seconds": 0.3 becomes 0.5, while 0.9 becomes 1.5 and fails the range
      // check below.
      e.time = hasTime ? Number(ej, "time", 0.0f, ew) : Number(ej, "seconds", 0.0f, ew) / c.length;
      if (e.time < 0.0f || e.time > 1.0f) Fail(ew, "the event lies outside the clip (normalised time 0..1)");
      // Arguments are counted in separate tests, not an else-if chain, so that a second one is
      // noticed and refused. A null "string" or "bool" is an error here, not an absent key.
      int args = 0;
      if (auto a = ej.find("float"); a != ej.end()) {
        if (!detail::NumberFits<float>(*a)) Fail(ew, "'float' must be a number a float holds");
        e.argument = a->get<float>();
        ++args;
      }
      if (auto a = ej.find("int"); a != ej.end()) {
        if (!detail::NumberFits<int>(*a)) Fail(ew, "'int' must be an integer an int holds");
        e.argument = a->get<int>();
        ++args;
      }
      if (auto a = ej.find("string"); a != ej.end()) {
        if (!a->is_string()) Fail(ew, "'string' must be a string");
        e.argument = *a;
        ++args;
      }
      if (auto a = ej.find("bool"); a != ej.end()) {
        if (!a->is_boolean()) Fail(ew, "'bool' must be true or false");
        e.argument = *a;
        ++args;
      }
      if (args > 1) Fail(ew, "an event takes at most one argument");
      c.events.push_back(std::move(e));
    }
    // A stable sort keeps events with the same time in the order the file lists them.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  return c;
}

float AnimationClip::Phase(float t) const {
  // For a loop 2.25 gives 0.25 and -0.25 gives 0.75. Exactly 1 gives 0, so a loop never samples
  // its end point.
  if (loop) return t - std::floor(t);
  return Mathf::Clamp01(t);
}

void AnimationClip::SamplePose(float normalizedTime, HumanPose& out) const {
  // Needs a resolved `poseFamily`: FromJson guarantees one, a default-constructed clip still has
  // -1.
  PoseLibrary::Evaluate(poseFamily, Phase(normalizedTime), out);
}

float AnimationClip::ActiveFraction(float t0, float t1) const {
  if (loop) return 1.0f;
  const float span = t1 - t0;
  if (!(span > 0.0f)) return 0.0f;
  // A one-shot clip played from 0.8 to 1.2 moves only until 1, so 0.2 of 0.4 gives 0.5. An
  // interval wholly outside the clip gives a negative overlap and returns 0.
  const float overlap = std::min(t1, 1.0f) - std::max(t0, 0.0f);
  return overlap > 0.0f ? overlap / span : 0.0f;
}

float AnimationClip::HeightDelta(float t0, float t1) const {
  if (root.height.keys.empty()) return 0.0f;
  if (!loop) return root.height.Evaluate(Mathf::Clamp01(t1)) - root.height.Evaluate(Mathf::Clamp01(t0));
  // Each end of the clip crossed adds the curve's net rise, which wrapping would lose. With a
  // height rising evenly from 0 to 1 m, going from 0.75 to 1.25 gives 0.25 - 0.75 + 1 = 0.5 m;
  // without the cycle term it would be a drop of 0.5 m.
  const float cycles = std::floor(t1) - std::floor(t0);
  const float perCycle = root.height.Evaluate(1.0f) - root.height.Evaluate(0.0f);
  return root.height.Evaluate(Phase(t1)) - root.height.Evaluate(Phase(t0)) + cycles * perCycle;
}

}  // namespace engine
