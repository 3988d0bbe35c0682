/*
 * Stores a scene's entities in slots that own them, with a separate ordered list of the root
 * entities. Each entity remembers its slot index, so taking it out needs no search, and emptied
 * slots are reused. Insert and Extract handle ownership alone; the callers keep the root list and
 * the parent links right.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex, std::string path)
    : name_(std::move(name)), buildIndex_(buildIndex), path_(std::move(path)) {}

Scene::~Scene() {
  // Entities still here are released without callbacks (the world runs them before this).
  World* world = World::TryCurrent();
  for (auto& slot : slots_) {
    if (slot && world) world->UnregisterEntity(*slot);
  }
  slots_.clear();
}

Entity* Scene::CreateEntity(std::string entityName) {
  auto owned = std::unique_ptr<Entity>(new Entity(*this, std::move(entityName)));
  Entity* e = owned.get();
  Insert(std::move(owned));
  AddRoot(e);
  e->activeInHierarchy_ = e->activeSelf_;
  return e;
}

std::vector<Entity*> Scene::entities() const {
  std::vector<Entity*> out;
  out.reserve(entityCount_);
  for (const auto& slot : slots_)
    if (slot) out.push_back(slot.get());
  return out;
}

void Scene::AddRoot(Entity* e) { roots_.push_back(e); }

void Scene::RemoveRoot(Entity* e) {
  auto it = std::find(roots_.begin(), roots_.end(), e);
  if (it != roots_.end()) roots_.erase(it);
}

void Scene::Insert(std::unique_ptr<Entity> e) {
  e->scene_ = this;
  size_t index;
  // The slot freed last is reused first: with free slots 4 and 2, the entity gets 2.
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = slots_.size();
    slots_.emplace_back();
  }
  e->sceneIndex_ = index;
  World::Current().RegisterEntity(*e);
  slots_[index] = std::move(e);
  ++entityCount_;
}

std::unique_ptr<Entity> Scene::Extract(Entity& e) {
  // The entity stays registered with the world and keeps its old index until Insert gives it a new
  // one; its slot becomes null.
  std::unique_ptr<Entity> owned = std::move(slots_[e.sceneIndex_]);
  freeSlots_.push_back(e.sceneIndex_);
  --entityCount_;
  return owned;
}

void Scene::Adopt(Entity& root) {
  Scene* from = root.scene_;
  if (from == this) return;
  if (Transform* p = root.transform_.parent()) {
    // Leave the old parent; the subtree becomes a root here.
    auto& sib = p->children_;
    root.transform_.PropagateStamp(Transform::NewChangeStamp());  // the old chain sees the subtree leave
    sib.erase(std::find(sib.begin(), sib.end(), &root.transform_));
    root.transform_.parent_ = nullptr;
    root.transform_.MarkDirty(true);
  } else {
    from->RemoveRoot(&root);
  }
  std::vector<Entity*> stack{&root};
  // Ownership moves one entity at a time while the objects stay at their addresses, so parent and
  // child links survive. Each is unregistered first because Insert registers it again.
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    for (Transform* c : e->transform_.children()) stack.push_back(&c->entity());
    World::Current().UnregisterEntity(*e);
    Insert(from->Extract(*e));
  }
  AddRoot(&root);
}

}  // namespace engine
