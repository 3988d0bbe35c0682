#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
World* g_current = nullptr;

double RealNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ComesBefore(const Component* a, const Component* b) {
  if (a->type().executionOrder != b->type().executionOrder) return a->type().executionOrder < b->type().executionOrder;
  return a->instanceId() < b->instanceId();
}
}  // namespace

// ---------------------------------------------------------------- Dispatch

void Dispatch::ReportError(const char* what, const Component* c, const char* message) {
  std::string line = std::string("error in ") + what;
  if (c) line += " of " + c->type().name + " on '" + c->entity().name + "'";
  line += ": ";
  line += message;
  Log::Error(line);
}

bool Dispatch::Guard(const char* what, const Component* c, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    ReportError(what, c, e.what());
  } catch (...) {
    ReportError(what, c, "unknown exception");
  }
  return false;
}

#define SKY_GUARDED(WHAT, C, CALL)       \
  try {                                  \
    CALL;                                \
  } catch (const std::exception& e) {    \
    ReportError(WHAT, &(C), e.what());   \
  } catch (...) {                        \
    ReportError(WHAT, &(C), "unknown exception"); \
  }

void Dispatch::Call(Component& c, void (Component::*hook)(), const char* name) { SKY_GUARDED(name, c, (c.*hook)()) }
void Dispatch::Awake(Component& c) {
  c.awake_ = true;
  SKY_GUARDED("Awake", c, c.Awake())
}
void Dispatch::OnEnable(Component& c) { SKY_GUARDED("OnEnable", c, c.OnEnable()) }
void Dispatch::OnDisable(Component& c) { SKY_GUARDED("OnDisable", c, c.OnDisable()) }
void Dispatch::OnDestroy(Component& c) { SKY_GUARDED("OnDestroy", c, c.OnDestroy()) }
void Dispatch::CollisionEnter(Component& c, const Collision& col) { SKY_GUARDED("OnCollisionEnter", c, c.OnCollisionEnter(col)) }
void Dispatch::CollisionStay(Component& c, const Collision& col) { SKY_GUARDED("OnCollisionStay", c, c.OnCollisionStay(col)) }
void Dispatch::CollisionExit(Component& c, const Collision& col) { SKY_GUARDED("OnCollisionExit", c, c.OnCollisionExit(col)) }
void Dispatch::TriggerEnter(Component& c, Collider& o) { SKY_GUARDED("OnTriggerEnter", c, c.OnTriggerEnter(o)) }
void Dispatch::TriggerStay(Component& c, Collider& o) { SKY_GUARDED("OnTriggerStay", c, c.OnTriggerStay(o)) }
void Dispatch::TriggerExit(Component& c, Collider& o) { SKY_GUARDED("OnTriggerExit", c, c.OnTriggerExit(o)) }
void Dispatch::AnimatorMove(Component& c) { SKY_GUARDED("OnAnimatorMove", c, c.OnAnimatorMove()) }
void Dispatch::AnimatorIK(Component& c, int layer) { SKY_GUARDED("OnAnimatorIK", c, c.OnAnimatorIK(layer)) }
void Dispatch::ApplicationPause(Component& c, bool p) { SKY_GUARDED("OnApplicationPause", c, c.OnApplicationPause(p)) }
void Dispatch::ApplicationFocus(Component& c, bool f) { SKY_GUARDED("OnApplicationFocus", c, c.OnApplicationFocus(f)) }
void Dispatch::GUI(Component& c) {
  if (c.type().skipMask & kCbGUI) return;
  c.type().calledMask |= kCbGUI;
  SKY_GUARDED("OnGUI", c, c.OnGUI())
}
#undef SKY_GUARDED

// ---------------------------------------------------------------- callback lists

void World::CallbackList::Add(Component* c) {
  if (c->type().skipMask & bit) return;  // the type does not override this hook
  if (iterating) {
    pendingAdd.push_back(c);
    return;
  }
  const Entry e{c->type().executionOrder, c->instanceId(), c, &c->entity()};
  items.insert(std::upper_bound(items.begin(), items.end(), e,
                                [](const Entry& a, const Entry& b) {
                                  return a.order != b.order ? a.order < b.order : a.id < b.id;
                                }),
               e);
}

