/*
 * Keeps the registered canvases, buttons and touch fields and turns raw pointer positions into
 * handler calls and a draw list. BeginFrame lays out first, because Raycast tests the rectangles
 * that Layout leaves behind, and only then routes pointers. PointerDown picks the receiving
 * entities and stores them in `pointers_` by pointer id; PointerMove and PointerUp work from that
 * entry and ignore an id that has none. Hit testing and drawing share SortedCanvases and Walk, so
 * what is drawn last is also what is hit first. Drawing runs later, from a pass that AttachOverlay
 * adds to the render system.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UIRenderer.h"

namespace engine {
namespace {

/// The nearest entity from `e` upwards with an enabled component implementing H.
template <class H>
Entity* FindHandler(Entity* e) {
  for (; e; e = e->transform().parent() ? &e->transform().parent()->entity() : nullptr) {
    // An entity that is inactive or about to be destroyed is passed over, but the climb goes on to
    // its parent.
    if (!e->activeInHierarchy() || e->destroyPending()) continue;
    for (const auto& c : e->components())
      if (ComponentCast<H>(c.get()) && c->isActiveAndEnabled() && !c->destroyPending()) return e;
  }
  return nullptr;
}

/// Calls `fn` on every enabled component of `e` implementing H, each with the error report.
template <class H, class F>
void Deliver(Entity* e, const char* what, F&& fn) {
  if (!e || !e->alive() || !e->activeInHierarchy()) return;
  // The targets are gathered before the first call, since a handler may add or remove components
  // and so disturb the list being walked.
  std::vector<Component*> targets;
  for (const auto& c : e->components())
    if (ComponentCast<H>(c.get()) && c->isActiveAndEnabled()) targets.push_back(c.get());
  for (Component* c : targets) {
    // An earlier handler in this same delivery may have destroyed this one.
    if (!c->alive()) continue;
    H* h = ComponentCast<H>(c);
    Dispatch::Guard(what, c, [&] { fn(*h); });
  }
}

/// Visits the entities of a canvas in draw order (parents before children, siblings in order).
template <class F>
void Walk(Entity& e, F&& f) {
  // Returning here drops the whole subtree, not just this entity.
  if (!e.activeInHierarchy() || e.destroyPending()) return;
  f(e);
  for (Transform* c : e.transform().children()) Walk(c->entity(), f);
}

}  // namespace

UISystem& UISystem::Get() { return World::Current().GetOrAddSystem<UISystem>(); }
UISystem::UISystem() = default;
// Other systems may already be gone when this one is destroyed, so the overlay pass is not
// removed here; it holds a token and does nothing once this system has died.
UISystem::~UISystem() = default;

void UISystem::AddCanvas(Canvas* c) {
  // A second registration is ignored; a canvas listed twice would be laid out and drawn twice.
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UISystem::RemoveCanvas(Canvas* c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end()); }
void UISystem::AddButton(Button* b) {
  if (std::find(buttons_.begin(), buttons_.end(), b) == buttons_.end()) buttons_.push_back(b);
}
void UISystem::RemoveButton(Button* b) { buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), b), buttons_.end()); }
void UISystem::AddTouchField(TouchField* t) {
  if (std::find(touchFields_.begin(), touchFields_.end(), t) == touchFields_.end()) touchFields_.push_back(t);
}
void UISystem::RemoveTouchField(TouchField* t) {
  touchFields_.erase(std::remove(touchFields_.begin(), touchFields_.end(), t), touchFields_.end());
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
  // Equal sorting orders fall back to the instance id, so the order does not depend on
  // registration: (order 0, id 7), (5, id 2), (0, id 3) gives ids 3, 7, 2.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->instanceId() < b->instanceId();
  });
  return out;
}

void UISystem::Layout() { Layout(Screen::Width(), Screen::Height()); }

void UISystem::Layout(int w, int h) {
  for (Canvas* c : SortedCanvases()) c->Layout(w, h);
}

Entity* UISystem::Raycast(Vector2 screen) const {
  const std::vector<Canvas*> order = SortedCanvases();
  // Backwards through the draw order, so the canvas drawn last is asked first and the first one
  // with a hit wins.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Entity* top = nullptr;
    Walk((*it)->entity(), [&](Entity& e) {
      const RectTransform* rt = e.GetComponent<RectTransform>();
      if (!rt) return;
      for (const auto& c : e.components()) {
        const auto* g = ComponentCast<Graphic>(c.get());
        if (g && g->raycastTarget && g->isActiveAndEnabled() && rt->ContainsScreenPoint(screen)) {
          top = &e;  // later in draw order = on top
          // Ends only the loop over components; the walk continues, and a later entity that also
          // contains the point replaces `top`.
          break;
        }
      }
    });
    if (top) return top;
  }
  return nullptr;
}

void UISystem::BuildDrawList(UIDrawList& out) const {
  for (Canvas* canvas : SortedCanvases()) {
    Walk(canvas->entity(), [&](Entity& e) {
      const RectTransform* rt = e.GetComponent<RectTransform>();
      if (!rt) return;
      for (const auto& c : e.components())
        if (const auto* g = ComponentCast<Graphic>(c.get()); g && g->isActiveAndEnabled()) g->Populate(out, *rt);
    });
  }
}

void UISystem::PointerDown(int id, Vector2 pos) {
  // Without this the old entry would be overwritten and its press entity would miss the up.
  if (pointers_.count(id)) PointerUp(id, pos);  // a lost up: finish the old press first
  PointerState& s = pointers_[id];
  s.pressPosition = s.last = pos;
  Entity* hit = Raycast(pos);
  Entity* press = FindHandler<PointerDownHandler>(hit);
  Entity* click = FindHandler<PointerClickHandler>(hit);
  // With no down handler above the hit, the click entity counts as pressed: the delivery below
  // finds nothing to call on it, but its up handlers still get the release.
  if (!press) press = click;
  s.press = press;
  s.click = click;
  // Fixed for the whole press, so drags keep going to this entity after the pointer has left its
  // rectangle.
  s.drag = FindHandler<DragHandler>(hit);
  PointerEventData e;
  e.pointerId = id;
  e.position = e.pressPosition = pos;
  e.hit = hit;
  e.press = press;
  Deliver<PointerDownHandler>(press, "OnPointerDown", [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void UISystem::PointerMove(int id, Vector2 pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerState& s = it->second;
  if (pos == s.last) return;
  PointerEventData e;
  e.pointerId = id;
  e.position = pos;
  // Movement since the last position seen, not since the press: from (10, 20) to (13, 18) gives
  // (3, -2). It must be taken before `s.last` is moved on.
  e.delta = pos - s.last;
  e.pressPosition = s.pressPosition;
  e.press = s.press.get();
  s.last = pos;
  Deliver<DragHandler>(s.drag.get(), "OnDrag", [&](DragHandler& h) { h.OnDrag(e); });
}

void UISystem::PointerUp(int id, Vector2 pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // Copied because the entry is erased before any handler runs; a handler that asks for the held
  // pointers no longer sees this one.
  const PointerState s = it->second;
  pointers_.erase(it);
  PointerEventData e;
  e.pointerId = id;
  e.position = pos;
  e.pressPosition = s.pressPosition;
  e.press = s.press.get();
  e.hit = Raycast(pos);
  Deliver<PointerUpHandler>(s.press.get(), "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(e); });
  // The click handler is searched again from the entity under the release, so releasing over
  // another child of the same button still clicks. The test of `s.click` keeps two nulls from
  // counting as a match.
  if (s.click && FindHandler<PointerClickHandler>(e.hit) == s.click.get())
    Deliver<PointerClickHandler>(s.click.get(), "OnPointerClick", [&](PointerClickHandler& h) { h.OnPointerClick(e); });
}

void UISystem::RoutePointers() {
  const Vector2 mouse = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) PointerDown(PointerEventData::kMouse, mouse);
  else if (Input::GetMouseButton(0) && mouse != lastMouse_) PointerMove(PointerEventData::kMouse, mouse);
  // Not part of the else chain: a press and release within one frame deliver both the down and the
  // up.
  if (Input::GetMouseButtonUp(0)) PointerUp(PointerEventData::kMouse, mouse);
  lastMouse_ = mouse;
  for (const Touch& t : Input::touches()) {
    switch (t.phase) {
      case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
      case TouchPhase::Moved: PointerMove(t.fingerId, t.position); break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: PointerUp(t.fingerId, t.position); break;
      case TouchPhase::Stationary: break;
    }
  }
}

// The order matters: rectangles before hit tests, pointer events before the tints that follow from
// them, and the merge last so that it takes in the virtual presses made by handlers in this call.
void UISystem::BeginFrame() {
  AttachOverlay();
  Layout();
  RoutePointers();
  // Walks a copy, so that the registered list may change while a field is measured.
  for (TouchField* t : std::vector<TouchField*>(touchFields_))
    if (t->alive() && t->isActiveAndEnabled()) Dispatch::Guard("TouchField", t, [t] { t->Measure(); });
  for (Button* b : buttons_) b->ApplyTint();
  Input::MergeLateEdges();
}

void UISystem::Draw(int w, int h) {
  // The drawable size may differ from the screen size used in BeginFrame, so the rectangles are
  // worked out again for the framebuffer; the next BeginFrame sets them back.
  Layout(w, h);
  UIDrawList list;
  BuildDrawList(list);
  if (!renderer_) renderer_ = std::make_unique<UIRenderer>();
  renderer_->Draw(list, w, h);
}

void UISystem::AttachOverlay() {
  // The canvases are drawn inside the render system's frame, after the 3-D scene.
  RenderSystem* rs = RenderSystem::Get();
  // An `overlayId_` of 0 means not attached yet. BeginFrame and Render both come through here, so
  // attaching is tried again until the render system is active, and happens once.
  if (overlayId_ || !rs || !rs->active()) return;
  // `alive_` dies with this object, so the expired token tells the pass not to touch `this`.
  std::weak_ptr<bool> token = alive_;
  overlayId_ = rs->AddOverlayPass([this, token] {
    if (token.expired()) return;
    if (Window* w = RenderSystem::Get() ? RenderSystem::Get()->window() : nullptr) Draw(w->drawableWidth(), w->drawableHeight());
  });
}

// Draws nothing itself; the overlay pass calls Draw.
void UISystem::Render() { AttachOverlay(); }

}  // namespace engine
