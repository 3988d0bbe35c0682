#pragma once
// Runs the UI in the frame. BeginFrame (after input formed its edges): lays out every canvas for
// the screen size, routes this frame's pointer events (mouse left button as pointer −1, each
// touch by its finger id) to the topmost raycast target's handlers, measures touch fields, applies
// button tints, then folds presses made by on-screen controls into this frame's input edges.
// Render: lays out again and draws all canvases over the 3-D scene (through the render system's
// overlay pass; nothing is drawn headless).
//
// Routing: a pointer going down is delivered to the nearest entity, from the hit upwards, with a
// PointerDownHandler (or else a PointerClickHandler); that entity also gets the pointer's up
// wherever it is released, and a click when released over it again. Drags go to the nearest
// DragHandler above the hit of the down. Every enabled component of the chosen entity that
// implements the interface is called.

#include <map>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

class Button;
class Canvas;
class TouchField;
class UIRenderer;

class UISystem : public EngineSystem {
 public:
  /// The world's UI system (made on first use).
  static UISystem& Get();
  UISystem();
  ~UISystem() override;

  int priority() const override { return -800; }
  void BeginFrame() override;
  void Render() override;

  /// Lays out every canvas for the current screen size.
  void Layout();
  /// Lays out for an explicit screen size (tests, screenshots).
  void Layout(int screenWidth, int screenHeight);
  /// Topmost raycast target under a screen point (canvases by sorting order), or null.
  Entity* Raycast(Vector2 screen) const;
  /// Every visible graphic's triangles, canvases in draw order (layout must be current).
  void BuildDrawList(UIDrawList& out) const;
  /// Draws all canvases with GL into the current framebuffer (a GL 3.3 context must be current).
  void Draw(int screenWidth, int screenHeight);

  // Pointer routing (BeginFrame feeds these from Input; tests may call them directly).
  void PointerDown(int pointerId, Vector2 position);
  void PointerMove(int pointerId, Vector2 position);
  void PointerUp(int pointerId, Vector2 position);
  /// Pointers currently held (by id).
  size_t heldPointers() const { return pointers_.size(); }

  // Registration (the components call these).
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddButton(Button* b);
  void RemoveButton(Button* b);
  void AddTouchField(TouchField* t);
  void RemoveTouchField(TouchField* t);
  /// Root canvases, lowest sorting order first.
  std::vector<Canvas*> SortedCanvases() const;

 private:
  struct PointerState {
    Ref<Entity> press;  // got the down (and gets the up)
    Ref<Entity> drag;   // gets the drags
    Ref<Entity> click;  // the click handler under the down
    Vector2 pressPosition;
    Vector2 last;
  };
  void RoutePointers();
  void AttachOverlay();

  std::vector<Canvas*> canvases_;
  std::vector<Button*> buttons_;
  std::vector<TouchField*> touchFields_;
  std::map<int, PointerState> pointers_;
  Vector2 lastMouse_;
  std::unique_ptr<UIRenderer> renderer_;
  int overlayId_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // token of the overlay pass
};

}  // namespace engine
