/*
 * Holds GLSL 3.30 sources for three pairs of stages: instanced meshes lit per pixel, instanced
 * meshes lit per vertex, and effect vertices that take no light. Both mesh vertex stages paste in
 * the same macro, so attribute locations 0 to 8 and the model and normal helpers stay identical
 * and one vertex layout can feed either. Within a pair, an input that the fragment stage reads
 * needs an output of the same name and type in its vertex stage, or the program does not link.
 */
#include "engine/render/Shaders.h"

namespace engine::shaders {

// The vertex inputs of the instanced lit passes (mesh attributes, then one model matrix, colour
// and emission per instance) and the instance's model and normal, shared by their vertex stages.
#define INSTANCED_INPUTS \
  "layout(location = 0) in vec3 aPosition;\n" \
  "layout(location = 1) in vec3 aNormal;\n" \
  "layout(location = 2) in vec4 aColor;\n" \
  "layout(location = 3) in vec4 iModel0;\n" \
  "layout(location = 4) in vec4 iModel1;\n" \
  "layout(location = 5) in vec4 iModel2;\n" \
  "layout(location = 6) in vec4 iModel3;\n" \
  "layout(location = 7) in vec4 iColor;\n" \
  "layout(location = 8) in vec4 iEmission;\n" \
  "uniform mat4 uWorldToClip;\n" \
  "// The model matrix of an instance and its normal: rotation times scale, so dividing by the\n" \
  "// squared axis lengths gives the inverse transpose.\n" \
  "mat4 InstanceModel() { return mat4(iModel0, iModel1, iModel2, iModel3); }\n" \
  "vec3 InstanceNormal(mat4 model) {\n" \
  "  mat3 m = mat3(model);\n" \
  "  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));\n" \
  "  return m * (aNormal / max(s2, vec3(1e-8)));\n" \
  "}\n"

// The version directive has to come before any other GLSL, so it is a separate literal ahead of
// the macro. The normal goes out without being normalised, since interpolation would change its
// length anyway. With a scale of (2, 1, 1) and no rotation, the normal (1, 1, 0) is divided to
// (0.25, 1, 0) and multiplied back to (0.5, 1, 0), which is perpendicular to the stretched
// surface.
const char* const kLitVertex = "#version 330 core\n" INSTANCED_INPUTS R"(out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
void main() {
  mat4 model = InstanceModel();
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = InstanceNormal(model);
  vColor = aColor * iColor;
  vEmission = iEmission;
  gl_Position = uWorldToClip * world;
}
)";

// The normal is flipped on back faces, so both sides of a thin surface take light. Falloff is (1 -
// d / range) squared: 0.25 at half the range and 0 at its end, so skipping farther lights leaves
// no visible edge. A spot whose cosine is 0.5 fades in between 0.5 and 0.6. Emission w blends from
// the lit colour (0) to the plain colour (1) before the emission rgb is added. uLightCount must
// not exceed 8, the size of the light arrays.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
uniform vec3 uCamera;
uniform vec3 uSunDirection;   // direction the sunlight travels
uniform vec3 uSunColor;       // colour times intensity
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPosRange[8];  // xyz position, w range
uniform vec4 uLightColor[8];     // rgb colour times intensity
uniform vec4 uLightSpot[8];      // xyz direction, w cosine of the half angle (-2 = point light)
uniform vec4 uFog;               // x start, y end, z on
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDirection), 0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight = uLightPosRange[i].xyz - vWorld;
    float d = length(toLight);
    float range = uLightPosRange[i].w;
    if (d >= range) continue;
    vec3 l = toLight / max(d, 1e-4);
    float att = 1.0 - d / range;
    att *= att;
    if (uLightSpot[i].w > -1.5) {
      float c = dot(-l, uLightSpot[i].xyz);
      att *= smoothstep(uLightSpot[i].w, mix(uLightSpot[i].w, 1.0, 0.2), c);
    }
    light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
  }
  vec3 rgb = mix(vColor.rgb * light, vColor.rgb, vEmission.w) + vEmission.rgb;
  if (uFog.z > 0.5) {
    float f = clamp((distance(vWorld, uCamera) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, vColor.a);
}
)";

// A vertex stage cannot tell which way its triangle faces, so it computes both results. Flipping
// the normal only changes the sign of the sun term, which is why one dot product serves both
// sides.
const char* const kSunVertex = "#version 330 core\n" INSTANCED_INPUTS R"(uniform vec3 uSunDirection;   // direction the sunlight travels
uniform vec3 uSunColor;       // colour times intensity
uniform vec3 uAmbient;
out vec4 vFront;
out vec4 vBack;
void main() {
  mat4 model = InstanceModel();
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(InstanceNormal(model));
  vec4 c = aColor * iColor;
  float sun = dot(n, -uSunDirection);
  vec3 front = uAmbient + uSunColor * max(sun, 0.0);
  vec3 back = uAmbient + uSunColor * max(-sun, 0.0);
  vFront = vec4(mix(c.rgb * front, c.rgb, iEmission.w) + iEmission.rgb, c.a);
  vBack = vec4(mix(c.rgb * back, c.rgb, iEmission.w) + iEmission.rgb, c.a);
  gl_Position = uWorldToClip * world;
}
)";

const char* const kSunFragment = R"(#version 330 core
in vec4 vFront;
in vec4 vBack;
out vec4 fragColor;
void main() { fragColor = gl_FrontFacing ? vFront : vBack; }
)";

// There is no model matrix, so the position passes straight through for the fog distance. Location
// 1 is the colour here but the normal in the instanced passes, so the two need different vertex
// layouts.
const char* const kEffectVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uWorldToClip;
out vec3 vWorld;
out vec4 vColor;
void main() {
  vWorld = aPosition;
  vColor = aColor;
  gl_Position = uWorldToClip * vec4(aPosition, 1.0);
}
)";

// The fog formula matches kLitFragment, so effects and meshes at the same distance fade equally.
// With start 10 and end 30, a distance of 20 gives an even mix. Alpha is left alone, so fog tints
// a transparent effect without making it more opaque.
const char* const kEffectFragment = R"(#version 330 core
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uCamera;
uniform vec4 uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec3 rgb = vColor.rgb;
  if (uFog.z > 0.5) {
    float f = clamp((distance(vWorld, uCamera) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, vColor.a);
}
)";

}  // namespace engine::shaders