void World::CallbackList::AddResumed(Component* c) {
  if (!iterating) {
    Add(c);
    return;
  }
  if (c->type().skipMask & bit) return;
  const Entry e{c->type().executionOrder, c->instanceId(), c, &c->entity()};
  const auto less = [](const Entry& a, const Entry& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; };
  if (cursor < items.size() && less(items[cursor], e)) {
    // Its turn in this pass is still to come: back in its place, as if it had never left.
    items.insert(std::upper_bound(items.begin() + static_cast<std::ptrdiff_t>(cursor) + 1, items.end(), e, less), e);
    return;
  }
  pendingAdd.push_back(c);
}

void World::CallbackList::Remove(Component* c) {
  if (!pendingAdd.empty()) {
    auto pending = std::find(pendingAdd.begin(), pendingAdd.end(), c);
    if (pending != pendingAdd.end()) pendingAdd.erase(pending);
  }
  const Entry key{c->type().executionOrder, c->instanceId(), c, nullptr};
  auto it = std::lower_bound(items.begin(), items.end(), key, [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.id < b.id;
  });
  // A component switched off and on again between two passes has its old, emptied entry (same
  // key) before the live one.
  for (; it != items.end() && it->order == key.order && it->id == key.id; ++it)
    if (it->c == c) {
      it->c = nullptr;
      hasHoles = true;
      return;
    }
}

void World::CallbackList::Compact() {
  if (hasHoles) {
    items.erase(std::remove_if(items.begin(), items.end(), [](const Entry& e) { return e.c == nullptr; }), items.end());
    hasHoles = false;
  }
  if (!pendingAdd.empty()) {
    auto add = std::move(pendingAdd);
    pendingAdd.clear();
    for (Component* c : add) Add(c);
  }
}

void World::RunList(CallbackList& list, int slot, void (Component::*hook)(), const char* name) {
  list.iterating = true;
  // Profiling: one clock read per call, each call's time running from the previous read (the
  // skips between two calls are a few loads).
  const bool timed = FrameProfiler::enabled();
  int64_t last = timed ? FrameProfiler::Now() : 0;
  constexpr size_t kAhead = 6;  // the components and entities are scattered: fetch them ahead of their turn
  // The size is read at every step: a component resumed during the pass ahead of the cursor is
  // inserted into the list.
  for (size_t i = 0; i < list.items.size(); ++i) {
    const size_t n = list.items.size();
    list.cursor = i;
    if (i + kAhead < n) {
      const CallbackList::Entry& next = list.items[i + kAhead];
      if (next.c) {
        __builtin_prefetch(&next.c->type_);
        __builtin_prefetch(&next.entity->destroyPending_);
      }
    }
    Component* c = list.items[i].c;
    if (!c) continue;
    const TypeInfo& type = c->type();
    if (type.skipMask & list.bit) {  // the type does not override this hook
      list.items[i].c = nullptr;
      list.hasHoles = true;
      continue;
    }
    if (c->destroyPending_ || list.items[i].entity->destroyPending_) continue;
    Dispatch::Call(*c, hook, name);
    if (timed) {
      int& section = type.hookSections[slot];
      if (section < 0) section = FrameProfiler::HookSection(name, type);
      const int64_t now = FrameProfiler::Now();
      FrameProfiler::Add(section, now - last);
      last = now;
    }
  }
  list.iterating = false;
  list.Compact();
}

// ---------------------------------------------------------------- world

World::World() {
  if (g_current) throw std::logic_error("only one World may exist at a time");
  g_current = this;
  Time::state() = Time::State{};
  realStart_ = RealNow();
  Log::SetFrameSource([] { return static_cast<int>(Time::frameCount()); });
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, "");
  sceneManager_ = std::make_unique<SceneManager>(*this);
}

World::~World() {
  // Scenes go first so that components can still reach the systems in OnDestroy.
  sceneManager_.reset();
  DestroySceneNow(*persistent_);
  persistent_.reset();
  routines_.Clear();
  systemOrder_.clear();
  systemsByType_.clear();
  Log::SetFrameSource(nullptr);
  g_current = nullptr;
}

World& World::Current() {
  if (!g_current) throw std::logic_error("no World exists");
  return *g_current;
}

World* World::TryCurrent() { return g_current; }

Scene& World::activeScene() { return sceneManager_->activeScene(); }

Entity* World::CreateEntity(std::string name) { return activeScene().CreateEntity(std::move(name)); }

void World::DontDestroyOnLoad(Entity& entity) {
  Entity* root = &entity.transform().root()->entity();
  persistent_->Adopt(*root);
}

