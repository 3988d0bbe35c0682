/*
 * Opens the process's single SDL window with its OpenGL context and connects it to the rest of the
 * engine. Create brings up video, window and context in that order, then registers itself as the
 * current window and installs the Screen hooks; the destructor undoes this in reverse. While it is
 * open, PollEvents passes SDL events to the listeners and then to HandleInternally, which informs
 * Application and Screen. Size and full-screen changes made here go to Screen as drawable pixels,
 * so rendering follows the real framebuffer size.
 */
#include "engine/platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Not owned: set at the end of a successful Create and cleared by that window's destructor.
Window* g_current = nullptr;
// Read only by the resolution hook, so SetFullscreen and the F11 toggle still work when it is set.
bool g_forceWindowed = false;  // full-screen requests keep a window (--windowed)

// Reads SDL's last error, so call it before any cleanup that could replace the message.
std::string SdlError(const char* what) { return std::string("window: ") + what + ": " + SDL_GetError(); }

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
  if (g_current) {
    Log::Error("window: a window is already open");
    return nullptr;
  }
  // With no display and no driver named, go straight to the offscreen driver (SDL would get there
  // too, after printing errors from probing for a Wayland compositor).
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // The hint has to be in place before the video subsystem starts, because SDL picks its driver
    // there.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    Log::Info("window: no display; using the offscreen video driver");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(SdlError("video init failed"));
    return nullptr;
  }
  // SDL uses these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // A zero or negative size becomes 1 pixel, so 0 x 540 opens as 1 x 540.
  const int w = std::max(1, options.width);
  const int h = std::max(1, options.height);

  std::unique_ptr<Window> win(new Window());
  win->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!win->window_) {
    Log::Error(SdlError("cannot create an OpenGL window"));
    // The destructor shuts video down only when window_ or context_ is set, and neither is here,
    // so this path must do it itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  win->context_ = SDL_GL_CreateContext(win->window_);
  if (!win->context_) {
    Log::Error(SdlError("cannot create an OpenGL 3.3 core context"));
    SDL_DestroyWindow(win->window_);
    // Cleared so that the destructor, which runs on return, neither destroys the window again nor
    // quits video a second time.
    win->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(win->window_, win->context_);
  win->fullscreen_ = options.fullscreen;
  // The swap interval belongs to the current context, so this must follow MakeCurrent.
  win->SetVSync(options.vsync);
  g_current = win.get();

  Window* self = win.get();
  Screen::NotifyWindowSize(self->drawableWidth(), self->drawableHeight());
  // The lambda keeps a raw pointer to the window. Moving the unique_ptr leaves the object where it
  // is, and the destructor removes the hook before the pointer goes stale.
  Screen::SetResolutionHook([self](int width, int height, bool fullscreen) {
    // A player may ask to keep a window (and an offscreen run has no desktop to fill).
    if (fullscreen && g_forceWindowed) fullscreen = false;
    // Full screen is left before resizing, so that the new size applies to the ordinary window.
    self->SetFullscreen(fullscreen);
    if (!fullscreen) self->SetSize(width, height);
  });
  Screen::SetSleepHook([](int timeout) {
    if (timeout == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
  });
  // The hook was installed only just now, so a NeverSleep chosen before the window existed is
  // applied here.
  if (Screen::sleepTimeout() == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
  Log::Info("window: " + std::to_string(w) + " x " + std::to_string(h) + " on the " + self->driverName() + " video driver");
  return win;
}

Window* Window::Current() { return g_current; }

void Window::SetForceWindowed(bool on) { g_forceWindowed = on; }

Window::~Window() {
  // A window that failed during Create was never made current, so it leaves the hooks alone.
  if (g_current == this) {
    g_current = nullptr;
    Screen::SetResolutionHook(nullptr);
    Screen::SetSleepHook(nullptr);
  }
  // The context goes before its window, and video shuts down last, since both depend on it.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Listeners may add or remove listeners while being called: iterate over a copy.
    const std::vector<Listener> current = listeners_;
    // Because of the copy, a listener removed during this event may still be called for it, and
    // one added now first sees the next event.
    for (const Listener& l : current) {
      // A std::exception from one listener is logged, so the remaining listeners and the internal
      // handling still get the event.
      try {
        l.fn(e);
      } catch (const std::exception& ex) {
        Log::Error(std::string("window: event listener failed: ") + ex.what());
      }
    }
    HandleInternally(e);
  }
}

void Window::HandleInternally(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      Application::Quit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      Application::NotifyPause(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      Application::NotifyPause(false);
      break;
    // Key repeats are ignored, so holding the key down toggles once instead of flickering between
    // modes.
    case SDL_KEYDOWN:
      // F11 toggles full screen (also Alt+Enter).
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0)))
        ToggleFullscreen();
      break;
    case SDL_WINDOWEVENT:
      // Events that belong to another SDL window must not pause, resize or quit the game.
      if (e.window.windowID != SDL_GetWindowID(window_)) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Application::NotifyFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Application::NotifyFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED: Application::NotifyPause(true); break;
        case SDL_WINDOWEVENT_RESTORED: Application::NotifyPause(false); break;
        // SDL can send both events for a single resize, so Screen may be told the same size twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          Screen::NotifyWindowSize(drawableWidth(), drawableHeight());
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quitRequested_ = true;
          Application::Quit();
          break;
        default: break;
      }
      break;
    default: break;
  }
}

// Ids count up from 1 and are not reused, so a stale id cannot remove a newer listener.
int Window::AddEventListener(EventListener listener) {
  const int id = nextListenerId_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

// An unknown id removes nothing.
void Window::RemoveEventListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

int Window::width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}
int Window::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}
// On a scaled display this exceeds width(): a 960-wide window at scale 2 has 1920 drawable pixels.
int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}
int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Non-positive sizes are ignored. Screen is told at once rather than when the resize event is next
// polled.
void Window::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  SDL_SetWindowSize(window_, width, height);
  Screen::NotifyWindowSize(drawableWidth(), drawableHeight());
}

// If SDL refuses the switch, fullscreen_ keeps its old value, so the next toggle tries the same
// change again.
void Window::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(SdlError("full-screen switch failed"));
    return;
  }
  fullscreen_ = fullscreen;
  Screen::NotifyWindowSize(drawableWidth(), drawableHeight());
}

void Window::SetVSync(bool on) {
  // A refusal is worth a warning only when vsync was asked for.
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) Log::Warning(SdlError("vsync not available"));
  vsync_ = on;
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool Window::SetRelativeMouseMode(bool on) {
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) return true;
  static bool warned = false;  // the driver refuses every frame alike: say it once
  if (!warned) Log::Warning(std::string("window: relative mouse mode unavailable: ") + SDL_GetError());
  warned = true;
  return false;
}

bool Window::relativeMouseMode() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

// SDL returns null while no video driver is initialised, which is reported as "none".
std::string Window::driverName() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "none";
}

}  // namespace engine
