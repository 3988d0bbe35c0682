/*
 * Draws the scene from lists of raw component pointers that the components themselves add and
 * remove. Each Render advances particles and trails first; then, if a GL backend exists and the
 * draw filter agrees, DrawFrame refills one queue per camera from the renderer list and hands it
 * to the backend with lighting built for that camera. A null gl_ marks the null backend, so the
 * public entry points test it before drawing. The counter frame_ ties the pieces together: glow
 * written for one frame expires by its number and is never cleared.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine {
namespace {

// The item remembers its own index in the list, so adding it twice does nothing and removing it
// needs no search.
template <class T>
void AddSlotted(std::vector<T*>& list, T& item, int& slot) {
  if (slot >= 0) return;
  slot = static_cast<int>(list.size());
  list.push_back(&item);
}

// Removes in constant time by moving the last item into the gap: taking A out of [A, B, C] leaves
// [C, B], and C's slot becomes 0. List order is therefore not stable, and nothing may depend on
// it. A slot that does not point back at this item is just reset.
template <class T>
void RemoveSlotted(std::vector<T*>& list, T& item, int& slot, int T::*slotMember) {
  if (slot < 0 || static_cast<size_t>(slot) >= list.size() || list[static_cast<size_t>(slot)] != &item) {
    slot = -1;
    return;
  }
  T* last = list.back();
  list[static_cast<size_t>(slot)] = last;
  last->*slotMember = slot;
  list.pop_back();
  // Must come after the write through last: when the item is itself the last one, that write has
  // just set this same slot to its old index.
  slot = -1;
}

glm::vec3 Rgb(Color c, float k = 1.0f) { return {c.r * k, c.g * k, c.b * k}; }

}  // namespace

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() { CloseWindow(); }

RenderSystem* RenderSystem::Get() {
  World* w = World::TryCurrent();
  return w ? w->GetSystem<RenderSystem>() : nullptr;
}

RenderSystem& RenderSystem::Instance() { return World::Current().GetOrAddSystem<RenderSystem>(); }

// ---------------------------------------------------------------- window and backend

bool RenderSystem::OpenWindow(const WindowOptions& options) {
  // With a window already open, the new options are ignored.
  if (window_) return gl_ != nullptr;
  window_ = Window::Create(options);
  if (!window_) return false;
  gl_ = std::make_unique<GLRenderer>();
  if (!gl_->Init(glVersion_, glRendererName_)) {
    // The renderer goes before the window, which owns the GL context it works in.
    gl_.reset();
    window_.reset();
    Log::Error("render: no OpenGL 3.3 renderer; running without a window");
    return false;
  }
  Log::Info("render: OpenGL " + glVersion_ + " on " + glRendererName_);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the game
  ImGui::StyleColorsDark();
  imguiReady_ = ImGui_ImplSDL2_InitForOpenGL(window_->sdlWindow(), window_->glContext()) &&
                ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!imguiReady_) Log::Warning("render: Dear ImGui could not start; debug overlays are off");
  // An ImGui failure does not fail the window. The listener is added anyway, since
  // ProcessImGuiEvent drops events while imguiReady_ is false.
  eventListener_ = window_->AddEventListener([this](const SDL_Event& e) { ProcessImGuiEvent(&e); });
  return true;
}

void RenderSystem::CloseWindow() {
  if (!window_) return;
  // The shutdown calls below delete GL objects, which needs this window's context to be current.
  // For the same reason ImGui and gl_ go first and the window last. The ImGui backends in turn
  // must shut down before the ImGui context they are attached to.
  window_->MakeCurrent();
  if (ImGui::GetCurrentContext()) {
    if (imguiReady_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext();
  }
  imguiReady_ = false;
  gl_.reset();
  window_->RemoveEventListener(eventListener_);
  window_.reset();
}

void RenderSystem::ProcessImGuiEvent(const void* sdlEvent) {
  if (imguiReady_) ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

bool RenderSystem::ImGuiWantsMouse() const { return imguiReady_ && ImGui::GetIO().WantCaptureMouse; }
bool RenderSystem::ImGuiWantsKeyboard() const { return imguiReady_ && ImGui::GetIO().WantCaptureKeyboard; }

// ---------------------------------------------------------------- frame

void RenderSystem::BeginFrame() {
  if (window_) window_->PollEvents();
}

void RenderSystem::Render() {
  AdvanceEffects();
  if (gl_ && (!drawFilter_ || drawFilter_())) DrawFrame();
}

// Skips both AdvanceEffects and the draw filter, so an extra frame does not push particles ahead
// by another delta time.
void RenderSystem::RenderFrame() {
  if (gl_) DrawFrame();
}

void RenderSystem::AdvanceEffects() {
  const float dt = Time::deltaTime();
  const bool simulate = gl_ != nullptr;
  if (!particles_.empty()) {
    // Advancing may deactivate or destroy a system (stop actions): iterate over a snapshot.
    const std::vector<ParticleSystem*> snapshot = particles_;
    // RemoveParticleSystem sets the slot to -1, so a system unregistered by an earlier one in this
    // loop is passed over.
    for (ParticleSystem* p : snapshot)
      if (p->particleSlot >= 0) p->Advance(dt, simulate);
  }
  if (simulate) {
    const double now = Time::time();
    // The temporary copy lives until the loop ends, so trails_ may change meanwhile. Trails have
    // no index of their own; renderSlot tells whether they are still registered.
    for (TrailRenderer* t : std::vector<TrailRenderer*>(trails_))
      if (t->renderSlot >= 0) t->Record(now);
  }
}

const RenderSettings& RenderSystem::settings() const {
  return environments_.empty() ? defaults_ : environments_.back()->settings;
}

namespace {

// Built anew for each camera, because both the choice and the ranking of local lights depend on
// its position and view.
PassLighting BuildLighting(const Camera& cam, const std::vector<Light*>& lights, const RenderSettings& s) {
  PassLighting L;
  const Vector3 camPos = cam.transform().position();
  L.camera = ToGlm(camPos);
  L.ambient = Rgb(s.ambientLight);
  const Light* sun = nullptr;
  std::vector<const Light*> local;
  // A point or spot light whose reach lies wholly outside the view lights nothing that is seen.
  const std::array<Plane, 6> planes = cam.frustumPlanes();
  // Tests the light's sphere against each plane: with a range of 10, a light 12 m behind a plane
  // is dropped and one 8 m behind it is kept. Near the corners of the view it may keep a light
  // that reaches nothing, which only costs a place in the ranking.
  auto reachesView = [&](const Light& l) {
    const Vector3 p = l.transform().position();
    for (const Plane& plane : planes)
      if (plane.GetDistanceToPoint(p) < -l.range) return false;
    return true;
  };
  // An enabled directional light replaces the default sun even when its intensity is 0 (night).
  for (const Light* l : lights) {
    if (l->type == LightType::Directional) {
      // The brightest directional light wins. Equal intensities go to the lower instance id,
      // because list order changes whenever a light is removed and the sun would otherwise jump
      // between lights.
      if (!sun || l->intensity > sun->intensity || (l->intensity == sun->intensity && l->instanceId() < sun->instanceId()))
        sun = l;
    } else if (l->intensity > 0 && l->range > 0 && reachesView(*l)) {
      local.push_back(l);
    }
  }
  if (sun) {
    L.sunDirection = ToGlm(sun->transform().forward());
    L.sunColor = Rgb(sun->color, std::max(0.0f, sun->intensity));
  } else {
    L.sunDirection = ToGlm(Quaternion::Euler(s.defaultSunEuler) * Vector3::forward);
    L.sunColor = Rgb(s.defaultSunColor, s.defaultSunIntensity);
  }
  // The eight lights whose reach comes closest to the camera.
  auto reach = [&](const Light* l) { return Vector3::Distance(l->transform().position(), camPos) - l->range; };
  // Ranks by distance minus range, not by distance alone: a light 30 m away with range 25 scores 5
  // and beats one 10 m away with range 2, which scores 8. A negative score means the camera is
  // inside the light's range.
  std::stable_sort(local.begin(), local.end(), [&](const Light* a, const Light* b) { return reach(a) < reach(b); });
  L.lightCount = static_cast<int>(std::min<size_t>(local.size(), 8));
  for (int i = 0; i < L.lightCount; ++i) {
    const Light* l = local[static_cast<size_t>(i)];
    const Vector3 p = l->transform().position();
    L.lightPosRange[i] = {p.x, p.y, p.z, l->range};
    L.lightColor[i] = glm::vec4(Rgb(l->color, l->intensity), 1.0f);
    if (l->type == LightType::Spot) {
      const Vector3 f = l->transform().forward();
      // Stores the cosine of half the cone angle: a 60 degree spot gives cos 30, about 0.866. The
      // clamp keeps the half angle between 0.5 and 89.5 degrees, so the cosine stays above 0.
      L.lightSpot[i] = {f.x, f.y, f.z, std::cos(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad)};
    } else {
      // A point light has no cone. No cosine is below -1, so -2 cannot be mistaken for a real cone
      // limit.
      L.lightSpot[i] = {0, 0, 0, -2.0f};
    }
  }
  L.fog = s.fog;
  L.fogStart = s.fogStartDistance;
  L.fogEnd = s.fogEndDistance;
  L.fogColor = Rgb(s.fogColor);
  return L;
}

}  // namespace

// Uses gl_ and window_ unchecked, so callers must test gl_ first.
void RenderSystem::DrawFrame() {
  // Raised before anything is stamped, so the first drawn frame is 1 and a stamp of 0 can mean
  // never.
  ++frame_;
  stats_ = RenderStats{};
  window_->MakeCurrent();
  gl_->BeginFrame(window_->drawableWidth(), window_->drawableHeight());
  const RenderSettings& s = settings();

  // Lamps: renderers on the entity of a light that is on glow in its colour.
  for (Light* l : lights_) {
    if (!l->glowRenderers || l->intensity <= 0) continue;
    std::vector<Renderer*> rs;
    l->entity().GetComponents<Renderer>(rs);
    // Glow follows intensity only up to 1: 0.5 halves the colour, while 3 gives the same full
    // colour as 1.
    const float k = std::min(1.0f, l->intensity);
    for (Renderer* r : rs) {
      r->glow = Color{l->color.r * k, l->color.g * k, l->color.b * k, 0};
      r->glowFrame = frame_;
    }
  }

  // Cameras into render textures first (the UI shows them this frame), then the window's.
  std::vector<Camera*> cams = Camera::allCameras();
  // The partition is stable, so the order from Camera::allCameras survives within both groups.
  std::stable_partition(cams.begin(), cams.end(), [](Camera* c) { return c->targetTexture != nullptr; });
  bool windowDrawn = false;
  RenderQueue queue;
  // Pass timing (diagnostics): each pass's section, ended by a wait for the GL.
  static const int renderSection = FrameProfiler::Section("render.RenderSystem");
  static const int sceneSection = FrameProfiler::Section("render.pass.scene", renderSection);
  static const int textureSection = FrameProfiler::Section("render.pass.textures", renderSection);
  static const int overlaySection = FrameProfiler::Section("render.pass.overlay", renderSection);
  static const int imguiSection = FrameProfiler::Section("render.pass.imgui", renderSection);
  static const int presentSection = FrameProfiler::Section("render.pass.present", renderSection);
  const bool timing = passTiming_;
  // Waits out GL work issued earlier, so that it is not charged to the first pass.
  if (timing) gl_->Finish();
  auto passSection = [timing](int section) { return timing ? section : -1; };
  for (Camera* cam : cams) {
    const Rect px = cam->pixelRect();
    // A camera with an empty rectangle is skipped before windowDrawn is set, so it does not count
    // as drawing the window.
    if (px.width <= 0 || px.height <= 0) continue;
    FrameProfiler::Scope passTimed(passSection(cam->targetTexture ? textureSection : sceneSection));
    gl_->BindTarget(cam->targetTexture.get());
    if (!cam->targetTexture) windowDrawn = true;
    // Depth and Nothing leave the colours of earlier cameras in place, which lets a later camera
    // draw over them.
    switch (cam->clearFlags) {
      case CameraClearFlags::Skybox: gl_->BeginPass(px, true, s.skyColor, true); break;
      case CameraClearFlags::SolidColor: gl_->BeginPass(px, true, cam->backgroundColor, true); break;
      case CameraClearFlags::Depth: gl_->BeginPass(px, false, Color::black, true); break;
      case CameraClearFlags::Nothing: gl_->BeginPass(px, false, Color::black, false); break;
    }
    queue.Clear();
    const Transform& t = cam->transform();
    queue.view.position = t.position();
    queue.view.forward = t.forward();
    queue.view.right = t.right();
    queue.view.up = t.up();
    queue.view.orthographic = cam->orthographic;
    queue.view.planes = cam->frustumPlanes();
    queue.view.cullingMask = cam->cullingMask.value;
    queue.view.frame = frame_;
    // Walks the live list, so bounds() and Submit() must not add or remove renderers. The try
    // block sits inside the loop so that one failing renderer is reported and the others still
    // draw.
    for (Renderer* r : renderers_) {
      const int layer = r->entity().layer();
      if (!cam->cullingMask.Contains(layer)) continue;
      try {
        if (cam->shapeTopLimit > 0 && !cam->WithinShapeTop(r->bounds(), layer)) continue;
        r->Submit(queue);
      } catch (const std::exception& e) {
        Dispatch::ReportError("render", r, e.what());
      }
    }
    queue.Sort();
    gl_->DrawQueue(queue, cam->worldToClipMatrix(), BuildLighting(*cam, lights_, s), stats_);
    stats_.cameras += 1;
    if (timing) gl_->Finish();
  }
  // Without a window camera the image is still cleared to the sky colour, so overlays do not land
  // on leftovers. The warning is given once and rearmed when a camera draws again.
  if (!windowDrawn) {
    gl_->BindTarget(nullptr);
    gl_->BeginPass(Rect{0, 0, static_cast<float>(gl_->width()), static_cast<float>(gl_->height())}, true, s.skyColor, true);
    if (!warnedNoCamera_) {
      Log::Warning("render: no camera draws into the window");
      warnedNoCamera_ = true;
    }
  } else {
    warnedNoCamera_ = false;
  }

  {
    FrameProfiler::Scope passTimed(passSection(overlaySection));
    gl_->BeginOverlay();
    // Works on a copy so that a pass may add or remove passes; one removed during the loop still
    // runs this frame.
    const std::vector<Overlay> passes = overlays_;
    for (const Overlay& o : passes) {
      try {
        o.fn();
      } catch (const std::exception& e) {
        Log::Error(std::string("render: overlay pass failed: ") + e.what());
      }
    }
    if (timing) gl_->Finish();
  }
  if (imguiEnabled_ && imguiReady_) {
    FrameProfiler::Scope passTimed(passSection(imguiSection));
    // ImGui needs this order: both backends start their frame before ImGui::NewFrame, and the draw
    // data exists only after ImGui::Render.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (World* w = World::TryCurrent()) {
      static const int guiSection = FrameProfiler::Section("render.gui", FrameProfiler::Section("render.RenderSystem"));
      FrameProfiler::Scope timed(guiSection);
      w->RunGui();
    }
    ImGui::Render();
    gl_->BeginOverlay();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (timing) gl_->Finish();
  }
  FrameProfiler::Scope presentTimed(passSection(presentSection));
  gl_->Present(*window_);
  if (timing) gl_->Finish();
  // Set last, so during the draw lastRenderedFrame() still names the frame before.
  lastRendered_ = frame_;
}

int RenderSystem::AddOverlayPass(std::function<void()> pass) {
  const int id = nextOverlay_++;
  overlays_.push_back({id, std::move(pass)});
  return id;
}

void RenderSystem::RemoveOverlayPass(int id) {
  std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// ---------------------------------------------------------------- screenshots

bool RenderSystem::CaptureFrame(FrameCapture& out) {
  if (!gl_) return false;
  // Nothing has been drawn yet, so one frame is drawn now, whatever the draw filter says.
  if (lastRendered_ == 0) DrawFrame();
  window_->MakeCurrent();
  return gl_->ReadMain(out);
}

bool RenderSystem::CaptureTexture(const RenderTexture& texture, FrameCapture& out) {
  if (!gl_) return false;
  window_->MakeCurrent();
  return gl_->ReadTexture(texture, out);
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  if (!gl_) {
    Log::Error("screenshot " + path + ": no window (headless runs draw nothing)");
    return false;
  }
  FrameCapture shot;
  if (!CaptureFrame(shot)) {
    Log::Error("screenshot " + path + ": the frame could not be read back");
    return false;
  }
  if (!shot.WritePng(path)) return false;
  Log::Info("screenshot written: " + path);
  return true;
}

// ---------------------------------------------------------------- registration

void RenderSystem::AddCamera(Camera& c) {
  if (std::find(cameras_.begin(), cameras_.end(), &c) == cameras_.end()) cameras_.push_back(&c);
}
void RenderSystem::RemoveCamera(Camera& c) { std::erase(cameras_, &c); }

void RenderSystem::AddRenderer(Renderer& r) {
  // AddSlotted has this test too, but the push into trails_ below needs it here, or a second call
  // would list a trail twice.
  if (r.renderSlot >= 0) return;
  AddSlotted(renderers_, r, r.renderSlot);
  if (auto* t = dynamic_cast<TrailRenderer*>(&r)) trails_.push_back(t);
}
void RenderSystem::RemoveRenderer(Renderer& r) {
  if (r.renderSlot < 0) return;
  RemoveSlotted(renderers_, r, r.renderSlot, &Renderer::renderSlot);
  if (auto* t = dynamic_cast<TrailRenderer*>(&r)) std::erase(trails_, t);
}

void RenderSystem::AddLight(Light& l) { AddSlotted(lights_, l, l.renderSlot); }
void RenderSystem::RemoveLight(Light& l) { RemoveSlotted(lights_, l, l.renderSlot, &Light::renderSlot); }

// particleSlot indexes this list only and is separate from renderSlot, which indexes renderers_.
void RenderSystem::AddParticleSystem(ParticleSystem& p) { AddSlotted(particles_, p, p.particleSlot); }
void RenderSystem::RemoveParticleSystem(ParticleSystem& p) {
  RemoveSlotted(particles_, p, p.particleSlot, &ParticleSystem::particleSlot);
}

void RenderSystem::AddEnvironment(RenderEnvironment& e) {
  // Adding an environment again moves it to the end, and settings() reads the last entry, so it
  // takes over.
  std::erase(environments_, &e);
  environments_.push_back(&e);
}
void RenderSystem::RemoveEnvironment(RenderEnvironment& e) { std::erase(environments_, &e); }

}  // namespace engine