EngineSystem& World::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> s) {
  EngineSystem* raw = s.get();
  systemsByType_[type] = std::move(s);
  // Made while the systems are being called (a hook's first use of a system): it joins the
  // order once no loop runs, so that loop's list is never changed under it.
  if (systemLoops_ > 0) {
    pendingSystems_.push_back(raw);
    return *raw;
  }
  InsertSystem(raw);
  return *raw;
}

void World::InsertSystem(EngineSystem* raw) {
  systemOrder_.insert(std::upper_bound(systemOrder_.begin(), systemOrder_.end(), raw,
                                       [](EngineSystem* a, EngineSystem* b) { return a->priority() < b->priority(); }),
                      raw);
}

void World::EndSystemLoop() {
  if (--systemLoops_ > 0 || pendingSystems_.empty()) return;
  auto added = std::move(pendingSystems_);
  pendingSystems_.clear();
  for (EngineSystem* s : added) InsertSystem(s);
}

void World::RegisterEntity(Entity& e) { byInstanceId_[e.instanceId()] = &e; }
void World::UnregisterEntity(Entity& e) { byInstanceId_.erase(e.instanceId()); }

void World::OnComponentAttached(Component& c) {
  c.seq_ = ++seq_;
  byType_[&c.type()].push_back(&c);
}

void World::ForgetComponent(Component& c) {
  auto it = byType_.find(&c.type());
  if (it != byType_.end()) {
    // Components are attached right after they are made, so a type's list is in instance-id
    // order: found by binary search, or by a scan should that ever not hold.
    auto& list = it->second;
    auto pos = std::lower_bound(list.begin(), list.end(), &c,
                                [](const Component* a, const Component* b) { return a->instanceId() < b->instanceId(); });
    if (pos == list.end() || *pos != &c) pos = std::find(list.begin(), list.end(), &c);
    if (pos != list.end()) list.erase(pos);
  }
  update_.Remove(&c);
  fixed_.Remove(&c);
  late_.Remove(&c);
  if (c.inStartQueue_) {
    auto q = std::find(startQueue_.begin(), startQueue_.end(), &c);
    if (q != startQueue_.end()) *q = nullptr;
  }
}

void World::OnComponentEnabled(Component& c) {
  if (!c.started_) {
    if (!c.inStartQueue_) {
      c.inStartQueue_ = true;
      startQueue_.push_back(&c);
    }
    return;
  }
  if (!c.inLists_ && !c.suspended_) {
    c.inLists_ = true;
    update_.Add(&c);
    fixed_.Add(&c);
    late_.Add(&c);
  }
}

void World::OnComponentDisabled(Component& c) {
  if (c.inLists_) {
    c.inLists_ = false;
    update_.Remove(&c);
    fixed_.Remove(&c);
    late_.Remove(&c);
  }
  // Disabling ends a suspension (and cancels its timer wake): enabled again, the component gets
  // every hook and decides afresh whether it is idle.
  if (c.suspended_) {
    c.suspended_ = false;
    ++c.wakeToken_;
  }
}

void World::SuspendComponent(Component& c) {
  ++c.wakeToken_;
  if (c.suspended_) return;
  c.suspended_ = true;
  if (c.inLists_) {
    c.inLists_ = false;
    update_.Remove(&c);
    fixed_.Remove(&c);
    late_.Remove(&c);
  }
}

void World::SuspendComponentFor(Component& c, float seconds) { timerWakes_.SuspendUntil(c, Time::time() + static_cast<double>(seconds)); }

void World::ResumeComponent(Component& c) {
  if (!c.suspended_) return;
  c.suspended_ = false;
  ++c.wakeToken_;
  // A component that has not started yet joins the lists after its Start; a disabled one when
  // it is enabled.
  if (!c.started_ || !c.enabledCalled_ || c.inLists_ || c.destroyPending_ || !c.alive()) return;
  c.inLists_ = true;
  update_.AddResumed(&c);
  fixed_.AddResumed(&c);
  late_.AddResumed(&c);
}

void World::WakeBeforePass() {
  if (timerWakes_.nextMark() <= Time::time()) timerWakes_.Advance(Time::time());
  ForEachSystem([](EngineSystem* s) { s->BeforePass(); });
}

