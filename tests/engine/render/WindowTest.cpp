// The SDL window under the offscreen driver: events reach listeners, quit and focus become
// application notices, screen requests resize the window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "RenderFixture.h"
#include "engine/platform/Application.h"

namespace engine::test {
namespace {

// The three events are queued first and drained by one PollEvents call, so the listener and the
// window's own handling work from the same queue. Application keeps its state in statics, so the
// test resets it at both ends to keep a quit or lost focus from leaking between tests.
TEST(Window, ListenersGetEveryEventAndQuitAndFocusReachTheApplication) {
  Application::Reset();
  auto window = Window::Create(WindowOptions{"test", 320, 200, false, true, false, true});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Window::Current(), window.get());
  EXPECT_EQ(window->driverName(), "offscreen");
  std::vector<Uint32> seen;
  const int id = window->AddEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  // A window event is addressed by window id. SDL never hands out the id 0 that the zeroed event
  // holds, so the real id has to be filled in.
  e.window.windowID = SDL_GetWindowID(window->sdlWindow());
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  window->PollEvents();
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_FINGERDOWN)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_QUIT)), seen.end());
  EXPECT_TRUE(window->quitRequested());
  EXPECT_TRUE(Application::QuitRequested());
  EXPECT_FALSE(Application::IsFocused());
  window->RemoveEventListener(id);
  seen.clear();
  // The variable still holds SDL_QUIT, so a real event is queued; an empty list then proves the
  // listener was removed, not that nothing arrived.
  SDL_PushEvent(&e);
  window->PollEvents();
  EXPECT_TRUE(seen.empty());
  Application::Reset();
  window.reset();
  EXPECT_EQ(Window::Current(), nullptr);
}

TEST(Window, ScreenRequestsResizeTheWindowAndTheFrameFollows) {
  RenderFixture f(true, 200, 100);
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(Screen::Width(), 200);
  Screen::SetResolution(300, 150, false);
  // No frame is stepped between the request and this check, so SetResolution has to take effect at
  // once.
  EXPECT_EQ(f.render->window()->drawableWidth(), 300);
  EXPECT_EQ(Screen::Width(), 300);
  f.MakeCamera();
  FrameCapture img = f.Frame();
  EXPECT_EQ(img.width, 300);
  EXPECT_EQ(img.height, 150);
  EXPECT_FALSE(f.render->window()->vsync()) << "vsync is off by default";
  // Full screen and back: the frame follows the window's size each time.
  Screen::SetResolution(300, 150, true);
  EXPECT_TRUE(f.render->window()->fullscreen());
  img = f.Frame();
  // The width is compared with the window's own size and not with 300, because full screen may
  // give another size than the one requested.
  EXPECT_EQ(img.width, f.render->window()->drawableWidth());
  f.render->window()->ToggleFullscreen();
  EXPECT_FALSE(f.render->window()->fullscreen());
  img = f.Frame();
  EXPECT_EQ(img.width, f.render->window()->drawableWidth());
}

TEST(Window, OverlayPassesRunAfterTheSceneAndGuiHooksRunInTheImGuiFrame) {
  struct Gui : Component {
    int calls = 0;
    void OnGUI() override { ++calls; }
  };
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  auto* gui = f.Create("Debug")->AddComponent<Gui>();
  std::vector<std::string> order;
  // The label records how many GUI calls had happened when the overlay ran. Frame one logs 0 and
  // OnGUI then raises the count to 1, so frame two logs 1.
  const int pass = f.render->AddOverlayPass([&] { order.push_back("overlay " + std::to_string(gui->calls)); });
  f.Step(2);
  EXPECT_EQ(gui->calls, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"overlay 0", "overlay 1"})) << "overlays draw before the GUI pass";
  f.render->RemoveOverlayPass(pass);
  // The pass is removed and the component disabled before the same step, so that one frame checks
  // both: the call count and the log each stay at 2.
  gui->SetEnabled(false);
  f.Step();
  EXPECT_EQ(gui->calls, 2);
  EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace engine::test
