#pragma once
// What every city screenshot must show, judged from its pixels: the HUD's bars, stars and
// coin where the HUD template puts them (960 x 540, top-left origin), and a drawn scene rather
// than a blank screen or the sky alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screens/ScreenImage.h"

namespace skyreach::screens {

// HUD colours of content/templates/HUD.json.
inline const Rgb kBarGreen = Hex(0x2ECC40);    // a full bar (GameplayUIHandler.colorHigh)
inline const Rgb kStarYellow = Hex(0xF2C14E);  // a lit wanted star, the coin
inline const Rgb kMissionYellow = Hex(0xF2C14E);

// Regions of the HUD.
inline constexpr Box kHealthFill{58, 20, 286, 30};  // HealthBar (52,16) 240 x 18, less its 2 px frame
inline constexpr Box kEnergyFill{58, 45, 236, 51};  // EnergyBar (52,42) 190 x 12
inline constexpr Box kCoin{828, 21, 840, 33};       // CoinIcon, centre (834, 27)
inline constexpr Box kMiniMap{22, 72, 168, 196};    // the mini-map's picture (top-left), above its MAP label
inline constexpr int kStarY = 26;                   // wanted star centres: 480 + {-76, -38, 0, 38, 76}
inline constexpr int kStarX[5] = {404, 442, 480, 518, 556};
// The world behind the HUD: the middle band between the top bar and the bottom controls.
inline constexpr Box kWorld{0, 70, 960, 330};

inline Box StarCore(int i) { return {kStarX[i] - 4, kStarY - 4, kStarX[i] + 4, kStarY + 4}; }

/// A control at a point inside it, away from its label: its template colour, drawn with the
/// template's opacity over whatever the scene shows behind it.
struct Spot {
  const char* what;
  int x, y;
  Rgb colour;
  double alpha = 0.8;  // #...CC
};
/// Whether `c` can be `s.colour` at `s.alpha` over some background (each channel between the
/// colour over black and over white).
inline bool Shows(const Rgb& c, const Spot& s) {
  auto fits = [&](int v, int ch) {
    const double lo = s.alpha * ch, hi = lo + (1 - s.alpha) * 255;
    return v >= lo - 10 && v <= hi + 10;
  };
  return fits(c.r, s.colour.r) && fits(c.g, s.colour.g) && fits(c.b, s.colour.b);
}
// The on-foot buttons (HUD.json PlayerControls).
inline const Spot kOnFootControls[] = {{"JUMP", 826, 450, Hex(0x2E7BD9)}, {"RUN", 690, 460, Hex(0x3FA34D)},
                                       {"ROPE", 612, 344, Hex(0x8E5BD9)}, {"LASER", 725, 350, Hex(0xD9452E)},
                                       {"PUNCH", 830, 300, Hex(0xE08A1E)}};

// The driving controls (HUD.json CarControls, the cars' and bikes' panel) and the exit button.
inline const Spot kCarControls[] = {{"GAS", 880, 380, Hex(0x3FA34D)},
                                    {"BRAKE", 750, 420, Hex(0xD9452E)},
                                    {"STEER LEFT", 40, 445, Hex(0x2A3344)},
                                    {"EXIT", 860, 180, Hex(0xD9452E), 0.87}};
// The tachometer's dial (VehicleHud), left of the driving controls at the bottom centre.
inline const Spot kTachometer = {"TACHOMETER", 435, 385, Hex(0x10141C), 0.75};
// The helicopter's sticks (HUD.json HeliControls): the handles at rest in their rings.
inline const Spot kHeliControls[] = {{"FLY stick", 150, 400, Hex(0xF2F2F2), 0.87},
                                     {"UP / DOWN stick", 870, 400, Hex(0xF2F2F2), 0.87},
                                     {"TURN stick", 670, 440, Hex(0xF2F2F2), 0.87},
                                     {"EXIT", 860, 180, Hex(0xD9452E), 0.87}};

template <size_t N>
inline int ControlsShown(const ScreenImage& img, const Spot (&spots)[N]) {
  int shown = 0;
  for (const Spot& s : spots) shown += Shows(img.At(s.x, s.y), s) ? 1 : 0;
  return shown;
}
template <size_t N>
inline void ExpectControls(const ScreenImage& img, const std::string& name, const Spot (&spots)[N]) {
  for (const Spot& s : spots)
    EXPECT_TRUE(Shows(img.At(s.x, s.y), s)) << name << ": " << s.what << " at (" << s.x << ", " << s.y << ") is "
                                            << img.At(s.x, s.y) << ", not " << s.colour;
}

/// The number of lit wanted stars (their cores are star yellow).
inline int LitStars(const ScreenImage& img) {
  int lit = 0;
  for (int i = 0; i < 5; ++i) lit += img.ShareNear(StarCore(i), kStarYellow, 40) > 0.8 ? 1 : 0;
  return lit;
}

/// The city HUD's top bar: both bars green (the health bar full unless `fullHealth` is false),
/// the coin, `stars` lit stars, the mini-map drawn.
inline void ExpectTopBar(const ScreenImage& img, const std::string& name, int stars = 0, bool fullHealth = true) {
  SCOPED_TRACE(name);
  if (fullHealth) {
    EXPECT_GT(img.ShareNear(kHealthFill, kBarGreen, 40), 0.9) << "health bar fill " << img.Mean(kHealthFill);
  }
  EXPECT_GT(img.ShareNear(kEnergyFill, kBarGreen, 60), 0.5) << "energy bar fill " << img.Mean(kEnergyFill);
  EXPECT_GT(img.ShareNear(kCoin, kStarYellow, 40), 0.8) << "coin " << img.Mean(kCoin);
  EXPECT_EQ(LitStars(img), stars) << "wanted stars";
  EXPECT_GT(img.Colours(kMiniMap), 8u) << "the mini-map is blank";
}

/// A drawn 3D scene behind the HUD: varied colours, not one colour (the sky, a wall) everywhere.
inline void ExpectWorld(const ScreenImage& img, const std::string& name, const Box& world = kWorld) {
  SCOPED_TRACE(name);
  EXPECT_GT(img.Colours(world), 150u) << "the scene is nearly flat";
  EXPECT_LT(img.DominantShare(world), 0.9) << "one colour fills the view; mean " << img.Mean(world);
}

/// The HUD's big text (MissionText: "Mission Passed!", "Wasted!"), centred 90 px above the middle.
inline constexpr Box kBigText{250, 160, 710, 200};

/// Share of a region that is bright red (the laser's glow, the wasted tint's opposite).
inline bool IsRed(const Rgb& c) { return c.r > 200 && c.g < 150 && c.b < 150; }
inline bool IsWhite(const Rgb& c) { return std::min({c.r, c.g, c.b}) > 225; }
/// The cops' dark navy uniform (Cop.json), lit or in shade.
inline bool IsCopBlue(const Rgb& c) { return c.r < 40 && c.b < 100 && c.b > c.r + 15 && c.b > c.g + 10; }

}  // namespace skyreach::screens
