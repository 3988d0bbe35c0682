#pragma once
// Position, rotation and scale of an entity in a parent/child hierarchy. World values are cached
// and recomputed lazily after a write to the transform or one of its ancestors. A write touches
// only the written transform (a pose version from a global counter); a read walks up the parent
// chain and trusts its cache while the newest version on the chain is the one it was made from,
// so moving a root that carries a rig of 60 bones costs nothing until a bone is read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class Entity;

class Transform {
 public:
  explicit Transform(Entity& owner) : entity_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Entity& entity() const { return *entity_; }
  /// A transform lives exactly as long as its entity.
  const std::shared_ptr<Lifetime>& lifetime() const;

  // World space.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  /// World Euler angles in degrees, each read back in 0..360.
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  /// World scale as far as it can be expressed by a vector (rotated, non-uniform parents skew).
  Vector3 lossyScale() const;

  // Local space (relative to the parent; equal to world for roots).
  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);

  // Axes of the world rotation.
  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }
  /// Turns the transform so that its forward axis is `dir` (zero keeps the rotation).
  void SetForward(const Vector3& dir);

  // Conversions between this transform's local space and world space.
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().Inverse() * world; }
  Vector3 TransformVector(const Vector3& local) const;
  Vector3 InverseTransformVector(const Vector3& world) const;

  // Operations.
  enum class Space { Self, World };
  void Translate(const Vector3& delta, Space space = Space::Self);
  /// Rotates by Euler angles in degrees about own axes (Self) or world axes (World).
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
  /// Points forward at `target` (pitch included), with `worldUp` as the up hint.
  void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up);
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
  /// Parenting under a descendant of itself or across scenes is refused (logged).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  /// Detaches to the scene root keeping the world pose.
  void DetachFromParent() { SetParent(nullptr, true); }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  Transform* root();
  bool IsChildOf(const Transform& other) const;
  /// Index among the parent's children (or among the scene roots' order for a root).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Finds a descendant by a "/"-separated path of child names.
  Transform* Find(std::string_view path) const;

  /// Writes of a batch of transforms that share one change stamp (from NewChangeStamp), such as
  /// an animation pose over a rig. A batch interrupted by other stamped writes goes on with
  /// fresh stamps, so a consumer never misses a change.
  static uint64_t NewChangeStamp();
  void SetLocalRotation(const Quaternion& q, uint64_t sharedStamp);
  void SetLocalPosition(const Vector3& p, uint64_t sharedStamp);

  /// World positions of `n` transforms listed parents before children (a rig's bones): a
  /// transform whose parent came earlier in the list is brought up to date from it at once,
  /// not by a walk to the root. Null entries are skipped (their output is left as it is).
  static void WorldPositions(const Transform* const* list, size_t n, Vector3* out);

  /// Stamp of the last change to this transform's world pose (a write to it or an ancestor).
  /// Consumers such as physics keep the last stamp they saw; stamps only grow.
  uint64_t changeStamp() const {
    uint64_t s = ownStamp_;
    for (const Transform* t = parent_; t; t = t->parent_) s = s > t->ownStamp_ ? s : t->ownStamp_;
    return s;
  }
  /// Newest change stamp written to this transform or any transform below it (re-parenting counts
  /// for the old and the new chain). While a root's value holds, nothing in its hierarchy moved
  /// for consumers of change stamps: whole untouched trees (a static city) need no look.
  uint64_t subtreeStamp() const { return subtreeStamp_; }
  /// Sets the world pose without bumping the change stamp (physics writing a body's pose back).
  void SetWorldPoseFromSimulation(const Vector3& p, const Quaternion& q);

 private:
  friend class Entity;
  friend class Scene;
  friend class World;
  void SetWorldPose(const Vector3& p, const Quaternion& q, bool bumpStamp);
  /// The local pose changed (and, with `bumpStamp`, the world pose as consumers see it).
  void MarkDirty(bool bumpStamp);
  void MarkDirtyShared(uint64_t stamp);
  /// Raises the subtree stamps of this transform and its ancestors to `stamp`.
  void PropagateStamp(uint64_t stamp);
  /// Brings the cached world values up to date; returns the newest pose version on the chain.
  uint64_t UpdateWorld() const;

  Entity* entity_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_ = Vector3::zero;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;

  uint64_t version_ = 0;   // pose version of the last write to the local values
  uint64_t ownStamp_ = 0;  // change stamp of the last stamped write to this transform itself
  uint64_t subtreeStamp_ = 0;  // newest stamp written here or below (never below a child's)
  mutable uint64_t worldKey_ = ~uint64_t{0};  // chain version the world values were made from
  mutable uint64_t batchMark_ = 0;  // the WorldPositions call that last brought it up to date
  mutable Vector3 worldPosition_ = Vector3::zero;
  mutable Quaternion worldRotation_ = Quaternion::identity;
  mutable Vector3 worldScale_ = Vector3::one;
};

}  // namespace engine