void World::FlushStarts() {
  for (int round = 0; round < 64 && !startQueue_.empty(); ++round) {
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    batch.erase(std::remove(batch.begin(), batch.end(), nullptr), batch.end());
    std::stable_sort(batch.begin(), batch.end(), ComesBefore);
    for (Component* c : batch) {
      if (!c->alive()) continue;
      c->inStartQueue_ = false;
      if (c->started_ || c->destroyPending_ || c->entity().destroyPending() || !c->enabledCalled_) continue;
      c->started_ = true;
      Dispatch::Call(*c, &Component::Start, "Start");
      if (c->alive() && c->enabledCalled_) OnComponentEnabled(*c);
    }
  }
}

void World::ActivateBuilt(std::vector<Component*>& built) {
  std::stable_sort(built.begin(), built.end(), ComesBefore);
  for (Component* c : built) {
    if (!c->alive() || c->awake_ || c->destroyPending_) continue;
    Entity& e = c->entity();
    if (!e.activeInHierarchy() || e.destroyPending()) continue;
    Dispatch::Awake(*c);
    if (c->alive() && c->enabled_ && e.activeInHierarchy() && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      Dispatch::OnEnable(*c);
      OnComponentEnabled(*c);
    }
  }
}

void World::Frame(float realDelta) {
  Time::State& t = Time::state();
  if (realDelta < 0) realDelta = 0;
  t.frame += 1;
  t.unscaledDelta = realDelta;
  t.unscaledTime += realDelta;
  const float clamped = std::min(realDelta, t.maxDelta);
  t.delta = clamped * t.scale;

  using Prof = FrameProfiler;
  phase_ = FramePhase::BeginFrame;
  ForEachSystem([&](EngineSystem* s) {
    Prof::SystemScope timed(Prof::SystemPhase::Begin, *s);
    s->BeginFrame();
  });
  {
    Prof::Scope timed("begin.sceneAsync");
    sceneManager_->AdvanceAsync();
  }

  // Physics steps: as many as the scaled time calls for (none while the time scale is 0).
  phase_ = FramePhase::FixedStep;
  t.accumulator += static_cast<double>(clamped) * t.scale;
  while (t.accumulator + 1e-9 >= t.fixedDelta && t.fixedDelta > 0) {
    t.accumulator -= t.fixedDelta;
    t.inFixed = true;
    t.fixedTime += t.fixedDelta;
    {
      Prof::Scope timed("fixed.starts");
      FlushStarts();
    }
    WakeBeforePass();
    RunList(fixed_, 0, &Component::FixedUpdate, "FixedUpdate");
    ForEachSystem([&](EngineSystem* s) {
      Prof::SystemScope timed(Prof::SystemPhase::Physics, *s);
      s->PhysicsStep(t.fixedDelta);
    });
    t.fixedSteps += 1;
    {
      Prof::Scope timed("fixed.routines");
      routines_.ResumeAfterFixedStep(t.fixedSteps);
    }
    t.inFixed = false;
  }

  t.time += t.delta;
  phase_ = FramePhase::Update;
  {
    Prof::Scope timed("update.starts");
    FlushStarts();
  }
  WakeBeforePass();
  RunList(update_, 1, &Component::Update, "Update");
  {
    Prof::Scope timed("update.routines");
    routines_.ResumeAfterUpdate(t.frame, t.time, t.unscaledTime);
  }

  phase_ = FramePhase::Animate;
  ForEachSystem([&](EngineSystem* s) {
    Prof::SystemScope timed(Prof::SystemPhase::Animate, *s);
    s->Animate(t.delta);
  });

  phase_ = FramePhase::LateUpdate;
  WakeBeforePass();
  RunList(late_, 2, &Component::LateUpdate, "LateUpdate");

  phase_ = FramePhase::Render;
  ForEachSystem([&](EngineSystem* s) {
    Prof::SystemScope timed(Prof::SystemPhase::Render, *s);
    s->Render();
  });

  phase_ = FramePhase::EndOfFrame;
  ForEachSystem([&](EngineSystem* s) {
    Prof::SystemScope timed(Prof::SystemPhase::End, *s);
    s->EndFrame();
  });
  {
    Prof::Scope timed("end.destroy");
    EndOfFrame();
  }
  phase_ = FramePhase::Idle;
}

