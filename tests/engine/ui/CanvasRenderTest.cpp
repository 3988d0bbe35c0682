// The UI drawn by GL into an offscreen window (SDL_VIDEODRIVER=offscreen): fill fractions and a
// test HUD at 960 x 540 and at 1920 x 1080. The PNGs are left in the test's working folder.
#include <gtest/gtest.h>

#include <cmath>

#include "UITestScene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/GUI.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Compares each colour channel on its own and ignores alpha. The default tolerance of 0.08 is
// about 20 steps of an 8-bit channel, which absorbs rounding and slight blending but still tells
// the test colours apart.
bool Near(Color a, Color b, float tol = 0.08f) {
  return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

// Open must succeed before Frame is called, since it sets render_. The pointer refers to a system
// in the scene's world, so it is only good while that scene lives; a test that builds a second
// scene calls Open again to replace it.
class CanvasRenderTest : public ::testing::Test {
 protected:
  /// Opens a hidden GL window of the given size; false when this machine has no GL.
  bool Open(test::UITestScene& s, int w, int h) {
    WindowOptions o;
    o.width = w;
    o.height = h;
    o.hidden = true;
    o.resizable = false;
    render_ = &s.f.world.GetOrAddSystem<RenderSystem>();
    if (!render_->OpenWindow(o)) return false;
    // The ImGui pass is off by default here, so captures hold just the scene and the canvas. The
    // label test switches it back on.
    render_->SetImGuiEnabled(false);
    Screen::NotifyWindowSize(w, h);
    return true;
  }
  // Runs one whole frame before reading the pixels, so changes made by the test are laid out and
  // drawn first. A failed capture is recorded as a test failure but does not stop the test, and
  // the capture is still returned.
  FrameCapture Frame(test::UITestScene& s, const std::string& png) {
    s.f.Step(1);
    FrameCapture cap;
    EXPECT_TRUE(render_->CaptureFrame(cap));
    cap.WritePng(png);
    return cap;
  }
  RenderSystem* render_ = nullptr;
};

TEST_F(CanvasRenderTest, AFilledImageShowsExactlyItsFraction) {
  test::UITestScene s;
  if (!Open(s, 960, 540)) GTEST_SKIP() << "no GL window here";
  Entity* bar = s.Add("Bar", {0.5f, 0.5f}, {0, 100}, {400, 60});  // x 280..680
  Image* fill = bar->AddComponent<Image>();
  fill->color = Color::red;
  fill->type = ImageType::Filled;
  fill->fillAmount = 0.3f;  // to x = 400
  Entity* dial = s.Add("Dial", {0.5f, 0.5f}, {0, -120}, {200, 200});  // 380..580, 50..250
  Image* radial = dial->AddComponent<Image>();
  radial->color = Color::blue;
  radial->type = ImageType::Filled;
  radial->fillMethod = FillMethod::Radial360;
  radial->fillOrigin = 2;  // from the top, clockwise
  radial->fillAmount = 0.25f;
  const FrameCapture cap = Frame(s, "ui_fill.png");
  ASSERT_FALSE(cap.empty());
  // The background is sampled in the upper left, away from both widgets, so the checks below don't
  // depend on a particular clear colour.
  const Color bg = cap.GetPixel(20, 520);
  // Horizontal: filled up to 30 % of the width, empty after.
  for (int x : {284, 330, 396}) EXPECT_TRUE(Near(cap.GetPixel(x, 370), Color::red)) << x;
  // The samples at 396 and 404 sit 4 pixels either side of the expected edge: 280 + 0.3 * 400 =
  // 400.
  for (int x : {404, 500, 676}) EXPECT_TRUE(Near(cap.GetPixel(x, 370), bg)) << x;
  int red = 0;
  // The scan starts 10 pixels before the bar and ends 10 after it, so red spilling outside would
  // be counted too. 30 % of 400 is 120 pixels, with 2 allowed for the edges.
  for (int x = 270; x < 690; ++x) red += Near(cap.GetPixel(x, 370), Color::red) ? 1 : 0;
  EXPECT_NEAR(red, 120, 2);
  // Radial: the top-right quarter only.
  EXPECT_TRUE(Near(cap.GetPixel(530, 200), Color::blue));
  // The dial's centre is (480, 150) and y grows upwards. The four samples lie 50 pixels from it on
  // both axes, about 71 from the centre and so well inside the radius of 100, one in each quarter.
  EXPECT_TRUE(Near(cap.GetPixel(430, 200), bg));
  EXPECT_TRUE(Near(cap.GetPixel(530, 100), bg));
  EXPECT_TRUE(Near(cap.GetPixel(430, 100), bg));
}

TEST_F(CanvasRenderTest, ARawImageShowsWhatAMapCameraRenderedIntoItsTexture) {
  test::UITestScene s;
  if (!Open(s, 960, 540)) GTEST_SKIP() << "no GL window here";
  auto map = RenderTexture::Create(128, 128, "TestMiniMap");
  Camera* cam = s.f.Create("MiniMapCamera")->AddComponent<Camera>();
  cam->orthographic = true;
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::magenta;
  cam->targetTexture = map;
  // Anchored to the top right corner, the view is centred on (870, 450) and covers x 790 to 950.
  // The sample at x 700 is therefore outside it and must not be magenta.
  Entity* view = s.Add("MiniMap", {1, 1}, {-90, -90}, {160, 160});
  view->AddComponent<RawImage>()->texture = map;
  s.f.Step(1);  // the camera renders the texture once
  const FrameCapture cap = Frame(s, "ui_rawimage.png");
  EXPECT_TRUE(Near(cap.GetPixel(870, 450), Color::magenta));
  EXPECT_FALSE(Near(cap.GetPixel(700, 450), Color::magenta));
}

/// A debug overlay as the gameplay writes one: black labels in 200 x 20 boxes.
class DebugLabels : public Component {
 protected:
  void OnGUI() override {
    GUI::contentColor = Color::black;
    GUI::Label({10, 30, 200, 20}, "FPS: 30.0");
    GUI::Label({10, 60, 200, 20}, "Vehicles: 12");
  }
};

TEST_F(CanvasRenderTest, DebugLabelsAreDrawnInTheirBoxesFromTheTopLeft) {
  test::UITestScene s;
  // Without a GUI frame the button reports no press and must not crash. This runs before the
  // window is opened, so it is checked even where GL is absent and the rest is skipped.
  EXPECT_FALSE(GUI::Button({0, 0, 10, 10}, "outside a frame"));
  if (!Open(s, 960, 540)) GTEST_SKIP() << "no GL window here";
  // Open turned ImGui off, and the OnGUI labels are drawn in its frame.
  render_->SetImGuiEnabled(true);
  s.f.Create("Debug")->AddComponent<DebugLabels>();
  const FrameCapture cap = Frame(s, "ui_debug_labels.png");
  auto darkIn = [&](int x0, int top, int w, int h) {
    int n = 0;
    // GUI boxes measure y down from the top while the capture counts rows up from the bottom. A
    // box with top 30 and height 20 covers rows 490 to 509.
    for (int y = 540 - top - h; y < 540 - top; ++y)
      for (int x = x0; x < x0 + w; ++x) n += Near(cap.GetPixel(x, y), Color::black, 0.3f) ? 1 : 0;
    return n;
  };
  EXPECT_GT(darkIn(10, 30, 200, 20), 30);
  EXPECT_GT(darkIn(10, 60, 200, 20), 30);
  // The boxes below and to the right of the labels are controls: no dark pixels there shows that
  // the counts above come from the text and not from the background.
  EXPECT_EQ(darkIn(10, 90, 200, 20), 0);
  EXPECT_EQ(darkIn(300, 30, 200, 20), 0);
}

/// The test HUD: a joystick, two buttons with labels, a health slider and a text label.
void BuildHud(test::UITestScene& s) {
  Entity* area = s.Add("StickArea", {0, 0}, {130, 130}, {200, 200});
  area->AddComponent<Image>()->color = Color::clear;
  Entity* ring = s.Add("Ring", {0.5f, 0.5f}, {0, 0}, {160, 160}, area);
  Image* ringImg = ring->AddComponent<Image>();
  ringImg->sprite = "circle";
  ringImg->color = Color{0.2f, 0.2f, 0.2f, 1};
  // The knob is a child of the ring and shares its centre at (130, 130). The ring's probe at (130,
  // 190) is 60 above that, past the knob's radius of 30 and within the ring's 80.
  Entity* knob = s.Add("Knob", {0.5f, 0.5f}, {0, 0}, {60, 60}, ring);
  Image* knobImg = knob->AddComponent<Image>();
  knobImg->sprite = "circle";
  knobImg->color = Color::white;
  auto* stick = area->AddComponent<FixedJoystick>();
  stick->background = test::UITestScene::Rt(ring);
  stick->handle = test::UITestScene::Rt(knob);

  const char* labels[2] = {"Jump", "Fire"};
  for (int i = 0; i < 2; ++i) {
    // The offsets count from the right edge, which puts the centres at x 880 and 750 at the
    // reference size. Buttons 110 wide and 130 apart leave a gap of 20.
    Entity* b = s.Add(labels[i], {1, 0}, {-80.0f - 130 * i, 90}, {110, 70});
    Image* img = b->AddComponent<Image>();
    img->sprite = "rounded";
    img->color = i == 0 ? Color{0.1f, 0.6f, 0.1f, 1} : Color{0.7f, 0.1f, 0.1f, 1};
    b->AddComponent<Button>();
    // The label is a child with the same size as its button, so centring the text in the label
    // centres it on the button.
    Entity* label = s.Add(std::string(labels[i]) + "Label", {0.5f, 0.5f}, {0, 0}, {110, 70}, b);
    Text* t = label->AddComponent<Text>();
    t->text = labels[i];
    t->fontSize = 24;
    t->fontStyle = FontStyle::Bold;
    t->alignment = TextAnchor::MiddleCenter;
  }

  Entity* bar = s.Add("Health", {0, 1}, {170, -40}, {300, 24});
  Image* back = bar->AddComponent<Image>();
  back->color = Color{0.1f, 0.1f, 0.1f, 1};
  Entity* fill = s.Add("Fill", {0, 0}, {0, 0}, {0, 0}, bar);
  // The fill starts out stretched over the bar, and the slider then sizes it through fillRect. The
  // bar covers x 20 to 320, so a value of 0.6 ends the green at 20 + 180 = 200, between the probes
  // at 195 and 250.
  test::UITestScene::Rt(fill)->Stretch();
  fill->AddComponent<Image>()->color = Color::green;
  auto* slider = bar->AddComponent<Slider>();
  slider->fillRect = test::UITestScene::Rt(fill);
  slider->value = 0.6f;

  // The box covers x 750 to 950. The text is right-aligned, so its ink falls in the right half,
  // which is where the test looks for it.
  Entity* coins = s.Add("Coins", {1, 1}, {-110, -40}, {200, 40});
  Text* ct = coins->AddComponent<Text>();
  ct->text = "130";
  ct->fontSize = 32;
  ct->color = Color::yellow;
  ct->alignment = TextAnchor::MiddleRight;
}

// Positions are given once at the reference size and multiplied by the scale, so the same table
// serves both resolutions.
struct Probe {
  const char* what;
  Vector2 at;  // canvas units (= pixels at 960 x 540)
  Color expected;
};

TEST_F(CanvasRenderTest, TheTestHudKeepsItsProportionsAt960x540And1920x1080) {
  const Probe probes[] = {
      {"knob centre", {130, 130}, Color::white},
      {"ring", {130, 190}, Color{0.2f, 0.2f, 0.2f, 1}},
      {"jump button", {880, 60}, Color{0.1f, 0.6f, 0.1f, 1}},
      {"fire button", {750, 120}, Color{0.7f, 0.1f, 0.1f, 1}},
      {"health filled", {40, 500}, Color::green},
      {"health filled near 60 %", {195, 500}, Color::green},
      {"health empty", {250, 500}, Color{0.1f, 0.1f, 0.1f, 1}},
  };
  // The captures outlive the scenes, which end with each pass of the loop, so the two sizes can be
  // compared pixel by pixel afterwards.
  std::vector<FrameCapture> caps;
  for (int scale : {1, 2}) {
    // A new scene is built for each size, so no layout or window state carries over from the
    // smaller one.
    test::UITestScene s(960 * scale, 540 * scale);
    if (!Open(s, 960 * scale, 540 * scale)) GTEST_SKIP() << "no GL window here";
    BuildHud(s);
    caps.push_back(Frame(s, "ui_hud_" + std::to_string(960 * scale) + ".png"));
    ASSERT_EQ(caps.back().width, 960 * scale);
    // The reference is taken after the push_back and dropped at the end of the pass. Holding it
    // across the next push_back could leave it dangling when the vector grows.
    const FrameCapture& cap = caps.back();
    for (const Probe& p : probes) {
      const Color got = cap.GetPixel(static_cast<int>(p.at.x * scale), static_cast<int>(p.at.y * scale));
      EXPECT_TRUE(Near(got, p.expected)) << p.what << " at scale " << scale << ": " << got;
    }
    // Text ink: the labels and the coin count leave bright pixels inside their boxes.
    auto inkIn = [&](Rect box, Color ink) {
      int n = 0;
      for (int y = static_cast<int>(box.y * scale); y < static_cast<int>(box.yMax() * scale); ++y)
        for (int x = static_cast<int>(box.x * scale); x < static_cast<int>(box.xMax() * scale); ++x)
          n += Near(cap.GetPixel(x, y), ink, 0.15f) ? 1 : 0;
      return n;
    };
    // The box surrounds the label's centre at (880, 90) and stays within the green button, so
    // white pixels in it can only be text.
    const int jumpInk = inkIn({850, 75, 60, 30}, Color::white);
    const int coinInk = inkIn({850, 480, 100, 40}, Color::yellow);
    // Ink is an area and grows with the square of the scale: more than 40 pixels at scale 1, more
    // than 160 at scale 2.
    EXPECT_GT(jumpInk, 40 * scale * scale) << "label 'Jump' at scale " << scale;
    EXPECT_GT(coinInk, 40 * scale * scale) << "coins at scale " << scale;
  }
  // Same proportions: every sampled point of the large frame matches the small one.
  ASSERT_EQ(caps.size(), 2u);
  int same = 0, total = 0;
  // Steps of 10 give 96 * 54 = 5184 samples. More than 5080 must agree, so up to 103 may differ,
  // which leaves room for shape edges and glyphs that rasterise differently at the two sizes.
  for (int y = 5; y < 540; y += 10)
    for (int x = 5; x < 960; x += 10) {
      ++total;
      // One pixel of the small frame corresponds to a 2 x 2 block of the large one that starts at
      // twice its coordinates.
      same += Near(caps[0].GetPixel(x, y), caps[1].GetPixel(2 * x, 2 * y), 0.1f) ? 1 : 0;
    }
  EXPECT_GT(same, total * 98 / 100) << same << " of " << total << " samples agree";
}

}  // namespace
}  // namespace engine
