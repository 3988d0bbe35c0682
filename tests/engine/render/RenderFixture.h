#pragma once
// A scene fixture with the render system's offscreen window open (SDL_VIDEODRIVER=offscreen in
// the test environment), plus helpers to build cameras and shapes and to read pixels back.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Entity.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "support/SceneFixture.h"

namespace engine::test {

class RenderFixture : public SceneFixture {
 public:
  explicit RenderFixture(bool openWindow = true, int width = 160, int height = 90) {
    Screen::Reset();
    RegisterRenderTypes();
    render = &RenderSystem::Instance();
    if (openWindow) {
      WindowOptions o;
      o.width = width;
      o.height = height;
      o.hidden = true;
      opened = render->OpenWindow(o);
    }
  }
  ~RenderFixture() { render->CloseWindow(); }

  RenderSystem* render = nullptr;
  bool opened = false;

  /// A camera at `position` looking along +Z (tagged "MainCamera" unless told otherwise).
  Camera* MakeCamera(Vector3 position = {0, 0, -10}, bool main = true) {
    Entity* e = Create(main ? "Main Camera" : "Camera");
    if (main) e->tag = "MainCamera";
    e->transform().SetPosition(position);
    auto* cam = e->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black;
    return cam;
  }
  /// An unlit shape of a solid colour (unlit so that pixel checks need no light maths).
  Entity* MakeShape(PrimitiveType type, Vector3 position, Color color, Vector3 scale = Vector3::one) {
    Entity* e = Create(Primitives::Name(type));
    e->transform().SetPosition(position);
    e->transform().SetLocalScale(scale);
    e->AddComponent<MeshFilter>()->mesh = Primitives::Get(type);
    auto* r = e->AddComponent<MeshRenderer>();
    r->sharedMaterial = Material::Create(color);
    r->sharedMaterial->unlit = true;
    return e;
  }
  /// Runs one frame and reads the window's image.
  FrameCapture Frame() {
    Step();
    FrameCapture cap;
    EXPECT_TRUE(render->CaptureFrame(cap));
    return cap;
  }
};

/// True when the channels of a and b differ by at most `tolerance`.
inline bool Near(Color a, Color b, float tolerance = 0.08f) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

}  // namespace engine::test
