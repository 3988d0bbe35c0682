#pragma once
// GLSL sources of the backend (kept at #version 330 core; Mesa grants a newer context, so the
// version line is what keeps the shaders portable).

namespace engine::shaders {

/// Lit meshes, instanced: model matrix, colour and emission per instance.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
/// Lit meshes under the sun and the ambient light alone (no point or spot light reaches the
/// view, no fog): the same light worked out per vertex, for the front and the back of the face,
/// so the fragment stage only picks a colour (a software rasteriser shades every pixel on the CPU).
extern const char* const kSunVertex;
extern const char* const kSunFragment;
/// Effects (lines, trails, particles): world-space vertices with colour, unlit, fogged.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;

}  // namespace engine::shaders
