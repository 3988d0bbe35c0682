/*
 * Computes humanoid poses from formulas instead of stored clips: a family name selects a function
 * that turns a phase into bone rotations and a hips offset. Callers look up an index with Find and
 * pass it to Evaluate, which wraps the output pose in a Poser and runs the function. Poser's
 * methods assign bones rather than accumulate, so a later call replaces an earlier one on the same
 * bones. The functions therefore start from a full reset, usually through Stand, and then refine
 * limbs.
 */
#include "engine/animation/PoseLibrary.h"

#include <cmath>
#include <functional>

#include "engine/core/Mathf.h"

namespace engine {
namespace {
using B = HumanBodyBones;
constexpr float kL = -1.0f;  // side factor of the left limbs (towards -X)
constexpr float kR = 1.0f;

// One full cycle per unit of phase, so looping poses meet at 0 and 1. A shift of 0.25 turns the
// sine into a cosine: Wave(0, 0.25) is 1.
float Wave(float p, float shift = 0.0f) { return Mathf::Sin((p + shift) * 2.0f * Mathf::PI); }
// Zero at both ends and 1 at p = 0.5, for motions that go out and come back.
float Bump(float p) { return Mathf::Sin(Mathf::Clamp01(p) * Mathf::PI); }
float Ease(float p) { return Mathf::SmoothStep(0.0f, 1.0f, p); }
/// Rises to 1 at `peak`, back to 0 at 1 (a strike).
float Strike(float p, float peak) {
  // `peak` must lie strictly between 0 and 1, as both parts divide by it or its remainder. With
  // peak 0.4, p = 0.2 and p = 0.7 both give 0.5: a quick rise and a slower return.
  return p < peak ? Ease(p / peak) : 1.0f - Ease((p - peak) / (1.0f - peak));
}

/// Writes limb angles in degrees. Conventions for the rest pose (limbs hanging, +Z forward):
/// flex swings a hanging limb forward, abduct lifts it out to its side, knee folds the shin back,
/// elbow folds the forearm forward, lean tips the torso forward.
struct Poser {
  // Refers to the caller's pose, which must outlive the Poser; writes land there at once.
  HumanPose& p;

  // Turns about the unit axes in single precision: poses are built thousands of times a frame.
  static Quaternion Pitch(float deg) {
    // A quaternion holds half the angle: Pitch(90) gives x = w = sin 45°, about 0.707.
    const float h = deg * Mathf::Deg2Rad * 0.5f;
    return {std::sin(h), 0.0f, 0.0f, std::cos(h)};
  }
  static Quaternion Yaw(float deg) {
    const float h = deg * Mathf::Deg2Rad * 0.5f;
    return {0.0f, std::sin(h), 0.0f, std::cos(h)};
  }
  static Quaternion Roll(float deg) {
    const float h = deg * Mathf::Deg2Rad * 0.5f;
    return {0.0f, 0.0f, std::sin(h), std::cos(h)};
  }

