// render_frame: what drawing the city costs. The City scene (the generated city and the gameplay
// layer, with the hero) in a 960 x 540 window (SDL_VIDEODRIVER=offscreen when there is no display:
// Mesa's llvmpipe draws on the CPU), seen through the scene's main camera after a warm-up (behind
// the hero, at street level, downtown) or from --eye/--at. Two numbers per frame, each ended by
// glFinish so the drawing itself is inside the time:
//   engine: RenderSystem::RenderFrame() (culling, batching, instanced draws, lights, fog, overlay)
//   bare:   the triangles the engine's pass for the window's camera draws (every renderer's
//           submission to that camera's queue: meshes, the jointed figures at their level of
//           detail, effects), pre-transformed to world space, in two glDrawArrays (one-sided,
//           then double-sided) with a position-and-colour shader
// The engine frame also draws the map cameras, the HUD and the debug GUI: their cost is part of
// the ratio, and the engine's triangles are printed per camera kind.
//
//   SDL_VIDEODRIVER=offscreen build-perf/bench/render_frame/render_frame [--frames 300]
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BenchReport.h"
#include "CityBoot.h"
#include "Flags.h"
#include "Population.h"
#include "engine/core/Entity.h"
#include "engine/core/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"

#include <glm/gtc/type_ptr.hpp>

using namespace engine;

namespace {

bool ParseVector(const std::string& text, Vector3& out) {
  std::stringstream s(text);
  char c1 = 0, c2 = 0;
  return static_cast<bool>(s >> out.x >> c1 >> out.y >> c2 >> out.z) && c1 == ',' && c2 == ',';
}

struct BareScene {
  GLuint program = 0, vao = 0, vbo = 0;
  GLint mvp = -1;
  int vertices = 0;
};

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "render_frame: shader: %s\n", log);
  }
  return s;
}

