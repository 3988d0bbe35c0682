#pragma once
// The OpenGL 3.3 core backend: shader programs, mesh and target uploads, drawing of a camera's
// queue, read-back and presentation. Only the render system uses it; every GL call of the engine
// (besides the UI's own drawing) lives in GLRenderer.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Color.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Rect.h"

namespace engine {

class Mesh;
class RenderQueue;
class RenderTexture;
class Window;
struct RenderStats;

/// Light and fog values for one camera pass.
struct PassLighting {
  glm::vec3 camera{0.0f};
  glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};
  glm::vec3 sunColor{1.0f};
  glm::vec3 ambient{0.4f};
  int lightCount = 0;
  glm::vec4 lightPosRange[8]{};
  glm::vec4 lightColor[8]{};
  glm::vec4 lightSpot[8]{};
  bool fog = false;
  float fogStart = 0, fogEnd = 0;
  glm::vec3 fogColor{0.0f};
};

class GLRenderer {
 public:
  GLRenderer() = default;
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  /// Compiles the programs and makes the buffers; false (logged) on failure.
  bool Init(std::string& version, std::string& renderer);
  /// Frees queued GL objects and sizes the main target to the window.
  void BeginFrame(int width, int height);
  int width() const { return mainW_; }
  int height() const { return mainH_; }

  /// Binds the render texture's target (made or remade as needed), or the main target for null.
  void BindTarget(const RenderTexture* texture);
  /// Sets viewport and scissor to the pixel rect and clears what the flags ask for.
  void BeginPass(const Rect& pixels, bool clearColor, Color color, bool clearDepth);
  void DrawQueue(const RenderQueue& queue, const glm::mat4& worldToClip, const PassLighting& lighting, RenderStats& stats);
  /// Main target bound, full viewport, GL state reset for 2D drawing (UI, ImGui).
  void BeginOverlay();
  /// Waits until the GL has drawn everything issued so far.
  void Finish();
  /// Copies the main target to the window and swaps.
  void Present(Window& window);

  bool ReadMain(FrameCapture& out);
  bool ReadTexture(const RenderTexture& texture, FrameCapture& out);

 private:
  bool EnsureMesh(const Mesh& mesh);
  void BindInstances(size_t firstInstance);
  void EnsureMainTarget(int width, int height);
  void FreeGarbage();

  uint32_t litProgram_ = 0, sunProgram_ = 0, effectProgram_ = 0;
  uint32_t instanceBuffer_ = 0;
  size_t instanceCapacity_ = 0;
  uint32_t effectVao_ = 0, effectBuffer_ = 0;
  size_t effectCapacity_ = 0;
  uint32_t mainFbo_ = 0, mainColor_ = 0, mainDepth_ = 0;
  int mainW_ = 0, mainH_ = 0;
  uint32_t generation_ = 0;
  struct LitUniforms {
    int worldToClip = -1, camera = -1, sunDirection = -1, sunColor = -1, ambient = -1, lightCount = -1,
        lightPosRange = -1, lightColor = -1, lightSpot = -1, fog = -1, fogColor = -1;
  } lit_;
  struct SunUniforms {
    int worldToClip = -1, sunDirection = -1, sunColor = -1, ambient = -1;
  } sun_;
  struct EffectUniforms {
    int worldToClip = -1, camera = -1, fog = -1, fogColor = -1;
  } fx_;
  std::vector<uint32_t> boundVaos_;
};

}  // namespace engine