  // `side` mirrors abduct and twist, while flex is the same for both arms. Flex and elbow are
  // negated because a positive pitch tips the top of the body forward and so swings a hanging limb
  // back.
  void Arm(float side, float flex, float abduct, float elbow, float twist = 0.0f) {
    const bool left = side < 0;
    p[left ? B::LeftUpperArm : B::RightUpperArm] = Roll(side * abduct) * Pitch(-flex) * Yaw(side * twist);
    p[left ? B::LeftLowerArm : B::RightLowerArm] = Pitch(-elbow);
  }
  // The foot angle cancels the two above it: -flex + knee + (flex - knee) = 0. Past 50 degrees the
  // clamp wins, so a strongly folded leg lets its foot tilt with the shin.
  void Leg(float side, float flex, float knee, float abduct = 0.0f) {
    const bool left = side < 0;
    p[left ? B::LeftUpperLeg : B::RightUpperLeg] = Roll(side * abduct) * Pitch(-flex);
    p[left ? B::LeftLowerLeg : B::RightLowerLeg] = Pitch(knee);
    // Keeps the sole roughly level with the ground whatever the hip and knee angles.
    p[left ? B::LeftFoot : B::RightFoot] = Pitch(Mathf::Clamp(flex - knee, -50.0f, 50.0f));
  }
  void Torso(float lean, float twist = 0.0f, float side = 0.0f) {
    // Each bone inherits its parent's turn, so a third on each adds up: a lean of 30 is 10 per
    // bone. All three rotations are replaced, including a twist set earlier.
    for (B b : {B::Spine, B::Chest, B::UpperChest}) p[b] = Yaw(twist / 3.0f) * Pitch(lean / 3.0f) * Roll(side / 3.0f);
  }
  void Head(float pitch, float yaw = 0.0f) {
    p[B::Neck] = Yaw(yaw * 0.4f) * Pitch(pitch * 0.4f);
    p[B::Head] = Yaw(yaw * 0.6f) * Pitch(pitch * 0.6f);
  }
  void Fingers(float side, float curl) {
    const int first = static_cast<int>(side < 0 ? B::LeftThumbProximal : B::RightThumbProximal);
    // Relies on the 15 finger bones of a hand having consecutive values starting at the proximal
    // thumb. `curl` applies to every joint, so 15 per joint turns a fingertip by 45 degrees. The
    // sign closes both hands towards the body.
    for (int i = 0; i < 15; ++i) p[static_cast<B>(first + i)] = Roll(-side * curl);
  }
  void Hips(const Quaternion& q) { p[B::Hips] = q; }
  void Drop(float metres) { p.hipsOffset.y = -metres; }
  /// Relaxed standing: arms a little out and bent, fingers half closed.
  void Stand() {
    // Clears the whole pose, so this must come before any other limb call.
    p.SetIdentity();
    Arm(kL, 0, 6, 10);
    Arm(kR, 0, 6, 10);
    Fingers(kL, 15);
    Fingers(kR, 15);
  }
  void Seated() {
    Stand();
    Leg(kL, 90, 90, 4);
    Leg(kR, 90, 90, 4);
    // Matches the thigh length of the reference rig: with the thighs level, the hips sink by 0.45
    // m and the feet stay at about standing height.
    Drop(0.45f);
    Torso(-5);
  }
  void Straddle() {
    Stand();
    Leg(kL, 55, 85, 12);
    Leg(kR, 55, 85, 12);
    Drop(0.2f);
    Torso(30);
    Head(-25);
    Arm(kL, 70, 12, 20);
    Arm(kR, 70, 12, 20);
    Fingers(kL, 60);
    Fingers(kR, 60);
  }
  /// Alternating gait: legs swing `legs` degrees, arms `arms`, with knee lift and hip bob.
  void Gait(float ph, float legs, float knee, float arms, float elbow, float lean, float bob) {
    Stand();
    // `c` runs a quarter cycle ahead of `s` and is positive while the left leg swings forward, so
    // the knee lifts only on the forward swing. For a walk, phase 0 has the left leg passing under
    // the body with its knee at 48 degrees, and phase 0.25 has it 25 degrees ahead with the knee
    // at 8.
    const float s = Wave(ph), c = Wave(ph, 0.25f);
    Leg(kL, legs * s, 8 + knee * Mathf::Max(0.0f, c));
    Leg(kR, -legs * s, 8 + knee * Mathf::Max(0.0f, -c));
    Arm(kL, -arms * s, 8, elbow);
    Arm(kR, arms * s, 8, elbow);
    Torso(lean, 6 * s);
    Head(-lean * 0.5f);
    // The doubled phase dips the hips once per step: no drop at phase 0 and 0.5 as the legs pass,
    // the full `bob` at 0.25 and 0.75 when they are furthest apart.
    p.hipsOffset.y = -bob * (0.5f - 0.5f * Wave(ph * 2.0f, 0.25f));
  }
  void Crouch() {
    Stand();
    Leg(kL, 80, 120, 8);
    Leg(kR, 80, 120, 8);
    Drop(0.38f);
    Torso(35);
    Head(-30);
    Arm(kL, 30, 10, 40);
    Arm(kR, 30, 10, 40);
  }
  void Crawl(float ph, float amount) {
    Stand();
    // `amount` scales the limb swing only: at 0.05 the arms move 1.25 degrees instead of 25, which
    // turns the climb into a near-still hang.
    const float s = Wave(ph) * amount;
    // Upright against the wall the body faces: the wall pose keeps the trunk vertical (the
    // character's forward points into the wall), arms reaching up, knees out.
    Drop(0.9f);
    Torso(10);
    Head(-20);
    Arm(kL, 150 + 25 * s, 35, 60 - 20 * s);
    Arm(kR, 150 - 25 * s, 35, 60 + 20 * s);
    Leg(kL, 30 - 25 * s, 70, 35);
    Leg(kR, 30 + 25 * s, 70, 35);
    Fingers(kL, 40);
    Fingers(kR, 40);
  }
  /// Prone along the flight direction: the body tipped forward to lie flat (head ahead, legs
  /// trailing), arms spread wide as wings a little ahead of the shoulders, the head raised to look
  /// ahead, legs straight and a little apart; the arms rock slightly with the phase.
  void Glide(float ph) {
    Stand();
    const float f = 3 * Wave(ph);
    Hips(Pitch(80));
    Torso(-12);
    // The pitches add up along the spine: 80 - 12 - 55 leaves the head 13 degrees from upright, so
    // it looks almost straight ahead.
    Head(-55);
    Arm(kL, 20, 80 + f, 5);
    Arm(kR, 20, 80 - f, 5);
    Leg(kL, -5, 12, 10);
    Leg(kR, -5, 12, 10);
    Fingers(kL, 0);
    Fingers(kR, 0);
  }
  // Sets only arms and fingers, so the caller must establish the rest of the body first. Negative
  // abduct brings the arms in towards the midline.
  void PistolHold() {
    Arm(kR, 75, -5, 15);
    Arm(kL, 70, -20, 35);
    Fingers(kR, 70);
    Fingers(kL, 50);
  }
  void RifleAim() {
    Arm(kR, 60, 35, 70);
    Arm(kL, 80, -15, 25);
    Torso(5, 20);
    // Turns the head back against the 20 degree torso twist, leaving it 5 degrees off straight
    // ahead.
    Head(5, -15);
    Fingers(kR, 70);
    Fingers(kL, 60);
  }
  void Punch(float side, float ph) {
    Stand();
    const float e = Strike(ph, 0.4f);
    Leg(-side, 15, 20);
    Leg(side, -10, 20);
    // From a cocked arm (flex 10, elbow 115) at e = 0 to a straight one (flex 90, elbow 5) at e =
    // 1. The torso twist below brings the striking shoulder forward.
    Arm(side, 10 + 80 * e, 10 * (1 - e), 110 * (1 - e) + 5);
    Arm(-side, 50, 5, 120);
    Torso(10, -side * 25 * e);
    Fingers(kL, 90);
    Fingers(kR, 90);
  }
};

using PoseFn = std::function<void(Poser&, float)>;
struct Family {
  std::string name;
  PoseFn fn;
};

// Built once on first use. A family's position is the index that Find returns, so inserting or
// reordering entries changes the indices.
const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"rest", [](Poser& q, float) { q.p.SetIdentity(); }},
      {"idle",
       [](Poser& q, float ph) {
         q.Stand();
         q.Torso(2 * Wave(ph));
         // Cancels the torso's sway so that the head stays level.
         q.Head(-2 * Wave(ph));
       }},
      {"walk", [](Poser& q, float ph) { q.Gait(ph, 25, 40, 18, 15, 2, 0.02f); }},
      {"walkBack", [](Poser& q, float ph) { q.Gait(1.0f - ph, 20, 30, 12, 15, -2, 0.02f); }},
      {"run", [](Poser& q, float ph) { q.Gait(ph, 40, 75, 35, 85, 10, 0.04f); }},
      {"sprint", [](Poser& q, float ph) { q.Gait(ph, 55, 95, 55, 90, 18, 0.05f); }},
      {"turnLeft",
       [](Poser& q, float ph) {
         q.Gait(ph, 10, 20, 5, 12, 0, 0.01f);
         // Replaces the gait's swinging torso twist with a steady turn to one side.
         q.Torso(0, -10);
       }},
      {"turnRight",
       [](Poser& q, float ph) {
         q.Gait(ph, 10, 20, 5, 12, 0, 0.01f);
         q.Torso(0, 10);
       }},
      {"crouch", [](Poser& q, float) { q.Crouch(); }},
      {"crouchWalk",
       [](Poser& q, float ph) {
         q.Crouch();
         const float s = Wave(ph);
         q.Leg(kL, 80 + 20 * s, 120 - 15 * s, 8);
         q.Leg(kR, 80 - 20 * s, 120 + 15 * s, 8);
       }},
      {"jump",
       [](Poser& q, float) {
         q.Stand();
         q.Leg(kL, 60, 80);
         q.Leg(kR, 10, 30);
         q.Arm(kL, 40, 20, 30);
         q.Arm(kR, 40, 20, 30);
         q.Torso(5);
       }},
      {"fall",
       [](Poser& q, float ph) {
         q.Stand();
         q.Arm(kL, 20, 50 + 10 * Wave(ph), 30);
         q.Arm(kR, 20, 50 - 10 * Wave(ph), 30);
         q.Leg(kL, 25, 35, 6);
         q.Leg(kR, 15, 25, 6);
       }},
      {"land",
       [](Poser& q, float ph) {
         q.Stand();
         // The knees fold to 100 degrees and the hips sink 0.3 m at mid-phase, then straighten
         // again by the end.
         const float d = Bump(ph);
         q.Leg(kL, 60 * d, 100 * d, 6);
         q.Leg(kR, 60 * d, 100 * d, 6);
         q.Drop(0.3f * d);
         q.Torso(25 * d);
         q.Arm(kL, 20 * d, 15, 20);
         q.Arm(kR, 20 * d, 15, 20);
       }},
      {"flipFront",
       [](Poser& q, float ph) {
         q.Stand();
         // At phase 1 the quaternion is (0, 0, 0, -1), the same rotation as at phase 0 with the
         // opposite sign; HumanPose blending copes with either sign.
         q.Hips(Poser::Pitch(360 * ph));
         q.Leg(kL, 100, 120);
         q.Leg(kR, 100, 120);
         q.Arm(kL, 60, 10, 60);
         q.Arm(kR, 60, 10, 60);
       }},
      {"flipBack",
       [](Poser& q, float ph) {
         q.Stand();
         q.Hips(Poser::Pitch(-360 * ph));
         q.Leg(kL, 100, 120);
         q.Leg(kR, 100, 120);
         q.Arm(kL, 60, 10, 60);
         q.Arm(kR, 60, 10, 60);
       }},
      {"flipSide",
       [](Poser& q, float ph) {
         q.Stand();
         q.Hips(Poser::Roll(360 * ph));
         q.Arm(kL, 0, 80, 0);
         q.Arm(kR, 0, 80, 0);
         q.Leg(kL, 0, 10, 30);
         q.Leg(kR, 0, 10, 30);
       }},
      {"flipSpin",
       [](Poser& q, float ph) {
         q.Stand();
         q.Hips(Poser::Yaw(360 * ph));
         q.Arm(kL, 0, 80, 10);
         q.Arm(kR, 0, 80, 10);
       }},
      {"crawl", [](Poser& q, float ph) { q.Crawl(ph, 1.0f); }},
      {"hang", [](Poser& q, float ph) { q.Crawl(ph, 0.05f); }},
      {"swing",
       [](Poser& q, float ph) {
         q.Stand();
         q.Arm(kR, 170, 5, 20);
         q.Arm(kL, 10, 40, 30);
         q.Leg(kL, 10 + 10 * Wave(ph), 20);
         q.Leg(kR, 10 + 10 * Wave(ph), 25);
         q.Fingers(kR, 90);
       }},
      {"glideTakeOff",
       [](Poser& q, float ph) {
         // From upright into the prone glide: the body tips forward as the arms spread.
         HumanPose prone;
         // A second Poser builds the target in a local pose, leaving `q` free to hold the start of
         // the blend.
         Poser g{prone};
         g.Glide(0);
         q.Stand();
         q.p.BlendTowards(prone, Ease(ph));
       }},
      {"glide", [](Poser& q, float ph) { q.Glide(ph); }},
      {"punchRight", [](Poser& q, float ph) { q.Punch(kR, ph); }},
      {"punchLeft", [](Poser& q, float ph) { q.Punch(kL, ph); }},
      {"kick",
       [](Poser& q, float ph) {
         q.Stand();
         const float e = Strike(ph, 0.45f);
         // Starts with the shin folded back 90 degrees and the thigh hanging; at the peak the
         // thigh is level and the knee straight.
         q.Leg(kR, 90 * e, 90 * (1 - e));
         q.Leg(kL, 0, 10);
         q.Arm(kL, 50, 15, 120);
         q.Arm(kR, 40, 15, 120);
         q.Torso(-10 * e);
       }},
      {"hit",
       [](Poser& q, float ph) {
         q.Stand();
         const float e = Bump(ph);
         q.Torso(-25 * e);
         q.Head(-15 * e);
         q.Arm(kL, 20 * e, 25 * e, 20);
         q.Arm(kR, 20 * e, 25 * e, 20);
         q.Leg(kL, 10 * e, 20 * e);
         q.Leg(kR, 10 * e, 20 * e);
         q.Drop(0.05f * e);
       }},
      {"death",
       [](Poser& q, float ph) {
         q.Stand();
         // Ease does not return to zero, so the body stays down at phase 1.
         const float e = Ease(ph);
         q.Leg(kL, 60 * e, 80 * e);
         q.Leg(kR, 50 * e, 90 * e);
         q.Drop(0.6f * e);
         q.Torso(-40 * e);
         q.Arm(kL, 10, 40 * e, 20);
         q.Arm(kR, 10, 40 * e, 20);
       }},
      {"carOpenDoor",
       [](Poser& q, float ph) {
         q.Stand();
         const float e = Bump(ph);
         q.Arm(kL, 50 * e, 25 * e, 30);
         q.Fingers(kL, 60 * e);
       }},
      {"carGetIn",
       [](Poser& q, float ph) {
         HumanPose seated;
         Poser s{seated};
         s.Seated();
         q.Stand();
         // Twisted before blending, so the blend also fades the twist: at phase 0.5 it is 60
         // degrees, of which about half remains.
         q.Torso(0, 60 * Bump(ph));
         q.p.BlendTowards(seated, Ease(ph));
       }},
      {"carRollDoor",
       [](Poser& q, float ph) {
         q.Seated();
         const float e = Bump(ph);
         q.Arm(kL, 55 + 30 * e, 40 * e, 35);
         q.Arm(kR, 55, 10, 35);
       }},
      {"carSit",
       [](Poser& q, float ph) {
         q.Seated();
         // Arm mirrors the twist by side, so opposite signs here turn both arms the same way, as
         // on a steering wheel.
         q.Arm(kL, 55, 10, 35, 5 * Wave(ph));
         q.Arm(kR, 55, 10, 35, -5 * Wave(ph));
         q.Fingers(kL, 70);
         q.Fingers(kR, 70);
       }},
      {"carGetOut",
       [](Poser& q, float ph) {
         HumanPose stand;
         Poser s{stand};
         s.Stand();
         q.Seated();
         q.Torso(0, 60 * Bump(ph));
         q.p.BlendTowards(stand, Ease(ph));
       }},
      {"carCloseDoor",
       [](Poser& q, float ph) {
         q.Stand();
         const float e = Bump(ph);
         q.Arm(kL, 60 * e, 30 * e, 20);
       }},
      {"bikeGetOn",
       [](Poser& q, float ph) {
         HumanPose ride;
         Poser s{ride};
         s.Straddle();
         q.Stand();
         q.p.BlendTowards(ride, Ease(ph));
         // Set after the blend, which would otherwise overwrite it. The leg swings out to 72
         // degrees at mid-phase and ends on Straddle's 55, 85, 12, so bikeSit follows without a
         // jump.
         q.Leg(kR, 55 * Ease(ph), 85 * Ease(ph), 12 + 60 * Bump(ph));
       }},
      {"bikeSit", [](Poser& q, float) { q.Straddle(); }},
      {"bikeGetOff",
       [](Poser& q, float ph) {
         HumanPose stand;
         Poser s{stand};
         s.Stand();
         q.Straddle();
         q.p.BlendTowards(stand, Ease(ph));
         // Begins on Straddle's right-leg angles, then swings the leg out over the bike in the
         // same way as getting on.
         q.Leg(kR, 55 * (1 - Ease(ph)), 85 * (1 - Ease(ph)), 12 + 60 * Bump(ph));
       }},
      {"drive", [](Poser& q, float) { q.Seated(); }},
      {"pistolHold",
       [](Poser& q, float) {
         q.Stand();
         q.PistolHold();
       }},
      {"rifleHold",
       [](Poser& q, float) {
         q.Stand();
         q.Arm(kR, 35, 15, 95);
         q.Arm(kL, 65, -15, 40);
         q.Torso(0, 10);
         q.Fingers(kR, 70);
         q.Fingers(kL, 60);
       }},
      {"rifleAim",
       [](Poser& q, float) {
         q.Stand();
         q.RifleAim();
       }},
      {"aim",
       [](Poser& q, float) {
         q.Stand();
         q.PistolHold();
         q.Head(5);
       }},
      {"reload",
       [](Poser& q, float ph) {
         q.Stand();
         q.RifleAim();
         const float e = Bump(ph);
         // With e = 0 these angles equal those of RifleAim, so the reload starts and ends in the
         // aiming pose. At the middle the left arm is lowered to 40 degrees with its elbow at 95.
         q.Arm(kL, 80 - 40 * e, -15, 25 + 70 * e);
         q.Arm(kR, 60 - 20 * e, 35, 70);
         q.Head(5 + 20 * e, -15);
       }},
  };
  return families;
}
}  // namespace

// Exact, case-sensitive match. The -1 for an unknown name may be passed on: Name answers it with
// an empty string and Evaluate with the rest pose.
int PoseLibrary::Find(std::string_view family) {
  const auto& f = Families();
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i].name == family) return static_cast<int>(i);
  return -1;
}

const std::string& PoseLibrary::Name(int family) {
  // Static, so the returned reference stays valid after the call.
  static const std::string none;
  const auto& f = Families();
  return family >= 0 && family < static_cast<int>(f.size()) ? f[static_cast<size_t>(family)].name : none;
}

std::vector<std::string> PoseLibrary::Names() {
  std::vector<std::string> out;
  for (const Family& f : Families()) out.push_back(f.name);
  return out;
}

// `out` is overwritten completely, whatever it held. The phase is passed on unchanged and is meant
// to run from 0 to 1: Wave repeats and Bump clamps outside that range, but the flips simply keep
// turning.
void PoseLibrary::Evaluate(int family, float phase, HumanPose& out) {
  const auto& f = Families();
  Poser poser{out};
  if (family < 0 || family >= static_cast<int>(f.size())) {
    out.SetIdentity();
    return;
  }
  f[static_cast<size_t>(family)].fn(poser, phase);
}

}  // namespace engine
