#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (libepoxy loads the functions,
// no init call needed). Works with a display (x11/wayland) and without one under
// SDL_VIDEODRIVER=offscreen (EGL on Mesa llvmpipe). Headless runs never create a window.
//
// The window pumps SDL events once per frame (PollEvents) and hands each event to its listeners
// (input, ImGui); quit and focus/minimise events are also turned into Application notices.
// It issues no GL calls itself besides SDL_GL_*; drawing belongs to the render module.

#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title = "Skyreach";
  int width = 960;          // px, client area
  int height = 540;         // px, client area
  bool fullscreen = false;  // desktop full screen (no mode switch)
  bool resizable = true;
  bool vsync = false;       // the frame loop paces frames itself
  bool hidden = false;      // created without showing (tests, screenshots)
};

class Window {
 public:
  using EventListener = std::function<void(const SDL_Event&)>;

  /// Opens a window with a GL 3.3 core context made current. Returns null after logging the SDL
  /// error when the video driver or GL is unavailable (e.g. SDL_VIDEODRIVER=dummy).
  static std::unique_ptr<Window> Create(const WindowOptions& options = {});
  /// The open window of this process, or null.
  static Window* Current();
  /// Full-screen requests from the game keep a window of the requested size instead.
  static void SetForceWindowed(bool on);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Pumps pending SDL events: listeners first, then quit → Application::Quit(), focus →
  /// Application::NotifyFocus, minimise/restore → Application::NotifyPause, size → Screen.
  void PollEvents();
  /// Listeners get every event in arrival order. The id is for RemoveEventListener.
  int AddEventListener(EventListener listener);
  void RemoveEventListener(int id);

  /// Presents the back buffer.
  void SwapBuffers();
  void MakeCurrent();

  /// Client-area size in screen coordinates and the drawable size in pixels (equal unless the
  /// display scales).
  int width() const;
  int height() const;
  int drawableWidth() const;
  int drawableHeight() const;
  void SetSize(int width, int height);
  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
  bool vsync() const { return vsync_; }
  void SetVSync(bool on);
  void SetTitle(const std::string& title);
  /// Shows or hides the mouse pointer.
  static void SetCursorVisible(bool visible);
  /// Holds the mouse in the window in relative mode (pointer hidden, motion still reported as
  /// deltas) or lets it go. Returns false, logged once, when the video driver refuses.
  static bool SetRelativeMouseMode(bool on);
  static bool relativeMouseMode();

  /// A quit event arrived (also forwarded to Application::Quit()).
  bool quitRequested() const { return quitRequested_; }
  /// SDL's video driver in use ("x11", "wayland", "offscreen", ...).
  std::string driverName() const;

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  void HandleInternally(const SDL_Event& e);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool quitRequested_ = false;
  struct Listener {
    int id;
    EventListener fn;
  };
  std::vector<Listener> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace engine
