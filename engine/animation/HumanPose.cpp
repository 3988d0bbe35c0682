#include "engine/animation/HumanPose.h"

#include <cmath>

#include "engine/animation/BodyMask.h"

namespace engine {
namespace {
Quaternion Normalized(const Quaternion& q) {
  const float n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(n2 > 1e-20f)) return Quaternion::identity;
  const float inv = 1.0f / std::sqrt(n2);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Normalised lerp on the shorter arc, in single precision: pose blending runs per bone and layer
// every frame, and over the small angles between poses it matches a slerp closely.
Quaternion Nlerp(const Quaternion& a, Quaternion b, float t) {
  if (Quaternion::Dot(a, b) < 0.0f) b = Quaternion{-b.x, -b.y, -b.z, -b.w};
  const Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  return Normalized(q);
}
}  // namespace

void HumanPose::SetIdentity() {
  rotation.fill(Quaternion::identity);
  hipsOffset = Vector3::zero;
}

void HumanPose::BlendTowards(const HumanPose& other, float t) {
  if (t <= 0.0f) return;
  if (t >= 1.0f) {
    *this = other;
    return;
  }
  for (size_t i = 0; i < rotation.size(); ++i) rotation[i] = Nlerp(rotation[i], other.rotation[i], t);
  hipsOffset = Vector3::Lerp(hipsOffset, other.hipsOffset, t);
}

void HumanPose::BlendTowards(const HumanPose& other, float t, const BodyMask& mask) {
  if (mask.all()) {
    BlendTowards(other, t);
    return;
  }
  if (t <= 0.0f) return;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    if (!mask.Contains(static_cast<HumanBodyBones>(i))) continue;
    const size_t k = static_cast<size_t>(i);
    rotation[k] = t >= 1.0f ? other.rotation[k] : Nlerp(rotation[k], other.rotation[k], t);
  }
  if (mask.Contains(HumanBodyBones::Hips)) hipsOffset = Vector3::Lerp(hipsOffset, other.hipsOffset, t);
}

void HumanPoseMixer::Reset() {
  sum_.fill(Quaternion{0, 0, 0, 0});
  offset_ = Vector3::zero;
  total_ = 0.0f;
}

void HumanPoseMixer::Add(const HumanPose& pose, float weight) {
  if (!(weight > 0.0f)) return;
  if (total_ == 0.0f) sum_.fill(Quaternion{0, 0, 0, 0});
  for (size_t i = 0; i < sum_.size(); ++i) {
    Quaternion q = pose.rotation[i];
    // Keep every contribution on the hemisphere of the identity so that q and -q add up.
    if (q.w < 0.0f) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
    sum_[i] = Quaternion{sum_[i].x + q.x * weight, sum_[i].y + q.y * weight, sum_[i].z + q.z * weight,
                         sum_[i].w + q.w * weight};
  }
  offset_ += pose.hipsOffset * weight;
  total_ += weight;
}

bool HumanPoseMixer::Finish(HumanPose& out) const {
  if (!(total_ > 0.0f)) return false;
  for (size_t i = 0; i < sum_.size(); ++i) out.rotation[i] = Normalized(sum_[i]);
  out.hipsOffset = offset_ / total_;
  return true;
}

}  // namespace engine
