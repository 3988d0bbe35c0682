/*
 * Draws camera passes into an off-screen main target or a render texture, then shows the result or
 * reads it back. After a successful Init, a frame runs through BeginFrame, then BindTarget,
 * BeginPass and DrawQueue for a camera, then BeginOverlay and Present. The GL names of meshes and
 * render textures are kept by those objects and made on first use; a generation number shared
 * through detail tells whether they belong to this renderer's context. Names waiting for deletion
 * sit in a shared queue that is emptied here, with the context current.
 */
#include "engine/render/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

// Init increments this before reading it, so the first renderer gets generation 1 and 0 stays free
// to mean that no renderer is live.
uint32_t g_nextGeneration = 0;

// GL takes byte offsets into the bound buffer through a pointer parameter, hence the cast.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

// Returns 0 on failure, which can't be mistaken for a shader because GL never hands out 0 as a
// shader name.
GLuint Compile(GLenum kind, const char* source, const char* label) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    Log::Error(std::string("render: shader ") + label + " does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, const char* label) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, label);
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, label);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader merely marks it; GL frees it together with the program, so nobody
  // has to keep the shader names.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof(log), nullptr, log);
    Log::Error(std::string("render: program ") + label + " does not link: " + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Interleaved layout of the mesh vertex buffer: ten floats, 40 bytes, with the normal at byte 12
// and the colour at byte 24. The attribute pointers in EnsureMesh must agree with it in component
// counts and types.
struct PackedVertex {
  float px, py, pz;
  float nx, ny, nz;
  float r, g, b, a;
};

}  // namespace

bool GLRenderer::Init(std::string& version, std::string& renderer) {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString can return null, which must not reach std::string.
  version = v ? v : "";
  renderer = r ? r : "";
  // epoxy reports the version as major * 10 + minor, so 3.3 is 33 and 4.1 is 41.
  if (epoxy_gl_version() < 33) {
    Log::Error("render: OpenGL 3.3 is needed, the context offers " + version);
    return false;
  }
  litProgram_ = Link(shaders::kLitVertex, shaders::kLitFragment, "lit");
  sunProgram_ = Link(shaders::kSunVertex, shaders::kSunFragment, "sun");
  effectProgram_ = Link(shaders::kEffectVertex, shaders::kEffectFragment, "effect");
  if (!litProgram_ || !sunProgram_ || !effectProgram_) return false;
  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  // These lists fill the uniform structs by position, so their order must match the field order in
  // the header. A uniform the linker dropped gives -1, which the glUniform calls silently ignore.
  lit_ = {u(litProgram_, "uWorldToClip"), u(litProgram_, "uCamera"),        u(litProgram_, "uSunDirection"),
          u(litProgram_, "uSunColor"),    u(litProgram_, "uAmbient"),       u(litProgram_, "uLightCount"),
          u(litProgram_, "uLightPosRange"), u(litProgram_, "uLightColor"), u(litProgram_, "uLightSpot"),
          u(litProgram_, "uFog"),         u(litProgram_, "uFogColor")};
  sun_ = {u(sunProgram_, "uWorldToClip"), u(sunProgram_, "uSunDirection"), u(sunProgram_, "uSunColor"),
          u(sunProgram_, "uAmbient")};
  fx_ = {u(effectProgram_, "uWorldToClip"), u(effectProgram_, "uCamera"), u(effectProgram_, "uFog"),
         u(effectProgram_, "uFogColor")};

  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &effectVao_);
  glGenBuffers(1, &effectBuffer_);
  // The vertex array records the buffer name along with each pointer. DrawQueue can therefore grow
  // the storage of effectBuffer_ later and still bind just this vertex array.
  glBindVertexArray(effectVao_);
  glBindBuffer(GL_ARRAY_BUFFER, effectBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), Offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), Offset(offsetof(EffectVertex, r)));
  glBindVertexArray(0);

  // A fresh number makes the names cached under an earlier context count as stale: EnsureMesh and
  // BindTarget compare against it and build new objects.
  generation_ = ++g_nextGeneration;
  detail::GpuGeneration() = generation_;
  // Names queued under an earlier context are dropped, not deleted: the same numbers may now
  // belong to live objects of this one.
  detail::Garbage() = detail::GpuGarbage{};
  return true;
}

