#pragma once
// The render system: owns the window and the OpenGL 3.3 backend, and draws the scene from every
// enabled camera (by depth) at the Render phase of each frame, then the overlay passes (the UI
// canvas), then Dear ImGui (components' OnGUI), then presents.
//
// Without a window (headless, `--headless`) it is the null backend: Render does nothing but
// advance the play state of particle systems, and no GL call is ever made.
//
// Components register themselves while enabled on active entities, so the system never searches
// the scene. Other systems that draw into the frame use AddOverlayPass; nothing drawn in another
// system's Render hook reaches the window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Camera;
class Renderer;
class Light;
class ParticleSystem;
class TrailRenderer;
class RenderEnvironment;
class RenderTexture;
class GLRenderer;

/// Counters of the last rendered frame (all cameras).
struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  int instances = 0;   // mesh instances drawn
  int triangles = 0;
  int effectVertices = 0;
};

class RenderSystem : public EngineSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;

  /// The system of the current world, or null (never creates one).
  static RenderSystem* Get();
  /// The system of the current world, created on first use.
  static RenderSystem& Instance();

  /// Early in every phase: events are pumped before input forms its edges.
  int priority() const override { return -1000; }

  // ---- window and backend ----
  /// Opens the window and the GL backend. False (logged) when no GL window can be made; the
  /// system then stays the null backend.
  bool OpenWindow(const WindowOptions& options = {});
  /// Closes the backend and the window (back to the null backend).
  void CloseWindow();
  /// The open window, or null.
  Window* window() const { return window_.get(); }
  /// A window and GL backend are live.
  bool active() const { return gl_ != nullptr; }
  /// "4.5 (Core Profile) Mesa ..." / "llvmpipe ..." once active.
  const std::string& glVersion() const { return glVersion_; }
  const std::string& glRenderer() const { return glRendererName_; }

  // ---- frame hooks ----
  void BeginFrame() override;
  void Render() override;

  /// Draws one frame now outside the frame loop (tools, tests): same passes as Render.
  void RenderFrame();
  /// Asked at each Render phase whether to draw this frame (none: always). A frame not drawn
  /// still advances particles and trails; the window keeps its last image (scripted screenshot
  /// runs draw only the frames they capture).
  void SetDrawFilter(std::function<bool()> filter) { drawFilter_ = std::move(filter); }

  /// Runs after the 3D scene, before ImGui, with the window's framebuffer bound and the viewport
  /// set to the whole window (the UI draws its canvas here). Returns an id for RemoveOverlayPass.
  int AddOverlayPass(std::function<void()> pass);
  void RemoveOverlayPass(int id);
  /// Dear ImGui frame with components' OnGUI (default on).
  void SetImGuiEnabled(bool on) { imguiEnabled_ = on; }
  bool imguiEnabled() const { return imguiEnabled_; }
  /// Diagnostics (benchmarks): with timing on, every pass ends with a wait for the GL to finish,
  /// inside a profiler section, so FrameProfiler shows what each pass costs including the
  /// drawing itself: "render.pass.scene" (the window's camera), "render.pass.textures" (cameras
  /// into render textures: the maps), "render.pass.overlay" (the UI), "render.pass.imgui" (the
  /// OnGUI walk and its drawing), "render.pass.present". Off by default: the waits cost time.
  void SetPassTiming(bool on) { passTiming_ = on; }
  /// ImGui wants the mouse / keyboard (a debug window is under the pointer / has focus).
  bool ImGuiWantsMouse() const;
  bool ImGuiWantsKeyboard() const;

  // ---- screenshots ----
  /// PNG of the last rendered frame (the window's image). False (logged) when nothing has been
  /// rendered (null backend) or the file cannot be written.
  bool SaveScreenshot(const std::string& path);
  /// The last rendered frame's pixels; false on the null backend.
  bool CaptureFrame(FrameCapture& out);
  /// The pixels of a render texture that a camera has rendered into.
  bool CaptureTexture(const RenderTexture& texture, FrameCapture& out);

  // ---- scene look ----
  /// Defaults used while no RenderEnvironment is enabled.
  RenderSettings& defaultSettings() { return defaults_; }
  /// The settings in force (the newest enabled RenderEnvironment's, else the defaults).
  const RenderSettings& settings() const;

  const RenderStats& stats() const { return stats_; }
  /// Frame counter of the frame being rendered / last rendered (for isVisible).
  uint64_t currentFrame() const { return frame_; }
  uint64_t lastRenderedFrame() const { return lastRendered_; }

  // ---- registration (the components call these) ----
  void AddCamera(Camera& c);
  void RemoveCamera(Camera& c);
  const std::vector<Camera*>& cameras() const { return cameras_; }
  void AddRenderer(Renderer& r);
  void RemoveRenderer(Renderer& r);
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  void AddLight(Light& l);
  void RemoveLight(Light& l);
  const std::vector<Light*>& lights() const { return lights_; }
  void AddParticleSystem(ParticleSystem& p);
  void RemoveParticleSystem(ParticleSystem& p);
  void AddEnvironment(RenderEnvironment& e);
  void RemoveEnvironment(RenderEnvironment& e);
  /// Warning state of Camera::main (warned once until a main camera exists again).
  bool mainCameraWarned = false;

 private:
  void AdvanceEffects();
  void DrawFrame();
  void ProcessImGuiEvent(const void* sdlEvent);

  std::unique_ptr<Window> window_;
  std::unique_ptr<GLRenderer> gl_;
  int eventListener_ = 0;
  std::string glVersion_, glRendererName_;
  bool imguiEnabled_ = true;
  bool imguiReady_ = false;
  bool passTiming_ = false;

  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particles_;
  std::vector<TrailRenderer*> trails_;
  std::vector<RenderEnvironment*> environments_;
  struct Overlay {
    int id;
    std::function<void()> fn;
  };
  std::vector<Overlay> overlays_;
  int nextOverlay_ = 1;
  RenderSettings defaults_;
  RenderStats stats_;
  uint64_t frame_ = 0;
  uint64_t lastRendered_ = 0;
  bool warnedNoCamera_ = false;
  std::function<bool()> drawFilter_;  // see SetDrawFilter
};

}  // namespace engine
