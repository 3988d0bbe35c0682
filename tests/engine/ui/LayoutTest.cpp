// Canvas scaling and rect layout: anchors, pivot, size, rotation, scale; proportions across
// screen sizes.
#include <gtest/gtest.h>

#include "UITestScene.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

// Matching halfway gives the geometric mean of the two ratios to 960 x 540, not their average. For
// 1280 x 540 the ratios are 1.333 and 1, so the scale is sqrt(1.333), about 1.155, where the
// average would be 1.167. The last two cases each change one side only, to tell the two formulas
// apart.
TEST(CanvasTest, ScaleFollowsTheReferenceResolutionMatchingWidthAndHeightHalfway) {
  struct Case {
    int w, h;
    float scale;
  };
  test::UITestScene s;
  for (const Case c : {Case{960, 540, 1}, Case{1920, 1080, 2}, Case{480, 270, 0.5f}, Case{1280, 540, std::sqrt(1280.0f / 960)},
                       Case{960, 1080, std::sqrt(2.0f)}}) {
    EXPECT_NEAR(s.canvas->ScaleFactorFor(c.w, c.h), c.scale, 1e-4f) << c.w << " x " << c.h;
  }
  // With 1 only the height counts: 540 / 540 gives 1 even though the screen is wider than the
  // reference.
  s.canvas->matchWidthOrHeight = 1;
  EXPECT_NEAR(s.canvas->ScaleFactorFor(1280, 540), 1.0f, 1e-5f);
  // With scaling off, one canvas unit is one pixel at whatever size is passed.
  s.canvas->scaleWithScreenSize = false;
  EXPECT_EQ(s.canvas->ScaleFactorFor(1920, 1080), 1.0f);
}

TEST(RectTransformTest, AnchorsPivotAndSizePlaceTheRect) {
  test::UITestScene s;
  // The anchor is at (960, 0), so the centre lands on (900, 40) and the rect covers x 850 to 950
  // and y 15 to 65.
  Entity* corner = s.Add("Corner", {1, 0}, {-60, 40}, {100, 50});  // bottom-right anchor
  Entity* strip = s.Add("Strip", {0, 1}, {0, 0}, {0, 30});
  // With the anchors a full width apart, sizeDelta is added to that span: 960 + 0. The height has
  // no span, so it is sizeDelta alone. The pivot on the top edge makes the strip hang down, from
  // 540 to 510.
  test::UITestScene::Rt(strip)->anchorMax = {1, 1};
  test::UITestScene::Rt(strip)->pivot = {0.5f, 1};
  Entity* child = s.Add("Child", {0, 0}, {0, 0}, {10, 10}, corner);
  test::UITestScene::Rt(child)->pivot = {0, 0};
  // The anchors and pivots were changed after the entities were added, so the layout has to run
  // before the bounds are read.
  UISystem::Get().Layout();
  const Rect c = test::UITestScene::Rt(corner)->ScreenBounds();
  EXPECT_FLOAT_EQ(c.x, 960 - 60 - 50);
  EXPECT_FLOAT_EQ(c.y, 40 - 25);
  EXPECT_FLOAT_EQ(c.width, 100);
  const Rect st = test::UITestScene::Rt(strip)->ScreenBounds();
  EXPECT_FLOAT_EQ(st.x, 0);
  EXPECT_FLOAT_EQ(st.width, 960);
  EXPECT_FLOAT_EQ(st.yMax(), 540);
  EXPECT_FLOAT_EQ(st.height, 30);
  const Rect ch = test::UITestScene::Rt(child)->ScreenBounds();
  EXPECT_FLOAT_EQ(ch.x, c.x);  // the parent's lower-left corner
  EXPECT_FLOAT_EQ(ch.y, c.y);
}

TEST(RectTransformTest, RotationAndScaleTurnAboutThePivot) {
  test::UITestScene s;
  Entity* needle = s.Add("Needle", {0.5f, 0.5f}, {0, 0}, {100, 10});
  // The pivot is the middle of the left end and sits at (480, 270). Unturned, the needle covers x
  // 480 to 580 and y 265 to 275; turned by 90 degrees it covers x 475 to 485 and y 270 to 370.
  test::UITestScene::Rt(needle)->pivot = {0, 0.5f};
  needle->transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise: points up
  UISystem::Get().Layout();
  const Rect r = test::UITestScene::Rt(needle)->ScreenBounds();
  EXPECT_NEAR(r.x, 475, 1e-3f);
  EXPECT_NEAR(r.width, 10, 1e-3f);
  EXPECT_NEAR(r.y, 270, 1e-3f);
  EXPECT_NEAR(r.height, 100, 1e-3f);
  // The first point is inside the turned rect only and the second inside the unturned one only, so
  // a hit test that ignored the rotation would fail both checks.
  EXPECT_TRUE(test::UITestScene::Rt(needle)->ContainsScreenPoint({480, 360}));
  EXPECT_FALSE(test::UITestScene::Rt(needle)->ContainsScreenPoint({560, 270}));

  needle->transform().SetLocalEulerAngles({0, 0, 0});
  // Scaling keeps the pivot fixed. As that is the left end, x stays at 480 and the right end moves
  // in, from 580 to 530.
  needle->transform().SetLocalScale({0.5f, 1, 1});  // a bar scaled like the boost bar
  UISystem::Get().Layout();
  EXPECT_NEAR(test::UITestScene::Rt(needle)->ScreenBounds().width, 50, 1e-3f);
  EXPECT_NEAR(test::UITestScene::Rt(needle)->ScreenBounds().x, 480, 1e-3f);
}