void World::Destroy(Entity* entity, float delay) {
  if (!entity || !entity->alive()) return;
  if (delay > 0) {
    delayedDestroy_.push_back({entity->lifetime(), entity, true, Time::time() + delay});
    delayedEarliest_ = std::min(delayedEarliest_, delayedDestroy_.back().at);
    return;
  }
  if (entity->destroyPending_) return;
  // Mark the subtree now: queries and callbacks skip it for the rest of the frame.
  std::vector<Entity*> stack{entity};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    e->destroyPending_ = true;
    for (Transform* c : e->transform().children()) stack.push_back(&c->entity());
  }
  destroyQueue_.push_back({entity->lifetime(), entity});
}

void World::Destroy(Component* component, float delay) {
  if (!component || !component->alive()) return;
  if (delay > 0) {
    delayedDestroy_.push_back({component->lifetime(), component, false, Time::time() + delay});
    delayedEarliest_ = std::min(delayedEarliest_, delayedDestroy_.back().at);
    return;
  }
  if (component->destroyPending_) return;
  component->destroyPending_ = true;
  componentDestroyQueue_.push_back({component->lifetime(), component});
}

void World::DestroyNow(Component& c) {
  if (!c.alive()) return;
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    Dispatch::OnDisable(c);
  }
  if (c.awake_) Dispatch::OnDestroy(c);
  routines_.StopAll(c, true, true);
  ForgetComponent(c);
  c.Kill();
  Entity& e = *c.entity_;
  for (size_t i = 0; i < e.components_.size(); ++i)
    if (e.components_[i].get() == &c) {
      e.componentTypes_.erase(e.componentTypes_.begin() + static_cast<std::ptrdiff_t>(i));
      e.components_.erase(e.components_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
}

void World::DestroyNow(Entity& root) {
  if (!root.alive()) return;
  std::vector<Entity*> subtree;
  std::vector<Entity*> stack{&root};
  while (!stack.empty()) {
    Entity* e = stack.back();
    stack.pop_back();
    subtree.push_back(e);
    e->destroyPending_ = true;
    for (Transform* c : e->transform().children()) stack.push_back(&c->entity());
  }
  for (Entity* e : subtree)
    for (auto& c : e->components_)
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Dispatch::OnDisable(*c);
      }
  for (Entity* e : subtree)
    for (size_t i = 0; i < e->components_.size(); ++i) {
      Component& c = *e->components_[i];
      if (c.awake_) Dispatch::OnDestroy(c);
      routines_.StopAll(c, true, true);
      ForgetComponent(c);
    }
  // Detach the root from its parent or the scene's root list.
  Transform& rt = root.transform();
  if (Transform* p = rt.parent()) {
    auto& sib = p->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &rt));
    rt.parent_ = nullptr;
  } else if (root.scene_) {
    root.scene_->RemoveRoot(&root);
  }
  for (Entity* e : subtree) {
    UnregisterEntity(*e);
    for (auto& c : e->components_) c->Kill();
    e->Kill();
  }
  for (Entity* e : subtree) {
    std::unique_ptr<Entity> owned = e->scene_->Extract(*e);
    owned->transform_.children_.clear();
    owned->transform_.parent_ = nullptr;
  }
}

void World::DestroySceneNow(Scene& scene) {
  scene.loaded_ = false;
  ForEachSystem([&](EngineSystem* s) { s->OnSceneUnloading(scene); });
  // Entities spawned by OnDestroy hooks during the unload are removed in the next pass.
  for (int pass = 0; pass < 8 && scene.entityCount_ > 0; ++pass) {
    std::vector<Entity*> roots = scene.roots_;
    for (Entity* r : roots) DestroyNow(*r);
  }
}

void World::EndOfFrame() {
  const double now = Time::time();
  // Delayed destructions: nothing to look at until the earliest is due (most frames); then the
  // due ones go in the order they were asked for and the rest close up in place (no allocation).
  if (!delayedDestroy_.empty() && delayedEarliest_ <= now) {
    dueDestroy_.clear();
    double earliest = std::numeric_limits<double>::infinity();
    size_t kept = 0;
    for (Delayed& d : delayedDestroy_) {
      if (!d.life->alive) continue;
      if (d.at > now) {
        earliest = std::min(earliest, d.at);
        if (&delayedDestroy_[kept] != &d) delayedDestroy_[kept] = std::move(d);
        ++kept;
        continue;
      }
      dueDestroy_.push_back(std::move(d));
    }
    delayedDestroy_.resize(kept);
    delayedEarliest_ = earliest;
    for (Delayed& d : dueDestroy_) {
      if (!d.life->alive) continue;
      if (d.isEntity) Destroy(static_cast<Entity*>(d.object));
      else Destroy(static_cast<Component*>(d.object));
    }
    dueDestroy_.clear();
  }
  for (int round = 0; round < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (const Queued& q : comps)
      if (q.life->alive) DestroyNow(*static_cast<Component*>(q.object));
    auto ents = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (const Queued& q : ents)
      if (q.life->alive) DestroyNow(*static_cast<Entity*>(q.object));
  }
  sceneManager_->EndOfFrame();
}

