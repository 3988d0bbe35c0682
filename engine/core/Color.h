/*
 * Defines a small colour value with named constants, blending, channelwise arithmetic and glm
 * conversions. The operators treat alpha like the other channels and clamp nothing, so sums can
 * exceed 1; WithAlpha sets alpha on its own. Equality is tolerant rather than exact.
 */
#pragma once
// Linear RGBA colour, each channel a float (0..1 for displayable values; HDR may exceed 1).

#include <iosfwd>

#include <glm/vec4.hpp>

#include "engine/core/Mathf.h"

namespace engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // Opaque by default, so a default-made Color equals black, not clear.
  float a = 1.0f;

  // Only declared here, because Color is still incomplete inside its own body; the constexpr
  // definitions follow the struct.
  static const Color white;   // (1, 1, 1, 1)
  static const Color black;   // (0, 0, 0, 1)
  static const Color red;     // (1, 0, 0, 1)
  static const Color green;   // (0, 1, 0, 1)
  static const Color blue;    // (0, 0, 1, 1)
  static const Color yellow;  // (1, 1, 0, 1)
  static const Color cyan;    // (0, 1, 1, 1)
  static const Color magenta; // (1, 0, 1, 1)
  static const Color gray;    // (0.5, 0.5, 0.5, 1)
  static const Color clear;   // (0, 0, 0, 0)

  /// This colour with its alpha replaced (fades).
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  /// Channelwise a + (b − a)·t with t clamped to 0..1.
  static constexpr Color Lerp(Color from, Color to, float t) { return LerpUnclamped(from, to, Mathf::Clamp01(t)); }
  // Outside 0..1 this extrapolates: from 0 to 1 at t = 2 gives 2.
  static constexpr Color LerpUnclamped(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }
};

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
/// Channelwise product (tinting).
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
// Scales alpha too: white * 0.5 has alpha 0.5.
constexpr Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
constexpr Color operator*(float s, Color c) { return c * s; }
// A zero divisor is not caught: at run time channels become infinite or NaN.
constexpr Color operator/(Color c, float s) { return {c.r / s, c.g / s, c.b / s, c.a / s}; }
/// Equal when the squared channel distance is below 1e-10, as for vectors.
constexpr bool operator==(Color x, Color y) {
  const Color d = x - y;
  // One channel off by 0.000005 gives 2.5e-11, so equal; off by 0.00002 gives 4e-10, so different.
  // Tolerant equality is not transitive, which rules it out for hash keys.
  return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

inline glm::vec4 ToGlm(Color c) { return {c.r, c.g, c.b, c.a}; }
inline Color ColorFromGlm(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

std::ostream& operator<<(std::ostream& os, Color c);

}  // namespace engine