TEST(RectTransformTest, TheHudKeepsItsProportionsAt1920x1080) {
  // The same canvas laid out at two screen sizes: every rect scales by exactly 2.
  test::UITestScene s;
  Entity* stick = s.Add("Stick", {0, 0}, {120, 120}, {160, 160});
  Entity* jump = s.Add("Jump", {1, 0}, {-80, 90}, {90, 90});
  Entity* bar = s.Add("Bar", {0, 1}, {20, -20}, {200, 16});
  test::UITestScene::Rt(bar)->pivot = {0, 1};
  for (Entity* e : {stick, jump, bar}) e->AddComponent<Image>();
  // Lays out the same entities again at the given size and returns copies of their bounds, so the
  // second layout can't alter the first result. It also shows that nothing from the smaller layout
  // lingers.
  auto bounds = [&](int w, int h) {
    UISystem::Get().Layout(w, h);
    std::vector<Rect> out;
    for (Entity* e : {stick, jump, bar}) out.push_back(test::UITestScene::Rt(e)->ScreenBounds());
    return out;
  };
  const auto small = bounds(960, 540);
  const auto large = bounds(1920, 1080);
  for (size_t i = 0; i < small.size(); ++i) {
    EXPECT_FLOAT_EQ(large[i].x, small[i].x * 2);
    EXPECT_FLOAT_EQ(large[i].y, small[i].y * 2);
    EXPECT_FLOAT_EQ(large[i].width, small[i].width * 2);
    EXPECT_FLOAT_EQ(large[i].height, small[i].height * 2);
  }
}

TEST(RectTransformTest, CanvasesLoadFromSceneFiles) {
  test::UITestScene s;
  const Json doc = Json::parse(R"({"entities": [
    {"id": 1, "name": "Hud", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
      {"id": 2, "name": "Bar", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0], "sizeDelta": [0, 20], "pivot": [0.5, 0]}},
        {"type": "Image", "fields": {"color": "#FF000080", "type": 3, "fillAmount": 0.5, "sprite": "rounded"}}]}]}]})");
  s.f.LoadJson(doc, "Hud");
  UISystem::Get().Layout(1920, 1080);
  // The bar's anchors span the bottom edge, so it takes the full 1920. Its height of 20 units
  // doubles to 40, which shows that a canvas loaded without any fields still scales with the
  // screen.
  Entity* bar = s.f.world.Find("Bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(test::UITestScene::Rt(bar)->ScreenBounds().width, 1920);
  EXPECT_FLOAT_EQ(test::UITestScene::Rt(bar)->ScreenBounds().height, 40);
  // The last two hex digits are the alpha: 80 is 128 of 255.
  EXPECT_NEAR(bar->GetComponent<Image>()->color.a, 128.0f / 255, 1e-3f);
}

TEST(RectTransformTest, AHiddenPanelMovedWhileHiddenIsInPlaceTheMomentItIsShownBeforeAnyFrameLaysItOut) {
  // The frame's layout skips inactive subtrees; showing one lays it out from its parent at once,
  // top down, as an every-entity layout would have had it.
  test::UITestScene s;
  // The holder has no RectTransform of its own, so the panel's anchors must resolve against the
  // canvas through it.
  Entity* holder = s.f.Create("Holder");  // a plain entity between the canvas and the panel
  holder->transform().SetParent(&s.canvasEntity->transform(), false);
  Entity* panel = s.Add("Panel", {0, 0}, {200, 100}, {100, 50}, holder);
  Entity* button = s.Add("Button", {1, 1}, {-10, -10}, {20, 20}, panel);
  panel->SetActive(false);
  UISystem::Get().Layout();
  // Both changes are made while the panel is inactive, one on the panel and one on its child, so
  // showing it has to refresh the whole subtree and not just its root.
  test::UITestScene::Rt(panel)->anchoredPosition = {400, 300};
  test::UITestScene::Rt(button)->sizeDelta = {30, 30};
  UISystem::Get().Layout(1920, 1080);  // the screen doubled while the panel was hidden
  panel->SetActive(true);
  // The bounds are read straight after SetActive, with no Layout call in between; adding one here
  // would hide what the test checks.
  const Rect b = test::UITestScene::Rt(button)->ScreenBounds();
  EXPECT_FLOAT_EQ(b.width, 60);
  // In canvas units the panel's right edge is 400 + 50 = 450. The button's centre is 10 to the
  // left at 440, its half width of 15 brings its edge to 455, and the doubled screen makes that
  // 910.
  EXPECT_FLOAT_EQ(b.xMax(), 2 * (400 + 50 - 10 + 15));
  EXPECT_FLOAT_EQ(b.yMax(), 2 * (300 + 25 - 10 + 15));
  const Rect before = b;
  // A regular layout must reproduce the same position, or the panel would jump one frame after
  // being shown.
  UISystem::Get().Layout(1920, 1080);
  const Rect after = test::UITestScene::Rt(button)->ScreenBounds();
  EXPECT_FLOAT_EQ(after.x, before.x);
  EXPECT_FLOAT_EQ(after.y, before.y) << "the frame's layout agrees";
}

}  // namespace
}  // namespace engine