Entity* World::FindWithTag(std::string_view tag) const {
  Entity* best = nullptr;
  for (const auto& [id, e] : byInstanceId_)
    if (e->tag == tag && e->activeInHierarchy() && !e->destroyPending() && (!best || id < best->instanceId())) best = e;
  return best;
}

std::vector<Entity*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<Entity*> out;
  for (const auto& [id, e] : byInstanceId_)
    if (e->tag == tag && e->activeInHierarchy() && !e->destroyPending()) out.push_back(e);
  std::sort(out.begin(), out.end(), [](Entity* a, Entity* b) { return a->instanceId() < b->instanceId(); });
  return out;
}

Entity* World::Find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (Scene* s : {&sceneManager_->activeScene(), persistent_.get()})
      for (Entity* r : s->roots())
        if (r->name == rootName && r->activeInHierarchy())
          if (Transform* t = r->transform().Find(nameOrPath.substr(slash + 1)); t && t->entity().activeInHierarchy())
            return &t->entity();
    return nullptr;
  }
  Entity* best = nullptr;
  for (const auto& [id, e] : byInstanceId_)
    if (e->name == nameOrPath && e->activeInHierarchy() && !e->destroyPending() && (!best || id < best->instanceId())) best = e;
  return best;
}

Entity* World::FindByInstanceId(uint32_t id) const {
  auto it = byInstanceId_.find(id);
  return it == byInstanceId_.end() ? nullptr : it->second;
}

std::vector<Entity*> World::AllEntities() const {
  std::vector<Entity*> out;
  out.reserve(byInstanceId_.size());
  for (const auto& [id, e] : byInstanceId_) out.push_back(e);
  std::sort(out.begin(), out.end(), [](Entity* a, Entity* b) { return a->instanceId() < b->instanceId(); });
  return out;
}

namespace {
// Calls `fn` on every enabled component of the active entities; refs keep it safe when a hook
// destroys or loads something.
void ForEachEnabledComponent(const std::vector<Entity*>& all, const std::function<void(Component&)>& fn) {
  std::vector<Ref<Entity>> entities(all.begin(), all.end());
  for (Ref<Entity>& re : entities) {
    Entity* e = re.get();
    if (!e || e->destroyPending() || !e->activeInHierarchy()) continue;
    std::vector<Ref<Component>> comps;
    for (const auto& c : e->components()) comps.emplace_back(c.get());
    for (Ref<Component>& c : comps)
      if (c && c->enabled()) fn(*c);
  }
}
}  // namespace

// ---------------------------------------------------------------- GUI pass

namespace {
bool GuiReady(const Component& c) { return c.alive() && c.enabled() && c.awakeCalled() && !c.destroyPending(); }

// The whole hierarchy, for a pass that meets a type not yet known to override OnGUI or not.
// Hooks may add components or children (only the counts at entry are walked) and re-parent
// children (the list is re-read at every index); removals wait for the end of the frame.
void WalkGui(Entity& e) {
  if (!e.activeInHierarchy() || e.destroyPending()) return;
  const size_t componentCount = e.components().size();
  for (size_t i = 0; i < componentCount && i < e.components().size(); ++i) {
    Component* c = e.components()[i].get();
    if (GuiReady(*c)) Dispatch::GUI(*c);
  }
  const size_t childCount = e.transform().children().size();
  for (size_t i = 0; i < childCount && i < e.transform().children().size(); ++i)
    WalkGui(e.transform().children()[i]->entity());
}

// Position of a component in the walk, compared element by element: scene, root index, then
// (1, child index) per level down to the entity and (0, component index), so that an entity's
// components come before its children. False when the walk would not reach it.
bool GuiPath(const Component& c, const Scene& active, const Scene& persistent, std::vector<size_t>& path) {
  path.clear();
  const Entity& e = c.entity();
  const auto& comps = e.components();
  size_t ci = 0;
  while (ci < comps.size() && comps[ci].get() != &c) ++ci;
  path.push_back(ci);
  path.push_back(0);
  const Transform* t = &e.transform();
  for (; t->parent(); t = t->parent()) {
    if (t->entity().destroyPending()) return false;
    path.push_back(static_cast<size_t>(t->GetSiblingIndex()));
    path.push_back(1);
  }
  const Entity& root = t->entity();
  if (root.destroyPending()) return false;
  const Scene* scene = root.scene();
  if (scene != &active && scene != &persistent) return false;
  const auto& roots = scene->roots();
  const auto it = std::find(roots.begin(), roots.end(), &root);
  if (it == roots.end()) return false;
  path.push_back(static_cast<size_t>(it - roots.begin()));
  path.push_back(scene == &active ? 0 : 1);
  std::reverse(path.begin(), path.end());
  return true;
}
}  // namespace

