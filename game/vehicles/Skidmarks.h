#pragma once
// Owner of every tyre mark in the scene: a ring buffer of mark sections and one world-space mesh
// that draws each section chained to its predecessor as a quad. Opacity lives in the alpha of
// the black vertex colours (the renderer's material blends by vertex alpha), so a mark fades in
// and out with the slip that made it. When the buffer wraps, the oldest sections are overwritten
// and a section whose predecessor is gone is no longer drawn, so old marks vanish piece by piece.
// The mesh is rebuilt at most once per frame, only after a section was added.

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"
#include "engine/render/Vector4.h"

namespace game {

struct markSection {
  engine::Vector3 pos;      // centre on the ground (lifted by groundOffset)
  engine::Vector3 normal;   // ground normal
  engine::Vector4 tangent;  // (side direction, 1)
  engine::Vector3 posl;     // left edge point
  engine::Vector3 posr;     // right edge point
  float intensity = 0.0f;   // opacity 0..1
  int64_t lastIndex = -1;   // total index of the previous section of the strip, -1 at a strip's start
};

class Skidmarks : public engine::Component {
 public:
  int maxMarks = 1024;         // ring buffer size in sections (at least 1)
  float markWidth = 0.275f;    // m, width of a mark
  float groundOffset = 0.02f;  // m, lift of the mark along the ground normal
  float minDistance = 0.1f;    // m, designer setting kept with the marks (not read)
  bool skidmake = false;       // state: the wheels in the scene have been given their mark makers

  /// Stores a section at `pos` on ground with `normal`, chained to the section with total index
  /// `lastIndex` (-1 starts a strip); `intensity` is clamped to at most 1. Returns the new
  /// section's total index, or -1 (nothing stored) for a negative intensity.
  int64_t AddSkidMark(const engine::Vector3& pos, const engine::Vector3& normal, float intensity, int64_t lastIndex);

  /// Total sections ever added.
  int64_t numMarksAdded() const { return numMarks; }
  /// The ring buffer slot that holds total index `index`.
  const markSection& Section(int64_t index) const;
  /// Rebuilds the mesh now when a section was added since the last rebuild (normally once per
  /// frame after the updates).
  void RebuildIfUpdated();
  /// Logs "Skidmarks: <n> sections" (total sections added so far), for scripted runs.
  void LogCount();

  static void Reflect(engine::TypeBuilder<Skidmarks>& t);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  int Slot(int64_t index) const { return static_cast<int>(index % static_cast<int64_t>(skidmarks.size())); }
  void AttachWheels();
  void RebuildMesh();

  int64_t numMarks = 0;                // total sections ever added; the next goes to slot numMarks mod maxMarks
  std::vector<markSection> skidmarks;  // the ring buffer
  bool updated = false;                // a section was added since the last rebuild
};

}  // namespace game
