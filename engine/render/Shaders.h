#pragma once
// GLSL sources of the backend (kept at #version 330 core; Mesa grants a newer context, so the
// version line is what keeps the shaders portable).

namespace engine::shaders {

/// Lit meshes, instanced: model matrix, colour and emission per instance.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
/// Effects (lines, trails, particles): world-space vertices with colour, unlit, fogged.
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;

}  // namespace engine::shaders