// The components of the types that override OnGUI, in walk order; false when the walk would
// reach a component of a type that has not been through a pass yet (only calling its OnGUI
// tells). Types met only where the walk does not go (hidden panels) wait until they are reached.
bool World::CollectGuiComponents() {
  guiList_.clear();
  std::vector<size_t> path;
  for (const auto& [type, list] : byType_) {
    if (list.empty() || (type->skipMask & kCbGUI)) continue;
    const bool known = type->calledMask & kCbGUI;
    for (Component* c : list) {
      if (!GuiReady(*c) || !c->entity().activeInHierarchy()) continue;
      if (!known) {
        if (GuiPath(*c, activeScene(), persistentScene(), path)) return false;
        continue;
      }
      guiList_.push_back(c);
    }
  }
  if (guiList_.size() < 2) return true;
  struct Keyed {
    std::vector<size_t> path;
    Component* c;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(guiList_.size());
  for (Component* c : guiList_)
    if (GuiPath(*c, activeScene(), persistentScene(), path)) keyed.push_back({path, c});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.path < b.path; });
  guiList_.clear();
  for (const Keyed& k : keyed) guiList_.push_back(k.c);
  return true;
}

void World::RunGui() {
  if (!CollectGuiComponents()) {
    const std::vector<Entity*> roots = activeScene().roots();
    for (Entity* e : roots) WalkGui(*e);
    const std::vector<Entity*> kept = persistentScene().roots();
    for (Entity* e : kept) WalkGui(*e);
    return;
  }
  // A hook may switch off, destroy or (unloading a scene) free a later one: each is checked
  // right before its call, through its lifetime.
  guiRun_.clear();
  for (Component* c : guiList_) guiRun_.push_back({c->lifetime(), c});
  for (size_t i = 0; i < guiRun_.size(); ++i) {
    if (!guiRun_[i].life->alive) continue;
    auto* c = static_cast<Component*>(guiRun_[i].object);
    if (!GuiReady(*c) || !c->entity().activeInHierarchy() || c->entity().destroyPending()) continue;
    Dispatch::GUI(*c);
  }
  guiRun_.clear();
}

void World::BroadcastApplicationPause(bool paused) {
  ForEachEnabledComponent(AllEntities(), [paused](Component& c) { Dispatch::ApplicationPause(c, paused); });
}

void World::BroadcastApplicationFocus(bool focused) {
  ForEachEnabledComponent(AllEntities(), [focused](Component& c) { Dispatch::ApplicationFocus(c, focused); });
}

// ---------------------------------------------------------------- spawning

Entity* World::Instantiate(const Template& t) {
  return SceneLoader::BuildTree(t.root(), activeScene(), nullptr, t.file(), nullptr, nullptr);
}

Entity* World::Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  Scene& scene = parent ? *parent->entity().scene() : activeScene();
  return SceneLoader::BuildTree(t.root(), scene, parent, t.file(), &position, &rotation);
}

Entity* World::Instantiate(const Entity& original) {
  const Transform& t = original.transform();
  return Instantiate(original, t.position(), t.rotation(), nullptr);
}

Entity* World::Instantiate(const Entity& original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  Json tree = SceneLoader::SaveTree(original);
  Scene& scene = parent ? *parent->entity().scene() : activeScene();
  return SceneLoader::BuildTree(tree, scene, parent, "copy of '" + original.name + "'", &position, &rotation);
}

}  // namespace engine
