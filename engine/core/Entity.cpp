/*
 * Runs an entity's component lifecycle and keeps the cached active-in-hierarchy flag in step with
 * its own flag and its parent's. SetActive and Attach lead to the same sequence: Awake, OnEnable,
 * then the world's notice, with enabledCalled_ recording that an OnDisable is owed. While an
 * entity is loading or pending destruction, neither path runs these hooks.
 */
#include "engine/core/Entity.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

Entity::Entity(Scene& scene, std::string entityName) : name(std::move(entityName)), scene_(&scene), transform_(*this) {}

Entity::~Entity() {
  // Every component is killed before any is freed, because components_ is destroyed only after
  // this body ends.
  for (auto& c : components_) c->Kill();
  Kill();
}

void Entity::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("SetLayer: layer " + std::to_string(layer) + " out of range 0..31 on '" + name + "'");
    return;
  }
  layer_ = layer;
}

void Entity::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  const Transform* p = transform_.parent();
  RefreshActive(p ? p->entity().activeInHierarchy() : true);
}

void Entity::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;  // children follow this entity, so they are unchanged too
  activeInHierarchy_ = now;
  World& world = World::Current();
  if (!awakeDeferred_ && !destroyPending_) {
    // Copy: hooks may add or remove components.
    std::vector<Component*> comps;
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->alive() || c->destroyPending_) continue;
      if (now) {
        if (!c->awake_) Dispatch::Awake(*c);
        // The active flag is read again because Awake may have deactivated this entity.
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
          // Set before the hook, so a hook that deactivates the entity still gets its matching
          // OnDisable.
          c->enabledCalled_ = true;
          Dispatch::OnEnable(*c);
          world.OnComponentEnabled(*c);
        }
      } else if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Dispatch::OnDisable(*c);
        world.OnComponentDisabled(*c);
        world.routines().StopAll(*c, true, true);
      }
    }
  }
  std::vector<Transform*> kids = transform_.children();
  // Passes the member, not `now`, since a hook above may have changed it.
  for (Transform* child : kids) child->entity().RefreshActive(activeInHierarchy_);
}

Component* Entity::AddComponent(const TypeInfo& type) {
  if (!type.create) {
    Log::Error("AddComponent: type '" + type.name + "' cannot be created");
    return nullptr;
  }
  return Attach(type.create(), type);
}

Component* Entity::Attach(std::unique_ptr<Component> owned, const TypeInfo& type) {
  Component* c = owned.get();
  c->entity_ = this;
  c->type_ = &type;
  components_.push_back(std::move(owned));
  // Must grow together with components_, as lookups pair the two by index.
  componentTypes_.push_back(&type);
  World& world = World::Current();
  world.OnComponentAttached(*c);
  if (awakeDeferred_ || destroyPending_ || !activeInHierarchy_) return c;
  Dispatch::Awake(*c);
  if (c->alive() && c->enabled_ && activeInHierarchy_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    Dispatch::OnEnable(*c);
    world.OnComponentEnabled(*c);
  }
  return c;
}

}  // namespace engine