GLRenderer::~GLRenderer() {
  if (generation_ == 0) return;
  // The context must still be current here, since the queue and the renderer's own objects are
  // deleted through it.
  FreeGarbage();
  if (litProgram_) glDeleteProgram(litProgram_);
  if (sunProgram_) glDeleteProgram(sunProgram_);
  if (effectProgram_) glDeleteProgram(effectProgram_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteBuffers(1, &effectBuffer_);
  glDeleteVertexArrays(1, &effectVao_);
  if (mainFbo_) glDeleteFramebuffers(1, &mainFbo_);
  if (mainColor_) glDeleteTextures(1, &mainColor_);
  if (mainDepth_) glDeleteRenderbuffers(1, &mainDepth_);
  // Meshes and textures still alive keep stale names; the generation tells them to upload anew.
  if (detail::GpuGeneration() == generation_) detail::GpuGeneration() = 0;
  detail::Garbage() = detail::GpuGarbage{};
}

void GLRenderer::FreeGarbage() {
  detail::GpuGarbage& g = detail::Garbage();
  if (!g.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
  if (!g.vertexArrays.empty()) glDeleteVertexArrays(static_cast<GLsizei>(g.vertexArrays.size()), g.vertexArrays.data());
  if (!g.framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(g.framebuffers.size()), g.framebuffers.data());
  if (!g.textures.empty()) glDeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
  if (!g.renderbuffers.empty()) glDeleteRenderbuffers(static_cast<GLsizei>(g.renderbuffers.size()), g.renderbuffers.data());
  // Emptying the queue matters as much as deleting: GL may reuse a freed name, and a second delete
  // would then destroy a live object.
  g = detail::GpuGarbage{};
}

void GLRenderer::BeginFrame(int w, int h) {
  FreeGarbage();
  // A window without area would give zero-sized attachments and an incomplete framebuffer, so 0 ×
  // 0 becomes 1 × 1.
  EnsureMainTarget(std::max(1, w), std::max(1, h));
}

void GLRenderer::EnsureMainTarget(int w, int h) {
  // An unchanged size returns without touching any GL binding. On a resize the three names are
  // kept and just their storage is specified anew, so mainFbo_ stays valid.
  if (mainFbo_ && w == mainW_ && h == mainH_) return;
  if (!mainFbo_) glGenFramebuffers(1, &mainFbo_);
  if (!mainColor_) glGenTextures(1, &mainColor_);
  if (!mainDepth_) glGenRenderbuffers(1, &mainDepth_);
  glBindTexture(GL_TEXTURE_2D, mainColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // There is a single mip level, and GL's default minifying filter expects a full chain; without
  // this the texture would count as incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, mainDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mainColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mainDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("render: the main target is incomplete");
  mainW_ = w;
  mainH_ = h;
}

void GLRenderer::BindTarget(const RenderTexture* texture) {
  if (!texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
    return;
  }
  detail::GpuTarget& t = texture->gpu();
  if (t.generation != generation_) t = detail::GpuTarget{};  // names of an old context
  // The generation check has to come first: names from an old context must not be released as if
  // they were ours. After a size change the released target is rebuilt by the block below.
  if (t.fbo && (t.width != texture->width() || t.height != texture->height())) detail::Release(t);
  if (!t.fbo) {
    // Frees what is queued before allocating, so that old storage doesn't linger beside the new
    // until the next BeginFrame.
    FreeGarbage();
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping stops filtering at one edge from picking up pixels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture->width(), texture->height());
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("render: render texture '" + texture->name + "' is incomplete");
    t.width = texture->width();
    t.height = texture->height();
    // The stamp and the stored size are what later calls compare to decide on reuse, and what
    // ReadTexture goes by.
    t.generation = generation_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
}

// Acts on the framebuffer currently bound, so BindTarget comes first. The casts drop fractions: x
// = 10.7 starts at pixel 10.
void GLRenderer::BeginPass(const Rect& px, bool clearColor, Color c, bool clearDepth) {
  const auto x = static_cast<GLint>(px.x), y = static_cast<GLint>(px.y);
  const auto w = static_cast<GLsizei>(px.width), h = static_cast<GLsizei>(px.height);
  glViewport(x, y, w, h);
  // State left by overlay drawing (the UI, ImGui) must not leak into the scene.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // glClear obeys the write masks, so they must be open before the clear; with depth writes off,
  // clearing depth would do nothing.
  glDepthMask(GL_TRUE);
  if (clearColor || clearDepth) {
    // glClear ignores the viewport. The scissor confines it to this camera's rect, leaving the
    // pixels of other cameras on the same target alone.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    // Alpha is cleared to 1 whatever c.a holds.
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0u) | (clearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0u));
  }
  glDisable(GL_SCISSOR_TEST);
}

// Brings the GPU copy up to date with the mesh and returns whether there is something to draw. On
// an upload it changes the array buffer binding and leaves no vertex array bound, so callers bind
// theirs afterwards.
bool GLRenderer::EnsureMesh(const Mesh& mesh) {
  detail::GpuMesh& g = mesh.gpu();
  if (g.generation != generation_) g = detail::GpuMesh{};  // names of an old context
  if (g.vao && g.version == mesh.version()) return g.drawable;
  g.version = mesh.version();
  // Stays false until the upload is complete, so the early return below also stops the drawing of
  // an older, valid version.
  g.drawable = false;

  const auto& v = mesh.vertices();
  const auto& tri = mesh.triangles();
  const size_t n = v.size();
  std::string problem;
  // The indices are checked here because GL would otherwise fetch vertices from outside the
  // buffer. Only the first problem found is reported.
  if (tri.size() % 3 != 0) problem = std::to_string(tri.size()) + " triangle indices is not a multiple of 3";
  for (int i : tri)
    if (problem.empty() && (i < 0 || static_cast<size_t>(i) >= n))
      problem = "triangle index " + std::to_string(i) + " outside the " + std::to_string(n) + " vertices";
  if (!problem.empty()) {
    Log::Error("render: mesh '" + mesh.name + "' is not drawn: " + problem);
    return false;
  }
  std::vector<Vector3> normals = mesh.normals();
  if (normals.size() != n) {
    if (!normals.empty())
      Log::Warning("render: mesh '" + mesh.name + "' has " + std::to_string(normals.size()) + " normals for " +
                   std::to_string(n) + " vertices; computing them");
    normals.assign(n, Vector3::zero);
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
      const auto a = static_cast<size_t>(tri[i]), b = static_cast<size_t>(tri[i + 1]), c = static_cast<size_t>(tri[i + 2]);
      // The cross product is left unnormalised: its length is twice the triangle's area, so larger
      // faces weigh more in the sum. Right-angled legs of 2 and 1 contribute length 2, legs of 1
      // and 1 contribute 1. Vertices shared by several triangles come out smoothly shaded.
      const Vector3 f = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
      normals[a] += f;
      normals[b] += f;
      normals[c] += f;
    }
    for (Vector3& nn : normals) nn = nn.normalized();
  }
  const auto& colors = mesh.colors();
  const bool hasColors = colors.size() == n;
  // Having no colours is normal and quietly gives white; any other wrong count is reported.
  if (!colors.empty() && !hasColors)
    Log::Warning("render: mesh '" + mesh.name + "' has " + std::to_string(colors.size()) + " colours for " +
                 std::to_string(n) + " vertices; ignoring them");
  std::vector<PackedVertex> packed(n);
  for (size_t i = 0; i < n; ++i) {
    const Color c = hasColors ? colors[i] : Color::white;
    packed[i] = {v[i].x, v[i].y, v[i].z, normals[i].x, normals[i].y, normals[i].z, c.r, c.g, c.b, c.a};
  }
  // Names are made once per context; later versions of the mesh replace the contents of the same
  // buffers.
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    g.generation = generation_;
  }
  // The hint tells the driver whether to expect frequent re-uploads.
  const GLenum usage = mesh.isDynamic() ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  // The element buffer binding is part of the vertex array's state, so the array must be bound
  // before the index buffer, and is unbound at the end so that later bindings can't alter it.
  // Slots 0 to 2 are set here, 3 to 8 by BindInstances.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(PackedVertex)), packed.data(), usage);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex), Offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(PackedVertex), Offset(offsetof(PackedVertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(PackedVertex), Offset(offsetof(PackedVertex, r)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  // The signed indices are drawn as GL_UNSIGNED_INT, which works because negative ones were
  // rejected above.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(tri.size() * sizeof(int)), tri.data(), usage);
  glBindVertexArray(0);
  g.indexCount = static_cast<int>(tri.size());
  // An empty triangle list passes the checks, since 0 is a multiple of 3, but there is nothing to
  // draw and callers skip it.
  g.drawable = g.indexCount > 0;
  return g.drawable;
}