/// The triangles the engine's pass for `camera` draws, in world space, each vertex with its
/// instance's colour: the camera's view is filled into a queue by every registered renderer (mesh
/// renderers, the jointed figures at the level of detail they choose, lines, trails, particles),
/// exactly as the render system fills it, then every instance's mesh is pre-transformed.
/// Double-sided triangles go after the others (`doubleSidedFrom`, drawn without face culling).
BareScene BuildBare(RenderSystem& rs, const Camera& camera, int& renderers, int& doubleSidedFrom) {
  RenderQueue queue;
  const Transform& t = camera.transform();
  queue.view.position = t.position();
  queue.view.forward = t.forward();
  queue.view.right = t.right();
  queue.view.up = t.up();
  queue.view.orthographic = camera.orthographic;
  queue.view.planes = camera.frustumPlanes();
  queue.view.cullingMask = camera.cullingMask.value;
  queue.view.frame = rs.currentFrame();
  auto items = [&] {
    size_t n = queue.blended.size() + queue.effectVertices.size();
    for (const auto& g : queue.groups) n += g.instances.size();
    return n;
  };
  renderers = 0;
  for (Renderer* r : rs.renderers()) {
    if (!camera.cullingMask.Contains(r->entity().layer())) continue;
    const size_t before = items();
    r->Submit(queue);
    if (items() > before) ++renderers;
  }
  std::vector<float> single, twoSided;  // x y z r g b
  auto addMesh = [&](const Mesh& mesh, const InstanceData& d, bool doubleSided) {
    std::vector<float>& out = doubleSided ? twoSided : single;
    for (int index : mesh.triangles()) {
      const Vector3 v = mesh.vertices()[static_cast<size_t>(index)];
      const glm::vec4 p = d.model * glm::vec4(v.x, v.y, v.z, 1.0f);
      out.insert(out.end(), {p.x, p.y, p.z, d.color.x, d.color.y, d.color.z});
    }
  };
  for (const auto& g : queue.groups)
    for (const InstanceData& d : g.instances) addMesh(*g.mesh, d, g.doubleSided);
  for (const auto& b : queue.blended) {
    if (b.kind == RenderQueue::Blended::Kind::Mesh) {
      addMesh(*b.mesh, b.instance, b.doubleSided);
      continue;
    }
    for (uint32_t i = 0; i < b.vertexCount; ++i) {
      const EffectVertex& v = queue.effectVertices[b.firstVertex + i];
      twoSided.insert(twoSided.end(), {v.x, v.y, v.z, v.r, v.g, v.b});
    }
  }
  doubleSidedFrom = static_cast<int>(single.size() / 6);
  std::vector<float> data = std::move(single);
  data.insert(data.end(), twoSided.begin(), twoSided.end());
  BareScene b;
  b.vertices = static_cast<int>(data.size() / 6);
  const GLuint vs = Compile(GL_VERTEX_SHADER,
                            "#version 330 core\n"
                            "layout(location=0) in vec3 p; layout(location=1) in vec3 c; uniform mat4 mvp; out vec3 vc;\n"
                            "void main() { vc = c; gl_Position = mvp * vec4(p, 1.0); }\n");
  const GLuint fs = Compile(GL_FRAGMENT_SHADER,
                            "#version 330 core\nin vec3 vc; out vec4 o; void main() { o = vec4(vc, 1.0); }\n");
  b.program = glCreateProgram();
  glAttachShader(b.program, vs);
  glAttachShader(b.program, fs);
  glLinkProgram(b.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  b.mvp = glGetUniformLocation(b.program, "mvp");
  glGenVertexArrays(1, &b.vao);
  glBindVertexArray(b.vao);
  glGenBuffers(1, &b.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  return b;
}

void DrawBare(const BareScene& b, int doubleSidedFrom, const Camera& camera, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glClearColor(0.5f, 0.6f, 0.7f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(b.program);
  const glm::mat4 m = camera.worldToClipMatrix();
  glUniformMatrix4fv(b.mvp, 1, GL_FALSE, glm::value_ptr(m));
  glBindVertexArray(b.vao);
  glDrawArrays(GL_TRIANGLES, 0, doubleSidedFrom);
  if (b.vertices > doubleSidedFrom) {
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, doubleSidedFrom, b.vertices - doubleSidedFrom);
  }
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Flags flags;
  flags.Value("frames", "300", "frames measured for each of the two draws")
      .Value("warmup", "3", "game time run before measuring (the camera settles behind the hero), seconds")
      .Value("width", "960", "window width, px")
      .Value("height", "540", "window height, px")
      .Value("eye", "", "camera position x,y,z (default: the scene's main camera after the warm-up)")
      .Value("at", "", "point the camera looks at x,y,z (with --eye)")
      .Switch("no-hud", "hide the HUD canvases and the debug GUI pass (the 3-D scene alone)")
      .Switch("no-imgui", "leave out the debug GUI pass only (its cost is the difference)")
      .Value("map-interval", "2", "frames per redraw of the mini-map's camera (the HUD's GameUI.miniMapFrameInterval)")
      .Value("pedestrians", "0", "pedestrians (templates Pedestrian_*) spawned within --radius of the hero")
      .Value("radius", "60", "placement radius for --pedestrians, m")
      .Value("screenshot", "", "PNG of the last engine frame")
      .Value("json", "render_frame.json", "machine-readable results ('' for none)");
  std::string error;
  if (!flags.Parse(argc, argv, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetEchoLevel(LogLevel::Error);
  bench::CityBoot boot;
  if (!boot.Boot(1, error)) {
    std::fprintf(stderr, "render_frame: %s\n", error.c_str());
    return 2;
  }
  World& world = boot.world();
  RenderSystem& rs = RenderSystem::Instance();
  WindowOptions wo;
  wo.width = flags.Int("width");
  wo.height = flags.Int("height");
  wo.hidden = true;
  if (!rs.OpenWindow(wo)) {
    std::fprintf(stderr, "render_frame: no OpenGL 3.3 window (set SDL_VIDEODRIVER=offscreen)\n");
    return 2;
  }
  Input::SetScreenSize(wo.width, wo.height);
  if (!boot.LoadScene("City", error)) {
    std::fprintf(stderr, "render_frame: %s\n", error.c_str());
    return 2;
  }
  if (flags.Int("pedestrians") > 0) {
    bench::StreetNetwork streets;  // unused by walkers; placement wants one
    Entity* hero = world.FindWithTag("Player");
    bench::Population population(streets, hero ? hero->transform().position() : Vector3::zero,
                                 static_cast<float>(flags.Number("radius")));
    const bench::SpawnReport r = population.Spawn(bench::PopulationKinds()[0], flags.Int("pedestrians"), bench::SpawnOptions{});
    std::printf("pedestrians: %d of %d%s%s\n", r.spawned, r.requested, r.note.empty() ? "" : ", ", r.note.c_str());
  }
  const float frameTime = 1.0f / 30.0f;
  const int warmup = static_cast<int>(flags.Number("warmup") / frameTime + 0.5);
  for (int i = 0; i < std::max(warmup, 1); ++i) world.Frame(frameTime);
  Camera* camera = Camera::main();
  if (!camera) {
    std::fprintf(stderr, "render_frame: the scene has no main camera\n");
    return 2;
  }
  if (!flags.Get("eye").empty()) {
    Vector3 eye, at;
    if (!ParseVector(flags.Get("eye"), eye) || !ParseVector(flags.Get("at").empty() ? "0,0,0" : flags.Get("at"), at)) {
      std::fprintf(stderr, "render_frame: --eye and --at take x,y,z\n");
      return 2;
    }
    // The camera is the game's: its follow script would move it back, so it is taken off.
    for (const auto& c : camera->entity().components())
      if (c.get() != camera) c->SetEnabled(false);
    camera->transform().SetPosition(eye);
    camera->transform().LookAt(at);
  }
  if (flags.On("no-hud")) {
    for (Canvas* c : world.FindObjectsOfType<Canvas>())
      if (!c->transform().parent() || !c->transform().parent()->entity().GetComponentInParent<Canvas>()) c->entity().SetActive(false);
    rs.SetImGuiEnabled(false);
  }
  if (flags.On("no-imgui")) rs.SetImGuiEnabled(false);
  const Vector3 eye = camera->transform().position();
  const Vector3 look = camera->transform().forward();

  const int frames = flags.Int("frames");
  // The mini-map's camera redraws every `map-interval` frames in the game (GameUI switches it on
  // for those frames only); the bench does the same, since no game frame runs while it measures.
  Camera* miniMap = nullptr;
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->targetTexture && c->targetTexture->name == "MiniMap") miniMap = c;
  const int mapInterval = std::max(1, flags.Int("map-interval"));
  auto setMiniMap = [&](int i) {
    if (miniMap) miniMap->SetEnabled(!flags.On("no-hud") && i % mapInterval == 0);
  };
  int mapTriangles = 0, mapDrawCalls = 0;
  setMiniMap(0);
  rs.RenderFrame();
  glFinish();
  if (miniMap && miniMap->enabled()) {
    // The window camera's share is known once the bare scene is built; keep the totals here.
    mapTriangles = rs.stats().triangles;
    mapDrawCalls = rs.stats().drawCalls;
  }
  setMiniMap(1);
  rs.RenderFrame();
  glFinish();
  const RenderStats stats = rs.stats();  // a frame without the mini-map
  mapTriangles = mapTriangles > 0 ? mapTriangles - stats.triangles : 0;
  mapDrawCalls = mapDrawCalls > 0 ? mapDrawCalls - stats.drawCalls : 0;
  int renderers = 0, doubleSidedFrom = 0;
  BareScene bare = BuildBare(rs, *camera, renderers, doubleSidedFrom);
  DrawBare(bare, doubleSidedFrom, *camera, wo.width, wo.height);
  glFinish();

  // The two draws alternate frame by frame, so both see the same load of a shared machine.
  std::vector<double> engineMs, bareMs;
  int64_t guiNs = 0;  // the OnGUI walk over the hierarchy
  for (int i = 0; i < frames; ++i) {
    setMiniMap(i);
    FrameProfiler::Reset();
    FrameProfiler::SetEnabled(true);
    int64_t t0 = FrameProfiler::Now();
    rs.RenderFrame();
    glFinish();
    engineMs.push_back(static_cast<double>(FrameProfiler::Now() - t0) * 1e-6);
    FrameProfiler::SetEnabled(false);
    for (const auto& sec : FrameProfiler::sections())
      if (sec.name == "render.gui") guiNs += sec.totalNs;
    t0 = FrameProfiler::Now();
    DrawBare(bare, doubleSidedFrom, *camera, wo.width, wo.height);
    glFinish();
    bareMs.push_back(static_cast<double>(FrameProfiler::Now() - t0) * 1e-6);
  }
  const double guiMs = frames > 0 ? static_cast<double>(guiNs) * 1e-6 / frames : 0;
  // Where the engine frame goes: the same frames again, each pass ended by glFinish.
  struct PassTime {
    const char* section;
    const char* label;
    double ms = 0;
  };
  std::vector<PassTime> passes = {{"render.pass.scene", "scene (the window's camera)"},
                                  {"render.pass.textures", "map cameras (into render textures)"},
                                  {"render.pass.overlay", "HUD (UI canvases)"},
                                  {"render.pass.imgui", "debug GUI (OnGUI walk + ImGui)"},
                                  {"render.pass.present", "present (copy to the window)"}};
  rs.SetPassTiming(true);
  FrameProfiler::Reset();
  FrameProfiler::SetEnabled(true);
  for (int i = 0; i < frames; ++i) {
    setMiniMap(i);
    rs.RenderFrame();
  }
  FrameProfiler::SetEnabled(false);
  rs.SetPassTiming(false);
  for (PassTime& p : passes)
    for (const auto& sec : FrameProfiler::sections())
      if (sec.name == p.section && frames > 0) p.ms = static_cast<double>(sec.totalNs) * 1e-6 / frames;
  setMiniMap(1);
  rs.RenderFrame();  // the screenshot shows the last engine frame, not the bare one
  if (!flags.Get("screenshot").empty() && !rs.SaveScreenshot(flags.Get("screenshot")))
    std::fprintf(stderr, "render_frame: could not write %s\n", flags.Get("screenshot").c_str());
  const bench::FrameStats e = bench::Summarize(engineMs), b = bench::Summarize(bareMs);
  const double ratio = b.p50 > 0 ? e.p50 / b.p50 : 0;
  std::printf("render_frame: %dx%d, %s (%s), camera at (%.1f, %.1f, %.1f) looking (%.2f, %.2f, %.2f)\n", wo.width,
              wo.height, rs.glRenderer().c_str(), rs.glVersion().c_str(), eye.x, eye.y, eye.z, look.x, look.y, look.z);
  std::printf("engine frame: %d draw calls, %d instances, %d triangles\n", stats.drawCalls, stats.instances, stats.triangles);
  const int bareTriangles = bare.vertices / 3;
  std::printf("engine frame: %d triangles through the window's camera, %d through the other cameras; the mini-map "
              "(every %d frames): %d triangles in %d draw calls\n",
              bareTriangles, stats.triangles - bareTriangles, mapInterval, mapTriangles, mapDrawCalls);
  std::printf("bare draw: the window camera's %d triangles from %d renderers, in two draw calls\n", bareTriangles, renderers);
  bench::PrintFrameStats("engine RenderFrame + glFinish", e);
  bench::PrintFrameStats("bare glDrawArrays + glFinish", b);
  std::printf("OnGUI walk over %zu entities: %.3f ms per frame\n", world.AllEntities().size(), guiMs);
  std::printf("engine passes, each ended by glFinish (mean ms per frame):");
  for (const PassTime& p : passes) std::printf("  %s %.3f", p.label, p.ms);
  std::printf("\n");
  std::printf("SUMMARY render_frame engine_p50=%.3f bare_p50=%.3f ratio=%.2f triangles=%d entities=%zu\n", e.p50, b.p50,
              ratio, stats.triangles, world.AllEntities().size());
  const std::string jsonPath = flags.Get("json");
  if (!jsonPath.empty()) {
    Json out;
    out["benchmark"] = "render_frame";
    out["size"] = {wo.width, wo.height};
    out["glRenderer"] = rs.glRenderer();
    out["camera"] = {{"position", {eye.x, eye.y, eye.z}}, {"forward", {look.x, look.y, look.z}}};
    out["engine"] = bench::ToJson(e);
    out["bare"] = bench::ToJson(b);
    out["ratio"] = ratio;
    out["engineStats"] = {{"drawCalls", stats.drawCalls}, {"instances", stats.instances}, {"triangles", stats.triangles}};
    out["bareTriangles"] = bareTriangles;
    out["bareRenderers"] = renderers;
    out["miniMap"] = {{"interval", mapInterval}, {"triangles", mapTriangles}, {"drawCalls", mapDrawCalls}};
    out["guiWalkMs"] = guiMs;
    for (const PassTime& p : passes) out["passesMs"][p.section] = p.ms;
    std::ofstream f(jsonPath);
    f << out.dump(1) << "\n";
    if (!f) {
      std::fprintf(stderr, "render_frame: cannot write %s\n", jsonPath.c_str());
      return 2;
    }
  }
  return 0;
}
