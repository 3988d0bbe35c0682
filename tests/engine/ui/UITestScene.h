#pragma once
// Builds small canvases in code for the UI tests.

#include <string>

#include "engine/core/Entity.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"
#include "support/SceneFixture.h"

namespace engine::test {

class UITestScene {
 public:
  explicit UITestScene(int width = 960, int height = 540) {
    Input::Reset();
    Screen::Reset();
    Screen::NotifyWindowSize(width, height);
    RegisterUITypes();
    f.world.GetOrAddSystem<InputSystem>();
    canvasEntity = f.Create("Canvas");
    canvas = canvasEntity->AddComponent<Canvas>();
    canvasEntity->AddComponent<RectTransform>();
  }
  ~UITestScene() {
    Input::Reset();
    Screen::Reset();
  }

  /// A UI entity under `parent` (the canvas by default) anchored at `anchor` of the parent.
  Entity* Add(const std::string& name, Vector2 anchor, Vector2 position, Vector2 size, Entity* parent = nullptr) {
    Entity* e = f.Create(name);
    e->transform().SetParent(&(parent ? parent : canvasEntity)->transform(), false);
    e->AddComponent<RectTransform>()->Place(anchor, position, size);
    return e;
  }
  static RectTransform* Rt(Entity* e) { return e->GetComponent<RectTransform>(); }

  SceneFixture f;
  Entity* canvasEntity = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace engine::test