void GLRenderer::BindInstances(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const size_t base = first * sizeof(InstanceData);
  // A matrix attribute takes one slot per column: slots 3 to 6 read at 0, 16, 32 and 48 bytes from
  // the instance's start, so the matrix must stay first in InstanceData.
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(3 + i);
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + i * sizeof(glm::vec4)));
    // Divisor 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(3 + i, 1);
  }
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, color)));
  glVertexAttribDivisor(7, 1);
  glEnableVertexAttribArray(8);
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + offsetof(InstanceData, emission)));
  glVertexAttribDivisor(8, 1);
}

void GLRenderer::DrawQueue(const RenderQueue& q, const glm::mat4& worldToClip, const PassLighting& L, RenderStats& stats) {
  // One upload of every instance of the pass: opaque groups first, then blended meshes.
  std::vector<InstanceData> all;
  size_t total = 0;
  for (const auto& g : q.groups) total += g.instances.size();
  all.reserve(total + q.blended.size());
  std::vector<size_t> groupStart;
  groupStart.reserve(q.groups.size());
  for (const auto& g : q.groups) {
    // Groups of 3 and 2 instances start at 0 and 3, and the first blended mesh follows at 5.
    groupStart.push_back(all.size());
    all.insert(all.end(), g.instances.begin(), g.instances.end());
  }
  // One entry per blended item keeps the indices aligned with q.blended; entries for effects stay
  // 0 and are not read.
  std::vector<size_t> blendedStart(q.blended.size(), 0);
  for (size_t i = 0; i < q.blended.size(); ++i)
    if (q.blended[i].kind == RenderQueue::Blended::Kind::Mesh) {
      blendedStart[i] = all.size();
      all.push_back(q.blended[i].instance);
    }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const size_t bytes = all.size() * sizeof(InstanceData);
  // Growing at least twofold keeps a slowly rising count from reallocating each frame: needing
  // 1200 bytes with 1000 available allocates 2000. The capacity never shrinks.
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), all.data());
  if (!q.effectVertices.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, effectBuffer_);
    const size_t fxBytes = q.effectVertices.size() * sizeof(EffectVertex);
    if (fxBytes > effectCapacity_) {
      effectCapacity_ = std::max(fxBytes, effectCapacity_ * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(fxBytes), q.effectVertices.data());
    stats.effectVertices += static_cast<int>(q.effectVertices.size());
  }

  // Without a point or spot light in reach of the view and without fog, the light is the same
  // for every pixel of a face's vertex: the per-vertex program draws the same picture for less.
  const bool sunOnly = L.lightCount == 0 && !L.fog;
  // Uniform values stay in a program between passes, so choosing a program also reloads all of its
  // values for this camera.
  auto setLit = [&] {
    if (sunOnly) {
      glUseProgram(sunProgram_);
      glUniformMatrix4fv(sun_.worldToClip, 1, GL_FALSE, &worldToClip[0][0]);
      glUniform3fv(sun_.sunDirection, 1, &L.sunDirection[0]);
      glUniform3fv(sun_.sunColor, 1, &L.sunColor[0]);
      glUniform3fv(sun_.ambient, 1, &L.ambient[0]);
      return;
    }
    glUseProgram(litProgram_);
    glUniformMatrix4fv(lit_.worldToClip, 1, GL_FALSE, &worldToClip[0][0]);
    glUniform3fv(lit_.camera, 1, &L.camera[0]);
    glUniform3fv(lit_.sunDirection, 1, &L.sunDirection[0]);
    glUniform3fv(lit_.sunColor, 1, &L.sunColor[0]);
    glUniform3fv(lit_.ambient, 1, &L.ambient[0]);
    glUniform1i(lit_.lightCount, L.lightCount);
    // All eight slots of the PassLighting arrays are sent whatever the count; lightCount travels
    // separately.
    glUniform4fv(lit_.lightPosRange, 8, &L.lightPosRange[0][0]);
    glUniform4fv(lit_.lightColor, 8, &L.lightColor[0][0]);
    glUniform4fv(lit_.lightSpot, 8, &L.lightSpot[0][0]);
    // Start and end go in x and y, and z is the on/off switch.
    glUniform4f(lit_.fog, L.fogStart, L.fogEnd, L.fog ? 1.0f : 0.0f, 0.0f);
    glUniform3fv(lit_.fogColor, 1, &L.fogColor[0]);
  };
  auto setEffect = [&] {
    glUseProgram(effectProgram_);
    glUniformMatrix4fv(fx_.worldToClip, 1, GL_FALSE, &worldToClip[0][0]);
    glUniform3fv(fx_.camera, 1, &L.camera[0]);
    glUniform4f(fx_.fog, L.fogStart, L.fogEnd, L.fog ? 1.0f : 0.0f, 0.0f);
    glUniform3fv(fx_.fogColor, 1, &L.fogColor[0]);
  };

  // Front faces are clockwise in the engine's frame (see Mesh.h); the view flip keeps that on screen.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  setLit();
  for (size_t gi = 0; gi < q.groups.size(); ++gi) {
    const auto& g = q.groups[gi];
    // This comes before the bindings below because an upload disturbs them. A skipped group's
    // instances remain in the buffer, so the starts of the other groups still hold.
    if (!EnsureMesh(*g.mesh)) continue;
    if (g.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    glBindVertexArray(g.mesh->gpu().vao);
    BindInstances(groupStart[gi]);
    glDrawElementsInstanced(GL_TRIANGLES, g.mesh->gpu().indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(g.instances.size()));
    stats.drawCalls += 1;
    stats.instances += static_cast<int>(g.instances.size());
    // A mesh of 36 indices drawn 10 times adds 36 / 3 * 10 = 120.
    stats.triangles += g.mesh->gpu().indexCount / 3 * static_cast<int>(g.instances.size());
  }

  if (!q.blended.empty()) {
    glEnable(GL_BLEND);
    // Depth is still tested, so opaque surfaces hide blended ones, but not written, so blended
    // items don't cut each other out. They are drawn in the order the queue gives.
    glDepthMask(GL_FALSE);
    // Starting at 0 makes the first item load its program; after that, uniforms are reloaded just
    // when the kind changes. Mesh, mesh, effect costs one setLit and one setEffect.
    int program = 0;  // 1 lit, 2 effect
    for (size_t i = 0; i < q.blended.size(); ++i) {
      const auto& b = q.blended[i];
      // Additive items add their alpha-scaled colour to what is there. The others blend colour as
      // usual but take source alpha at full weight, which keeps an opaque target opaque: 0.5 over
      // 1 gives 0.5 + 1 * 0.5 = 1, not 0.75.
      if (b.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      if (b.kind == RenderQueue::Blended::Kind::Mesh) {
        if (!EnsureMesh(*b.mesh)) continue;
        if (program != 1) setLit();
        program = 1;
        if (b.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glBindVertexArray(b.mesh->gpu().vao);
        BindInstances(blendedStart[i]);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->gpu().indexCount, GL_UNSIGNED_INT, nullptr, 1);
        stats.instances += 1;
        stats.triangles += b.mesh->gpu().indexCount / 3;
      } else {
        if (program != 2) setEffect();
        program = 2;
        glDisable(GL_CULL_FACE);
        glBindVertexArray(effectVao_);
        // Each effect is a run of vertices within the single upload made above.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
        stats.triangles += static_cast<int>(b.vertexCount / 3);
      }
      stats.drawCalls += 1;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glUseProgram(0);
}

void GLRenderer::BeginOverlay() {
  glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
  glViewport(0, 0, mainW_, mainH_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // The same blending as for non-additive items, so overlay drawing leaves the target's alpha
  // opaque too.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GLRenderer::Finish() { glFinish(); }

void GLRenderer::Present(Window& window) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mainFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Normally a one-to-one copy; if the drawable's size differs from the main target's, the picture
  // is stretched to fill it.
  glBlitFramebuffer(0, 0, mainW_, mainH_, 0, 0, window.drawableWidth(), window.drawableHeight(), GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  // Rebinding the main target keeps later GL calls from landing in the window's own framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
  window.SwapBuffers();
}

bool GLRenderer::ReadMain(FrameCapture& out) {
  if (!mainFbo_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
  out.width = mainW_;
  out.height = mainH_;
  out.rgba.assign(static_cast<size_t>(mainW_) * static_cast<size_t>(mainH_) * 4, 0);
  // Rows must arrive without padding to fit the buffer. At width 3 a row is 12 bytes; an alignment
  // of 8 left by other code would spread it to 16 and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, mainW_, mainH_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return true;
}

bool GLRenderer::ReadTexture(const RenderTexture& texture, FrameCapture& out) {
  const detail::GpuTarget& t = texture.gpu();
  // A texture that has not been bound as a target under this context has no pixels to read; out is
  // then left untouched.
  if (!t.fbo || t.generation != generation_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  // The size comes from the target as last built, which is what the framebuffer really holds.
  out.width = t.width;
  out.height = t.height;
  out.rgba.assign(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, mainFbo_);
  return true;
}

}  // namespace engine
