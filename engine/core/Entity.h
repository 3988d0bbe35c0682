#pragma once
// A scene object: name, tag, layer, active flag, a transform in a hierarchy, and components.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
struct TypeInfo;
template <class T> const TypeInfo& TypeOf();

class Entity : public Object {
 public:
  ~Entity() override;

  std::string name;
  std::string tag = "Untagged";

  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31; out-of-range values are refused (logged)

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  /// The entity's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active: only then do its components run.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Shows or hides the entity; its components get OnEnable/OnDisable, routines stop on hide.
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }
  /// Marked for destruction at the end of this frame (it still answers queries until then).
  bool destroyPending() const { return destroyPending_; }
  /// Built by a loader whose hooks have not run yet (a scene still being prepared).
  bool pendingActivation() const { return awakeDeferred_; }

  // Components.
  template <class T> T* AddComponent();
  Component* AddComponent(const TypeInfo& type);
  template <class T> T* GetComponent() const;
  template <class T> void GetComponents(std::vector<T*>& out) const;
  template <class T> T* GetComponentInParent(bool includeInactive = false) const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Each component's type, in the order of components(): a few hot records to test without
  /// touching the components themselves.
  const std::vector<const TypeInfo*>& componentTypes() const { return componentTypes_; }

 private:
  friend class Scene;
  friend class World;
  friend class Transform;
  friend class SceneLoader;
  explicit Entity(Scene& scene, std::string entityName);

  Component* Attach(std::unique_ptr<Component> c, const TypeInfo& type);
  /// Recomputes active-in-hierarchy for this subtree and runs the enable/disable hooks.
  void RefreshActive(bool parentActive);
  template <class T, class F> void WalkChildren(bool includeInactive, F&& f) const;

  Scene* scene_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // Each component's type, in the same order: lookups test these (a few hot records) and touch a
  // component only when its type converts.
  std::vector<const TypeInfo*> componentTypes_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when the entity is placed in its scene
  bool destroyPending_ = false;
  bool awakeDeferred_ = false;  // created while loading: hooks wait until the load activates
  size_t sceneIndex_ = 0;       // slot in the scene's entity table
};

// ---- template implementations ----

template <class T>
T* Entity::GetComponent() const {
  for (size_t i = 0; i < componentTypes_.size(); ++i) {
    if (!detail::MayCast<T>(*componentTypes_[i])) continue;
    Component* c = components_[i].get();
    if (auto* t = ComponentCast<T>(c); t && !c->destroyPending_) return t;
  }
  return nullptr;
}

template <class T>
void Entity::GetComponents(std::vector<T*>& out) const {
  for (size_t i = 0; i < componentTypes_.size(); ++i) {
    if (!detail::MayCast<T>(*componentTypes_[i])) continue;
    Component* c = components_[i].get();
    if (auto* t = ComponentCast<T>(c); t && !c->destroyPending_) out.push_back(t);
  }
}

template <class T>
T* Entity::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    const Entity& e = t->entity();
    if (!includeInactive && !e.activeInHierarchy()) continue;
    if (T* c = e.GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T, class F>
void Entity::WalkChildren(bool includeInactive, F&& f) const {
  if (!includeInactive && !activeInHierarchy_) return;
  if (!f(*this)) return;
  for (Transform* child : transform_.children()) child->entity().WalkChildren<T>(includeInactive, f);
}

template <class T>
T* Entity::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  WalkChildren<T>(includeInactive, [&](const Entity& e) {
    if (found) return false;
    found = e.GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> Entity::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  WalkChildren<T>(includeInactive, [&](const Entity& e) {
    e.GetComponents<T>(out);
    return true;
  });
  return out;
}

template <class T>
T* Entity::AddComponent() {
  return static_cast<T*>(AddComponent(TypeOf<T>()));
}

template <class T> T* Component::GetComponent() const { return entity_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
  return entity_->GetComponentInParent<T>(includeInactive);
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return entity_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return entity_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine

// TypeOf<T>() and the codecs complete AddComponent<T>.
#include "engine/core/Reflect.h"
