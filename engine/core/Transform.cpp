/*
 * Keeps a local pose per transform and derives world values from it on demand. Setters store local
 * values, converting world input through the parent first, and then mark the transform dirty,
 * which raises its pose version and, for stamped writes, the change stamps up the chain. World
 * getters and conversions call UpdateWorld before touching the cached world fields, so those
 * fields must not be read without it. The three counters below are shared by all transforms and
 * only count up. SetParent relinks the hierarchy and keeps scene roots, stamps and activity in
 * step.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
uint64_t g_changeStamp = 0;  // stamps consumers compare (stamped writes only)
uint64_t g_poseVersion = 0;  // versions of local poses (every write), keys of the world caches
uint64_t g_batchMark = 0;    // WorldPositions calls
}  // namespace

const std::shared_ptr<Lifetime>& Transform::lifetime() const { return entity_->lifetime(); }

// Versions come from one counter, so the newest version on a chain to the root changes with any
// write to the chain (re-parenting counts as a write to the moved transform) and never returns
// to an old value. A descendant's change stamp is the newest own stamp on its chain.
void Transform::MarkDirty(bool bumpStamp) {
  version_ = ++g_poseVersion;
  if (bumpStamp) {
    ownStamp_ = ++g_changeStamp;
    PropagateStamp(ownStamp_);
  }
}

// Stamps only grow, so an ancestor already at `stamp` or beyond has all of its own ancestors
// there too: the walk stops at the first one (the second bone of a pose batch stops at once).
void Transform::PropagateStamp(uint64_t stamp) {
  for (Transform* t = this; t && t->subtreeStamp_ < stamp; t = t->parent_) t->subtreeStamp_ = stamp;
}

uint64_t Transform::NewChangeStamp() { return ++g_changeStamp; }

// The shared stamp is usable only while it is still the newest. With stamp 10 and the counter at
// 10, each bone gets 10 and the upward walk ends early. If another write has raised the counter to
// 11, the next bone gets 12 and the one after it 13, since 10 no longer matches.
void Transform::MarkDirtyShared(uint64_t stamp) {
  version_ = ++g_poseVersion;
  // A stamp issued before another stamped write would read as older than that write.
  ownStamp_ = stamp == g_changeStamp ? stamp : ++g_changeStamp;
  PropagateStamp(ownStamp_);
}

void Transform::SetLocalRotation(const Quaternion& q, uint64_t sharedStamp) {
  localRotation_ = q.normalized();
  MarkDirtyShared(sharedStamp);
}

void Transform::SetLocalPosition(const Vector3& p, uint64_t sharedStamp) {
  localPosition_ = p;
  MarkDirtyShared(sharedStamp);
}

// Recurses to the root first, then compares the newest version on the chain with the one the cache
// was made from. With an own version of 4 and a parent key of 7 the key is 7, so a cache made at 4
// is rebuilt. The initial key of all ones matches no real version, so the first read computes even
// a transform that was never written.
uint64_t Transform::UpdateWorld() const {
  if (!parent_) {
    if (worldKey_ != version_) {
      worldPosition_ = localPosition_;
      worldRotation_ = localRotation_;
      worldScale_ = localScale_;
      worldKey_ = version_;
    }
    return version_;
  }
  const uint64_t parentKey = parent_->UpdateWorld();
  const uint64_t key = parentKey > version_ ? parentKey : version_;
  if (worldKey_ != key) {
    // Normalising at each level keeps rounding errors from growing along deep chains.
    worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
    worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
    // The parent's cached fields can be read directly because the recursive call above has just
    // refreshed them.
    worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Vector3::Scale(parent_->worldScale_, localPosition_);
    worldKey_ = key;
  }
  return key;
}

void Transform::WorldPositions(const Transform* const* list, size_t n, Vector3* out) {
  // A fresh mark per call makes marks left by earlier calls invalid without clearing them.
  const uint64_t mark = ++g_batchMark;
  // The transforms live in their entities, scattered in memory: fetch them all before the walk.
  for (size_t i = 0; i < n; ++i) {
    if (!list[i]) continue;
    const char* at = reinterpret_cast<const char*>(list[i]);
    // Prefetching is only a hint: it affects timing, not results.
    for (size_t offset = 0; offset < sizeof(Transform); offset += 64) __builtin_prefetch(at + offset);
  }
  for (size_t i = 0; i < n; ++i) {
    const Transform* t = list[i];
    if (!t) continue;
    const Transform* p = t->parent_;
    // The mark proves that the parent's world values and key were refreshed in this call. A parent
    // listed late or not at all fails the test, and the full walk below still gives the right
    // position, only more slowly.
    if (p && p->batchMark_ == mark) {
      // Up to date in this call: its key is the newest version on its chain.
      const uint64_t key = p->worldKey_ > t->version_ ? p->worldKey_ : t->version_;
      if (t->worldKey_ != key) {
        t->worldRotation_ = (p->worldRotation_ * t->localRotation_).normalized();
        t->worldScale_ = Vector3::Scale(p->worldScale_, t->localScale_);
        t->worldPosition_ = p->worldPosition_ + p->worldRotation_ * Vector3::Scale(p->worldScale_, t->localPosition_);
        t->worldKey_ = key;
      }
    } else {
      t->UpdateWorld();
    }
    t->batchMark_ = mark;
    out[i] = t->worldPosition_;
  }
}

Vector3 Transform::position() const {
  UpdateWorld();
  return worldPosition_;
}

Quaternion Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  UpdateWorld();
  return worldScale_;
}

void Transform::SetPosition(const Vector3& p) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
  } else {
    localPosition_ = p;
  }
  MarkDirty(true);
}

void Transform::SetRotation(const Quaternion& q) {
  // World rotation is parent times local, so the local one is the parent's inverse times q.
  localRotation_ = parent_ ? (parent_->rotation().Inverse() * q).normalized() : q.normalized();
  MarkDirty(true);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) { SetWorldPose(p, q, true); }

void Transform::SetWorldPoseFromSimulation(const Vector3& p, const Quaternion& q) { SetWorldPose(p, q, false); }

// Without bumpStamp the pose version still rises, so this transform and its descendants rebuild
// their world values. Only the change stamps stay put, so consumers that compare stamps do not
// take the simulation's own result for a new move.
void Transform::SetWorldPose(const Vector3& p, const Quaternion& q, bool bumpStamp) {
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = (parent_->rotation().Inverse() * q).normalized();
  } else {
    localPosition_ = p;
    localRotation_ = q.normalized();
  }
  MarkDirty(bumpStamp);
}

void Transform::SetLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty(true);
}

void Transform::SetLocalRotation(const Quaternion& q) {
  localRotation_ = q.normalized();
  MarkDirty(true);
}

void Transform::SetLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty(true);
}

void Transform::SetForward(const Vector3& dir) {
  // The limit is on the squared length, so directions shorter than 1e-6 leave the rotation alone.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, Vector3::up));
}

namespace {
// Divides per axis and gives 0 where the divisor is nearly zero, so a flattened axis yields no
// infinity: (4, 3, 2) by (2, 0, 1) is (2, 0, 2).
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
  auto d = [](float a, float b) { return std::abs(b) < 1e-12f ? 0.0f : a / b; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Vector3 Transform::TransformPoint(const Vector3& local) const {
  UpdateWorld();
  // Scale, then rotation, then translation. Unrotated at (10, 0, 0) with scale 2, the local point
  // (1, 0, 0) lands on (12, 0, 0).
  return worldPosition_ + worldRotation_ * Vector3::Scale(worldScale_, local);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  UpdateWorld();
  // Undoes TransformPoint in reverse order: translation, rotation, scale. An axis with zero world
  // scale comes back as 0.
  return SafeDivide(worldRotation_.Inverse() * (world - worldPosition_), worldScale_);
}

Vector3 Transform::TransformVector(const Vector3& local) const {
  UpdateWorld();
  // Leaves the translation out, since a vector is an offset and not a place.
  return worldRotation_ * Vector3::Scale(worldScale_, local);
}

Vector3 Transform::InverseTransformVector(const Vector3& world) const {
  UpdateWorld();
  return SafeDivide(worldRotation_.Inverse() * world, worldScale_);
}

void Transform::Translate(const Vector3& delta, Space space) {
  // A Self delta is turned by the world rotation but not scaled, so its length stays in world
  // units.
  SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
  const Quaternion q = Quaternion::Euler(eulerDegrees);
  // Multiplying on the right turns about the transform's own axes, on the left about the world's.
  // The order must not be swapped.
  if (space == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
  const Quaternion q = Quaternion::AngleAxis(degrees, axis);
  if (space == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  const Quaternion q = Quaternion::AngleAxis(degrees, axis);
  // Both arguments are computed from the old pose before either is written, so the orbit and the
  // turn use the same starting state.
  SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  const Vector3 dir = target - position();
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this transform, so it counts as a child of itself. SetParent relies on that
  // to refuse a transform as its own parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (parent_) {
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
  }
  const auto& roots = entity_->scene()->roots();
  auto it = std::find(roots.begin(), roots.end(), entity_);
  return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  // Roots keep their order; only siblings under a parent can be moved.
  if (!parent_) return;
  auto& list = parent_->children_;
  list.erase(std::find(list.begin(), list.end(), this));
  // The index counts among the remaining siblings, because this one is already out of the list.
  // Moving A to 2 in A, B, C, D gives B, C, A, D.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  // Each pass matches one name among the direct children, and the first match wins without
  // backtracking. An empty path returns this transform, and a trailing slash is ignored.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->entity().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("SetParent refused: '" + newParent->entity().name + "' is a descendant of '" + entity_->name + "'");
    return;
  }
  if (newParent && newParent->entity().scene() != entity_->scene()) {
    // Moving across scenes (e.g. under a persistent entity) moves the whole subtree along.
    newParent->entity().scene()->Adopt(*entity_);
  }
  // Read before relinking, while the chain still leads through the old parent.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  Scene* scene = entity_->scene();
  if (parent_) {
    // Must run before parent_ changes, since the walk follows it. MarkDirty below then issues a
    // higher stamp, so its walk up the new chain does not stop at this transform.
    PropagateStamp(NewChangeStamp());  // the old chain sees the subtree leave
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
  } else if (scene) {
    scene->RemoveRoot(entity_);
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  else if (scene) scene->AddRoot(entity_);

  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(worldPos);
      localRotation_ = (parent_->rotation().Inverse() * worldRot).normalized();
      // Componentwise, so under a rotated parent with uneven scale the world scale is kept only
      // approximately.
      localScale_ = SafeDivide(worldScale, parent_->lossyScale());
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local values did not change. With own version 9, old parent 5 and new
  // parent 3, the key would be 9 both times and the cache would keep the old pose.
  MarkDirty(true);
  // Activity follows the new parent.
  entity_->RefreshActive(parent_ ? parent_->entity().activeInHierarchy() : true);
}

}  // namespace engine
