/*
 * Ties a character's bone transforms to a fixed layout table, writes poses into them and measures
 * how fast they move. Bind finds or creates one transform per table row and stores its local
 * transform as the rest pose; ApplyPose then composes each pose on top of that rest, and
 * TrackVelocities compares world positions between calls. The table lists parents before children,
 * and Bind, SetVelocityBones and TrackVelocities all depend on that order. Two index spaces are in
 * use: bone values index the member arrays, while layout slots index the table, with SpecIndex
 * mapping the first to the second.
 */
#include "engine/animation/HumanoidRig.h"

#include <string>
#include <vector>

#include "engine/animation/HumanBone.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
using B = HumanBodyBones;
constexpr Vector3 kUp{0, 1, 0};
constexpr Vector3 kDown{0, -1, 0};
constexpr Vector3 kFwd{0, 0, 1};
constexpr Vector3 kLeft{-1, 0, 0};
constexpr Vector3 kRight{1, 0, 0};

// Side factor: -1 for the left side (towards -X), +1 for the right.
constexpr float L = -1.0f;
constexpr float R = 1.0f;

// One hand's fingers: across the palm from index (front) to little (back), hanging down.
#define SKY_FINGER(SIDE, S, NAME, Z)                                                                   \
  HumanoidRig::BoneLayout{B::SIDE##NAME##Proximal, B::SIDE##Hand, {0, -0.09f, Z}, kDown, 0.04f, 0.01f},  \
      HumanoidRig::BoneLayout{B::SIDE##NAME##Intermediate, B::SIDE##NAME##Proximal, {0, -0.04f, 0}, kDown, 0.025f, 0.009f}, \
      HumanoidRig::BoneLayout{B::SIDE##NAME##Distal, B::SIDE##NAME##Intermediate, {0, -0.025f, 0}, kDown, 0.02f, 0.008f}
// S mirrors only the x offsets, so both arms share their lengths and heights. With the shoulder at
// 1.48 m, the wrist rests at 1.48 - 0.29 - 0.26 = 0.93 m. The thumb uses -S, which puts it on the
// body side of the hand.
#define SKY_ARM(SIDE, S)                                                                                      \
  HumanoidRig::BoneLayout{B::SIDE##Shoulder, B::UpperChest, {S * 0.03f, 0.12f, 0}, S < 0 ? kLeft : kRight, 0.14f, 0.05f}, \
      HumanoidRig::BoneLayout{B::SIDE##UpperArm, B::SIDE##Shoulder, {S * 0.14f, 0, 0}, kDown, 0.29f, 0.05f},       \
      HumanoidRig::BoneLayout{B::SIDE##LowerArm, B::SIDE##UpperArm, {0, -0.29f, 0}, kDown, 0.26f, 0.04f},          \
      HumanoidRig::BoneLayout{B::SIDE##Hand, B::SIDE##LowerArm, {0, -0.26f, 0}, kDown, 0.09f, 0.035f},             \
      HumanoidRig::BoneLayout{B::SIDE##ThumbProximal, B::SIDE##Hand, {-S * 0.015f, -0.03f, 0.04f}, kDown, 0.035f, 0.011f}, \
      HumanoidRig::BoneLayout{B::SIDE##ThumbIntermediate, B::SIDE##ThumbProximal, {0, -0.035f, 0}, kDown, 0.03f, 0.01f}, \
      HumanoidRig::BoneLayout{B::SIDE##ThumbDistal, B::SIDE##ThumbIntermediate, {0, -0.03f, 0}, kDown, 0.025f, 0.009f}, \
      SKY_FINGER(SIDE, S, Index, 0.03f), SKY_FINGER(SIDE, S, Middle, 0.01f), SKY_FINGER(SIDE, S, Ring, -0.01f),   \
      SKY_FINGER(SIDE, S, Little, -0.03f)
// Heights add up to the ground: the leg starts at 1.0 - 0.05 = 0.95 m, the knee is at 0.5 m, the
// ankle at 0.08 m and the toes at 0.03 m, which equals the toe radius.
#define SKY_LEG(SIDE, S)                                                                                \
  HumanoidRig::BoneLayout{B::SIDE##UpperLeg, B::Hips, {S * 0.09f, -0.05f, 0}, kDown, 0.45f, 0.075f},      \
      HumanoidRig::BoneLayout{B::SIDE##LowerLeg, B::SIDE##UpperLeg, {0, -0.45f, 0}, kDown, 0.42f, 0.055f}, \
      HumanoidRig::BoneLayout{B::SIDE##Foot, B::SIDE##LowerLeg, {0, -0.42f, 0}, kFwd, 0.14f, 0.04f},        \
      HumanoidRig::BoneLayout{B::SIDE##Toes, B::SIDE##Foot, {0, -0.05f, 0.12f}, kFwd, 0.05f, 0.03f}

// Proportions of a 1.8 m adult: hips at 1.0 m, shoulders at 1.48 m, head top at 1.8 m.
const std::array<HumanoidRig::BoneLayout, kHumanBoneCount> kLayouts = {
    HumanoidRig::BoneLayout{B::Hips, B::LastBone, {0, 1.0f, 0}, kUp, 0.1f, 0.14f},
    HumanoidRig::BoneLayout{B::Spine, B::Hips, {0, 0.1f, 0}, kUp, 0.13f, 0.13f},
    HumanoidRig::BoneLayout{B::Chest, B::Spine, {0, 0.13f, 0}, kUp, 0.13f, 0.14f},
    HumanoidRig::BoneLayout{B::UpperChest, B::Chest, {0, 0.13f, 0}, kUp, 0.17f, 0.15f},
    HumanoidRig::BoneLayout{B::Neck, B::UpperChest, {0, 0.17f, 0}, kUp, 0.1f, 0.05f},
    HumanoidRig::BoneLayout{B::Head, B::Neck, {0, 0.1f, 0}, kUp, 0.17f, 0.1f},
    HumanoidRig::BoneLayout{B::LeftEye, B::Head, {-0.032f, 0.07f, 0.08f}, kFwd, 0.02f, 0.012f},
    HumanoidRig::BoneLayout{B::RightEye, B::Head, {0.032f, 0.07f, 0.08f}, kFwd, 0.02f, 0.012f},
    HumanoidRig::BoneLayout{B::Jaw, B::Head, {0, 0.0f, 0.03f}, kFwd, 0.08f, 0.03f},
    SKY_ARM(Left, L),
    SKY_ARM(Right, R),
    SKY_LEG(Left, L),
    SKY_LEG(Right, R),
};
#undef SKY_FINGER
#undef SKY_ARM
#undef SKY_LEG

// Inverse of the table, from bone value to layout slot, built once on first use. Layout indexes
// with the result directly, so each bone passed to it needs a row in the table.
const std::array<int, kHumanBoneCount>& SpecIndex() {
  static const std::array<int, kHumanBoneCount> index = [] {
    std::array<int, kHumanBoneCount> a{};
    a.fill(-1);
    for (size_t i = 0; i < kLayouts.size(); ++i) a[static_cast<size_t>(kLayouts[i].bone)] = static_cast<int>(i);
    return a;
  }();
  return index;
}

// Breadth-first search below `root`, which is not tested itself, so of several equal names the one
// nearest the root wins. An entity pending destruction is passed over, but its children are still
// searched.
Transform* FindDescendant(Transform& root, const std::string& name) {
  std::vector<Transform*> queue(root.children().begin(), root.children().end());
  // Indexing instead of iterators, because push_back may reallocate the vector during the walk.
  for (size_t i = 0; i < queue.size(); ++i) {
    Transform* t = queue[i];
    if (t->entity().name == name && !t->entity().destroyPending()) return t;
    for (Transform* c : t->children()) queue.push_back(c);
  }
  return nullptr;
}
}  // namespace

const std::array<HumanoidRig::BoneLayout, kHumanBoneCount>& HumanoidRig::Layouts() { return kLayouts; }

const HumanoidRig::BoneLayout& HumanoidRig::Layout(HumanBodyBones bone) {
  return kLayouts[static_cast<size_t>(SpecIndex()[static_cast<size_t>(bone)])];
}

// Rest values are read from the transforms as they stand, so a reused skeleton must be in its rest
// pose when this runs. Reused bones keep their own size; `height` scales only created ones.
int HumanoidRig::Bind(Entity& root, float height, bool createMissing) {
  Unbind();
  // A height of 0.9 m gives scale 0.5, so a created upper arm is 0.145 m long. A height of zero or
  // less falls back to the reference size.
  const float scale = height > 0.0f ? height / kReferenceHeight : 1.0f;
  int created = 0;
  Transform* hips = FindDescendant(root.transform(), "Hips");
  for (const BoneLayout& layout : kLayouts) {
    const size_t k = static_cast<size_t>(layout.bone);
    // The parent was stored in bones_ by an earlier pass of this loop. If it is null, the bone
    // cannot be created.
    Transform* parent = layout.parent == HumanBodyBones::LastBone ? &root.transform() : bone(layout.parent);
    Transform* t = nullptr;
    if (layout.bone == HumanBodyBones::Hips) t = hips;
    else if (hips) t = FindDescendant(*hips, HumanBoneName(layout.bone));
    if (!t && createMissing && parent && root.scene()) {
      Entity* e = root.scene()->CreateEntity(HumanBoneName(layout.bone));
      e->SetLayer(root.layer());
      e->transform().SetParent(parent, false);
      e->transform().SetLocalPosition(layout.position * scale);
      auto* info = e->AddComponent<HumanBone>();
      info->bone = layout.bone;
      info->axis = layout.axis;
      info->length = layout.length * scale;
      info->radius = layout.radius * scale;
      t = &e->transform();
      // Later rows search below the hips just created, instead of skipping the search.
      if (layout.bone == HumanBodyBones::Hips) hips = t;
      ++created;
    }
    if (!t) continue;
    bones_[k] = t;
    restRotation_[k] = t->localRotation();
    restPosition_[k] = t->localPosition();
  }
  // Counted after the loop, since IsBone needs the finished bones_. HoldsAttachment compares
  // against these counts.
  for (size_t h = 0; h < 2; ++h) {
    handBones_[h] = 0;
    if (const Transform* hand = bone(h == 0 ? B::LeftHand : B::RightHand))
      for (const Transform* c : hand->children()) handBones_[h] += IsBone(c);
  }
  bound_ = true;
  haveLast_ = false;
  return created;
}

// The selection made by SetVelocityBones is kept, so it also applies to the next Bind. lastWorld_
// may stay stale because haveLast_ stops it from being read.
void HumanoidRig::Unbind() {
  for (auto& b : bones_) b.Reset();
  velocity_.fill(Vector3::zero);
  haveLast_ = false;
  bound_ = false;
}

Transform* HumanoidRig::bone(HumanBodyBones b) const {
  const int i = static_cast<int>(b);
  if (i < 0 || i >= kHumanBoneCount) return nullptr;
  return bones_[static_cast<size_t>(i)].get();
}

bool HumanoidRig::IsBone(const Transform* t) const {
  for (const Ref<Transform>& b : bones_)
    if (b.get() == t) return true;
  return false;
}

bool HumanoidRig::HoldsAttachment() const {
  for (size_t h = 0; h < 2; ++h) {
    // A hand with five finger roots was counted as 5; parenting a gun to it makes 6, and only then
    // are the children examined one by one.
    const Transform* hand = bones_[static_cast<size_t>(h == 0 ? B::LeftHand : B::RightHand)].get();
    // The usual case, nothing held, costs one look at each hand.
    if (!hand || hand->children().size() == handBones_[h]) continue;
    for (const Transform* c : hand->children())
      if (!IsBone(c) && c->entity().activeInHierarchy() && !c->entity().destroyPending()) return true;
  }
  return false;
}

void HumanoidRig::ApplyPose(const HumanPose& pose) {
  // One change stamp for the whole pose (a write touches only its bone; the world poses are
  // recomputed when read).
  uint64_t stamp = 0;
  // The stamp is drawn on the first real change, with 0 meaning none yet, so a pose that changes
  // nothing takes no stamp.
  auto shared = [&stamp] { return stamp ? stamp : (stamp = Transform::NewChangeStamp()); };
  // The bones are entities of their own, scattered in memory: look them all up first (the
  // lookups do not wait on each other) and fetch each whole transform ahead of the writes, so
  // that the world-pose walk of TrackVelocities that follows finds them in the cache too.
  std::array<Transform*, kHumanBoneCount> live{};
  for (size_t i = 0; i < bones_.size(); ++i) {
    live[i] = bones_[i].get();
    if (!live[i]) continue;
    const char* at = reinterpret_cast<const char*>(live[i]);
    for (size_t offset = 0; offset < sizeof(Transform); offset += 64) __builtin_prefetch(at + offset, 1);
  }
  for (size_t i = 0; i < bones_.size(); ++i) {
    Transform* t = live[i];
    if (!t) continue;
    // Unchanged bones (fingers, mostly) are not written.
    const Quaternion q = restRotation_[i] * pose.rotation[i];
    if (!(t->localRotation() == q)) t->SetLocalRotation(q, shared());
  }
  if (Transform* hips = live[static_cast<size_t>(HumanBodyBones::Hips)]) {
    // Only the hips are moved; the other bones keep their local positions and just rotate.
    const Vector3 p = restPosition_[static_cast<size_t>(HumanBodyBones::Hips)] + pose.hipsOffset;
    if (hips->localPosition() != p) hips->SetLocalPosition(p, shared());
  }
}

std::array<uint8_t, kHumanBoneCount> HumanoidRig::AllBones() {
  std::array<uint8_t, kHumanBoneCount> a{};
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i);
  return a;
}

// Slot numbers rather than bone values. The contents match AllBones only because all slots are
// listed in order.
std::array<uint8_t, kHumanBoneCount> HumanoidRig::AllLayoutSlots() { return AllBones(); }

// Example: a mask with just RightHand measures the hand, its arm and shoulder, the three chest and
// spine bones and the hips. The right fingers then report the hand's velocity, and Head reports
// that of UpperChest.
void HumanoidRig::SetVelocityBones(uint64_t boneMask) {
  static_assert(kHumanBoneCount <= 64, "one bit per bone");
  // Newly selected bones may have an old lastWorld_, so the next TrackVelocities reports zero
  // instead of a false jump.
  haveLast_ = false;
  // The named bones and their ancestors, so that the walk below takes one step per bone.
  std::array<bool, kHumanBoneCount> keep{};
  for (size_t i = 0; i < keep.size(); ++i) {
    if (boneMask != 0 && !(boneMask & (uint64_t{1} << i))) continue;
    for (B b = static_cast<B>(i); b != B::LastBone; b = Layout(b).parent) keep[static_cast<size_t>(b)] = true;
  }
  measuredCount_ = 0;
  for (size_t k = 0; k < kLayouts.size(); ++k) {
    const size_t i = static_cast<size_t>(kLayouts[k].bone);
    if (keep[i]) measured_[measuredCount_++] = static_cast<uint8_t>(k);
    // Parents come first in the layout: the parent's source is already set.
    const B parent = kLayouts[k].parent;
    velocitySource_[i] = keep[i] || parent == B::LastBone ? static_cast<uint8_t>(i) : velocitySource_[static_cast<size_t>(parent)];
  }
}

void HumanoidRig::TrackVelocities(float dt) {
  // In layout order (parents first): one step per bone instead of a walk to the root each.
  std::array<const Transform*, kHumanBoneCount> list{};
  std::array<Vector3, kHumanBoneCount> world{};
  const size_t n = measuredCount_;
  for (size_t j = 0; j < n; ++j) list[j] = bones_[static_cast<size_t>(kLayouts[measured_[j]].bone)].get();
  Transform::WorldPositions(list.data(), n, world.data());
  for (size_t j = 0; j < n; ++j) {
    const size_t k = measured_[j];
    // A missing or destroyed bone keeps its previous velocity_ value.
    if (!list[j]) continue;
    const size_t i = static_cast<size_t>(kLayouts[k].bone);
    const Vector3& p = world[j];
    // Moving 0.05 m in 0.02 s gives 2.5 m/s. The first call after a reset, or a dt of zero or
    // less, gives zero, yet the position is still recorded.
    velocity_[i] = haveLast_ && dt > 0.0f ? (p - lastWorld_[i]) / dt : Vector3::zero;
    lastWorld_[i] = p;
  }
  haveLast_ = true;
}

}  // namespace engine
