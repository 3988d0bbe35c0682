// Widget geometry headless: fill amounts, sliders, text wrapping.
#include <gtest/gtest.h>

#include <filesystem>

#include "UITestScene.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"

namespace engine {
namespace {

// The rect is laid out once and the same image is then repopulated for each case. Changing the
// fill settings leaves the rect alone, so no further layout is needed.
TEST(ImageTest, AFilledImageCoversItsFillAmountOfTheRect) {
  test::UITestScene s;
  Entity* e = s.Add("Bar", {0.5f, 0.5f}, {0, 0}, {200, 100});
  Image* img = e->AddComponent<Image>();
  img->type = ImageType::Filled;
  UISystem::Get().Layout();
  // Radial fills sweep an angle: the area matches the amount at multiples of 1/8 turn; in
  // between it follows the rect's edge (22.5 degrees from the right edge: 0.125 · tan 22.5°).
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    float fraction;
  };
  // 0.0625 of a turn is 22.5 degrees. The swept triangle covers 0.125 · 0.4142 ≈ 0.0518 of the
  // rect, about 1036 of its 20000 square units, where a proportional fill would give 1250.
  const float partial = 0.125f * std::tan(3.14159265f / 8);
  // The last two cases hold the limits: amount 0 draws no area, and 1.7 is clamped to the full
  // rect instead of covering 34000.
  for (const Case c : {Case{FillMethod::Horizontal, 0, 0.3f, 0.3f}, Case{FillMethod::Horizontal, 1, 0.75f, 0.75f},
                       Case{FillMethod::Vertical, 0, 0.5f, 0.5f}, Case{FillMethod::Vertical, 1, 0.1f, 0.1f},
                       Case{FillMethod::Radial360, 0, 0.125f, 0.125f}, Case{FillMethod::Radial360, 2, 0.5f, 0.5f},
                       Case{FillMethod::Radial360, 3, 0.75f, 0.75f}, Case{FillMethod::Radial360, 1, 1.0f, 1.0f},
                       Case{FillMethod::Radial360, 1, 0.0625f, partial}, Case{FillMethod::Horizontal, 0, 0.0f, 0.0f},
                       Case{FillMethod::Horizontal, 0, 1.7f, 1.0f}}) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillAmount = c.amount;
    // A fresh list per case keeps earlier geometry out of the measured area.
    UIDrawList list;
    img->Populate(list, *test::UITestScene::Rt(e));
    EXPECT_NEAR(list.CoveredArea(), 200 * 100 * c.fraction, 1.0f)
        << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
  }
}

TEST(ImageTest, HorizontalFillGrowsFromItsOrigin) {
  test::UITestScene s;
  Entity* e = s.Add("Bar", {0, 0}, {100, 50}, {200, 100});
  Image* img = e->AddComponent<Image>();
  img->type = ImageType::Filled;
  // The fill method stays at its default, which must be horizontal for the edges expected below.
  img->fillAmount = 0.25f;
  UISystem::Get().Layout();
  for (int origin : {0, 1}) {
    img->fillOrigin = origin;
    UIDrawList list;
    img->Populate(list, *test::UITestScene::Rt(e));
    // Inverted start values make the checks fail if no vertices are produced.
    float minX = 1e9f, maxX = -1e9f;
    for (const UIVertex& v : list.vertices) {
      minX = std::min(minX, v.position.x);
      maxX = std::max(maxX, v.position.x);
    }
    // A quarter of 200 is 50, so origin 0 covers x from 0 to 50 and origin 1 covers 150 to 200.
    EXPECT_FLOAT_EQ(minX, origin == 0 ? 0.0f : 150.0f);
    EXPECT_FLOAT_EQ(maxX, origin == 0 ? 50.0f : 200.0f);
  }
}

TEST(SliderTest, TheFillSpansTheValueAndOutOfRangeValuesShowClamped) {
  test::UITestScene s;
  Entity* bar = s.Add("Health", {0, 1}, {120, -30}, {200, 20});
  auto* slider = bar->AddComponent<Slider>();
  Entity* fill = s.Add("Fill", {0, 0}, {0, 0}, {0, 0}, bar);
  test::UITestScene::Rt(fill)->Stretch();
  fill->AddComponent<Image>();
  slider->fillRect = test::UITestScene::Rt(fill);
  // -1 can't come from a clamped value, so it shows whether the listener ran.
  float changed = -1;
  slider->onValueChanged.AddListener([&](const float& v) { changed = v; });
  struct Case {
    float value, width;
  };
  // The expected width is 200 times the value clamped to 0..1. The final case leaves 0.25 behind,
  // so the later SetValue(-5) is a real change, down to 0.
  for (const Case c : {Case{0.5f, 100}, Case{1, 200}, Case{-0.3f, 0}, Case{2, 200}, Case{0.25f, 50}}) {
    slider->value = c.value;  // a direct write, as the HUD does
    // A direct write bypasses SetValue, so the layout pass has to carry the value into the fill's
    // rect.
    UISystem::Get().Layout();
    EXPECT_NEAR(test::UITestScene::Rt(fill)->ScreenBounds().width, c.width, 1e-3f) << c.value;
  }
  slider->SetValue(-5);
  EXPECT_EQ(slider->value, 0.0f);
  EXPECT_EQ(changed, 0.0f);
}

TEST(TextTest, LongTextWrapsAtTheRectWidthAndKeepsExplicitBreaks) {
  if (!std::filesystem::exists(Font::kRegularPath)) GTEST_FAIL() << "fonts-dejavu-core is not installed";
  test::UITestScene s;
  Entity* e = s.Add("Objective", {0.5f, 0.5f}, {0, 0}, {150, 100});
  Text* t = e->AddComponent<Text>();
  t->fontSize = 20;
  t->text = "Reach the marked building\nfast";
  const auto lines = t->Lines(150);
  // The sentence before the break must wrap into at least two lines, and "fast" adds another.
  // Asserting here also guards the call to back().
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "fast");
  for (const std::string& l : lines) EXPECT_LE(t->LineWidth(l), 150.0f) << l;
  EXPECT_GT(t->LineWidth("Mission Passed!"), t->LineWidth("Wasted!"));
  t->fontStyle = FontStyle::Bold;
  const float bold = t->LineWidth("Wasted!");
  t->fontStyle = FontStyle::Normal;
  EXPECT_GT(bold, t->LineWidth("Wasted!"));
  // Drawn glyphs stay inside the rect horizontally when centred.
  t->alignment = TextAnchor::MiddleCenter;
  UISystem::Get().Layout();
  UIDrawList list;
  t->Populate(list, *test::UITestScene::Rt(e));
  // Without this, an empty list would pass the loop below unchecked.
  ASSERT_FALSE(list.vertices.empty());
  for (const UIVertex& v : list.vertices) {
    // The centre of the 960 wide canvas is 480 and half the rect is 75, giving 405 to 555 with one
    // unit of slack each side.
    EXPECT_GE(v.position.x, 480 - 75 - 1);
    EXPECT_LE(v.position.x, 480 + 75 + 1);
  }
}

}  // namespace
}  // namespace engine
