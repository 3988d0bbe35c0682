// The maps: the mini-map camera and the player icon follow the hero above the map plane (the
// icon points the hero's way, the mini-map turns with the on-foot camera), what the maps show
// lives on the layer the main camera leaves out, each map camera draws only while its map is on
// screen, and mission markers sit over their beacons at a constant size, pinned to the
// mini-map's edge when they lie beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "VehicleHudScene.h"
#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "game/vehicles/MapIcon.h"
#include "game/vehicles/MapMarker.h"

using namespace engine;
using namespace game;
using game::test::HudScene;

namespace {

constexpr float kH = HudScene::kMapHeight;

// Degrees between two directions.
float AngleBetween(Vector3 a, Vector3 b) { return Vector3::Angle(a, b); }

Vector3 Yaw(float degrees) { return Quaternion::Euler(0, degrees, 0) * Vector3::forward; }

// A window for the offscreen frames of one test.
struct OffscreenWindow {
  OffscreenWindow() {
    WindowOptions o;
    o.width = 160;
    o.height = 90;
    o.hidden = true;
    render = &RenderSystem::Instance();
    opened = render->OpenWindow(o);
  }
  ~OffscreenWindow() { render->CloseWindow(); }
  RenderSystem* render = nullptr;
  bool opened = false;
};

bool IsIconFill(Color c) { return c.r < 0.3f && c.g > 0.8f && c.b > 0.8f; }
bool IsBlack(Color c) { return c.r < 0.08f && c.g < 0.08f && c.b < 0.08f; }

int CountFill(const FrameCapture& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += IsIconFill(img.GetPixel(x, y));
  return n;
}

}  // namespace

TEST(MapTest, IconAndMiniMapCameraFollowTheHeroAboveTheMapPlane) {
  HudScene h;
  h.gameUI->mapUI.playerIcon = TemplateRef{"PlayerIcon"};
  RectTransform* north = h.s.Add("North", {0.5f, 0.5f}, {0, 0}, {18, 18}, h.miniMap)->GetComponent<RectTransform>();
  h.gameUI->mapUI.northMarker = north;
  h.s.f.Step();
  Entity* icon = GameUI::instPlayerIcon.get();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->layer(), LayerMask::NameToLayer(GameUI::kMapLayer));
  struct Case {
    Vector3 hero;
    float heroYaw, cameraYaw;
  };
  for (Case c : {Case{{12, 0.2f, -7}, 30, 70}, Case{{-250, 3, 400}, 200, 10}, Case{{0, 0, 0}, 0, 0}, Case{{5, 0, 5}, 0, 90}}) {
    SCOPED_TRACE(c.heroYaw);
    h.hero->transform().SetPositionAndRotation(c.hero, Quaternion::Euler(0, c.heroYaw, 0));
    h.s.camera->transform().SetPositionAndRotation(c.hero + Vector3{0, 2, -4}, Quaternion::Euler(15, c.cameraYaw, 0));
    h.s.f.Step();
    const Transform& it = icon->transform();
    EXPECT_TRUE(Vector3::Distance(it.position(), {c.hero.x, kH + 5, c.hero.z}) < 1e-3f);
    EXPECT_LT(AngleBetween(it.up(), Yaw(c.heroYaw)), 0.1f) << "the arrow (its +Y) points the hero's way";
    EXPECT_LT(AngleBetween(it.forward(), Vector3::down), 0.1f) << "lying face up";
    const Transform& mt = h.miniMapCamera->transform();
    EXPECT_TRUE(Vector3::Distance(mt.position(), {c.hero.x, kH + 10, c.hero.z}) < 1e-3f);
    EXPECT_LT(AngleBetween(mt.forward(), Vector3::down), 0.1f);
    EXPECT_LT(AngleBetween(mt.up(), Yaw(c.cameraYaw + 180)), 0.1f) << "turned with the on-foot camera, plus 180";
    // The "N" sits on the mini-map where north shows: up while the camera looks north, on the
    // left while it looks east.
    const float a = c.cameraYaw * Mathf::Deg2Rad;
    const Vector2 n = north->anchoredPosition;
    EXPECT_NEAR(n.x, -std::sin(a) * h.gameUI->northMarkerRadius, 1e-3f);
    EXPECT_NEAR(n.y, std::cos(a) * h.gameUI->northMarkerRadius, 1e-3f);
  }
  // Without a map plane the heights are from 0.
  h.gameUI->mapUI.mapPlane.Reset();
  h.s.f.Step();
  EXPECT_NEAR(icon->transform().position().y, 5, 1e-3f);
  EXPECT_NEAR(h.miniMapCamera->transform().position().y, 10, 1e-3f);
}

TEST(MapTest, BigMapCameraDrawsOnlyWhileOpenCentresOnTheHeroAndTheIconGrowsWithTheZoom) {
  HudScene h;
  h.gameUI->mapUI.playerIcon = TemplateRef{"PlayerIcon"};
  h.hero->transform().SetPosition({-80, 0, 35});
  h.s.f.Step();
  Entity* icon = GameUI::instPlayerIcon.get();
  ASSERT_TRUE(icon);
  EXPECT_FALSE(h.bigMapCamera->enabled());
  EXPECT_TRUE(h.miniMapCamera->enabled());
  EXPECT_FLOAT_EQ(h.gameUI->mapIconScale(), 1);

  h.gameUI->ShowBigMap(true);
  h.s.f.Step();
  EXPECT_TRUE(h.bigMapCamera->enabled());
  EXPECT_FALSE(h.miniMapCamera->enabled());
  const Vector3 centre = h.bigMapCamera->transform().position();
  EXPECT_NEAR(centre.x, -80, 1e-3f);
  EXPECT_NEAR(centre.z, 35, 1e-3f);
  EXPECT_NEAR(centre.y, kH + 10, 1e-3f) << "the height of its home";
  // Zoomed out to -600 the icon is half as large on screen as on the mini-map at -60: 5 times.
  EXPECT_NEAR(h.gameUI->mapIconScale(), 5, 1e-3f);
  EXPECT_NEAR(icon->transform().lossyScale().x, 5, 1e-3f);
  h.gameUI->MapSize(300);
  h.s.f.Step();
  EXPECT_NEAR(h.gameUI->mapIconScale(), 2.5f, 1e-3f);
  h.gameUI->MapSize(1000);  // past the clamp: -200
  h.s.f.Step();
  EXPECT_NEAR(h.gameUI->mapIconScale(), 0.5f * 200 / 60, 1e-3f);

  h.gameUI->ShowBigMap(false);
  h.s.f.Step();
  EXPECT_FALSE(h.bigMapCamera->enabled());
  EXPECT_TRUE(h.miniMapCamera->enabled());
  EXPECT_FLOAT_EQ(icon->transform().lossyScale().x, 1);
}

TEST(MapTest, MiniMapCameraRestsWhileItsPanelIsHiddenAndCanDrawEveryOtherFrame) {
  HudScene h;
  h.gameUI->miniMapFrameInterval = 2;
  h.s.f.Step();
  int drawn = 0;
  for (int i = 0; i < 10; ++i) {
    h.s.f.Step();
    drawn += h.miniMapCamera->enabled();
  }
  EXPECT_EQ(drawn, 5);
  h.miniMap->SetActive(false);
  h.s.f.Step(2);
  EXPECT_FALSE(h.miniMapCamera->enabled());
}

TEST(MapTest, MissionMarkerSitsOverItsBeaconAtAConstantSizeAndOnlyWithAMap) {
  HudScene h;
  Entity* objective = h.s.f.Create("Objective");
  objective->transform().SetPositionAndRotation({40, 0, -20}, Quaternion::Euler(0, 35, 0));
  Entity* beacon = h.s.f.Create("Beacon");
  beacon->transform().SetParent(&objective->transform(), false);
  beacon->transform().SetLocalPosition({0, 20, 0});
  beacon->transform().SetLocalScale({3.6f, 40, 3.6f});
  Entity* marker = h.s.f.Create("MapMarker");
  marker->SetLayer(LayerMask::NameToLayer(GameUI::kMapLayer));
  marker->transform().SetParent(&beacon->transform(), false);
  marker->AddComponent<MeshFilter>();
  MeshRenderer* renderer = marker->AddComponent<MeshRenderer>();
  marker->AddComponent<MapIcon>()->shape = MapIconShape::Disc;
  marker->AddComponent<MapMarker>();
  h.s.f.Step();
  const Transform& t = marker->transform();
  EXPECT_TRUE(Vector3::Distance(t.position(), {40, kH + 3, -20}) < 1e-3f) << "over the beacon, above the map plane";
  // The icon's own axes as drawn (the world matrix), whatever the beacon's scale.
  EXPECT_NEAR(t.TransformVector(Vector3::right).magnitude(), 1, 1e-3f);
  EXPECT_NEAR(t.TransformVector(Vector3::up).magnitude(), 1, 1e-3f) << "not stretched by the tall beacon";
  EXPECT_LT(AngleBetween(t.forward(), Vector3::down), 0.1f);
  EXPECT_TRUE(renderer->enabled());

  h.gameUI->ShowBigMap(true);
  h.s.f.Step();
  EXPECT_NEAR(t.TransformVector(Vector3::up).magnitude(), 5, 1e-3f) << "grown with the big map like the player icon";

  // A scene without the map layer's owner: nothing to show the marker, and no main view sees it.
  World::Current().Destroy(h.gameUI);
  h.s.f.Step(2);
  EXPECT_FALSE(renderer->enabled());
}

TEST(MapTest, AMarkerBeyondTheViewIsPlacedOnItsEdgeTowardsTheTarget) {
  // A 120 m view with the markers pinned 6 m inside its edge: 54 m from the centre along an axis.
  const float r = std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vector2 centre, target, half, right, up, want;
  };
  const Case cases[] = {
      {"inside stays", {0, 0}, {30, -20}, {60, 60}, {1, 0}, {0, 1}, {30, -20}},
      {"on the inner edge stays", {0, 0}, {54, 0}, {60, 60}, {1, 0}, {0, 1}, {54, 0}},
      {"far east", {0, 0}, {200, 0}, {60, 60}, {1, 0}, {0, 1}, {54, 0}},
      {"far behind", {0, 0}, {0, -300}, {60, 60}, {1, 0}, {0, 1}, {0, -54}},
      {"diagonal: the corner", {0, 0}, {100, 100}, {60, 60}, {1, 0}, {0, 1}, {54, 54}},
      {"the larger axis limits", {0, 0}, {120, 30}, {60, 60}, {1, 0}, {0, 1}, {54, 13.5f}},
      {"a view off the origin", {500, -300}, {500, 0}, {60, 60}, {1, 0}, {0, 1}, {500, -246}},
      {"a view turned 90 degrees", {0, 0}, {100, 40}, {60, 60}, {0, -1}, {1, 0}, {54, 21.6f}},
      {"turned 45 degrees: east is its corner", {0, 0}, {100, 0}, {60, 60}, {r, r}, {-r, r}, {54 * 2 * r, 0}},
      {"a wide view reaches further sideways", {0, 0}, {100, 0}, {107, 60}, {1, 0}, {0, 1}, {100, 0}},
      {"a wide view's short axis", {0, 0}, {0, 100}, {107, 60}, {1, 0}, {0, 1}, {0, 54}},
  };
  for (const Case& c : cases) {
    const Vector2 got = MapMarker::PinToView(c.centre, c.target, c.half, 6, c.right, c.up);
    EXPECT_NEAR(got.x, c.want.x, 0.01f) << c.what;
    EXPECT_NEAR(got.y, c.want.y, 0.01f) << c.what;
  }
}

TEST(MapTest, AMissionFarAwayShowsAtTheMiniMapsEdgeInItsDirectionAndWhereItIsOnTheBigMap) {
  HudScene h;
  h.miniMapCamera->rect = Rect{0, 0, 540.0f / 960, 1};  // square, as the HUD's mini-map texture
  h.hero->transform().SetPosition({10, 0, 5});
  Entity* objective = h.s.f.Create("Objective");
  objective->transform().SetPosition({310, 0, 105});
  Entity* marker = h.s.f.Create("MapMarker");
  marker->SetLayer(LayerMask::NameToLayer(GameUI::kMapLayer));
  marker->transform().SetParent(&objective->transform(), false);
  marker->AddComponent<MapMarker>();
  struct Case {
    float cameraYaw;
  };
  for (const Case c : {Case{0}, Case{35}, Case{-120}}) {
    h.s.camera->transform().SetRotation(Quaternion::Euler(0, c.cameraYaw, 0));
    h.s.f.Step();
    const Vector3 m = marker->transform().position();
    // On the line from the hero to the objective, inside the mini-map's view at its edge.
    const Vector2 toMarker{m.x - 10, m.z - 5}, toObjective{300, 100};
    EXPECT_NEAR(Vector2::Dot(toMarker.normalized(), toObjective.normalized()), 1, 1e-4f) << "yaw " << c.cameraYaw;
    const Vector3 v = h.miniMapCamera->WorldToViewportPoint(m);
    const float edge = std::max(std::fabs(v.x - 0.5f), std::fabs(v.y - 0.5f));
    EXPECT_NEAR(edge, 0.5f - 6.0f / 120, 1e-3f) << "yaw " << c.cameraYaw << ": 6 m inside the 120 m view's edge";
    EXPECT_NEAR(m.y, kH + 3, 1e-3f);
  }
  h.gameUI->ShowBigMap(true);
  h.s.f.Step();
  const Vector3 m = marker->transform().position();
  EXPECT_NEAR(m.x, 310, 1e-3f) << "the big map shows it where it is";
  EXPECT_NEAR(m.z, 105, 1e-3f);
}

TEST(MapTest, TheMapLayerIsDrawnByTheMiniMapCameraAndNotByTheMainCamera) {
  HudScene h;
  OffscreenWindow w;  // the render system of the scene's world
  ASSERT_TRUE(w.opened);
  h.gameUI->mapUI.playerIcon = TemplateRef{"PlayerIcon"};
  Camera* main = h.s.camera->GetComponent<Camera>();
  main->clearFlags = CameraClearFlags::SolidColor;
  main->backgroundColor = Color::black;
  h.miniMapCamera->targetTexture = RenderTexture::Create(64, 64);
  h.miniMapCamera->orthographicSize = -20;  // 40 m over 64 px
  h.miniMapCamera->clearFlags = CameraClearFlags::SolidColor;
  h.miniMapCamera->backgroundColor = Color::black;
  // Where the arrow's tip shows on the mini-map (texture rows from the bottom): north up while the
  // on-foot camera looks north, and always the camera's way up.
  struct Case {
    float heroYaw, cameraYaw;
    int dx, dy;
  };
  for (Case c : {Case{0, 0, 0, 1}, Case{90, 0, 1, 0}, Case{90, 90, 0, 1}, Case{0, 90, -1, 0}, Case{180, 0, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << "hero " << c.heroYaw << ", camera " << c.cameraYaw);
    h.hero->transform().SetPositionAndRotation({5, 0, -3}, Quaternion::Euler(0, c.heroYaw, 0));
    // The main camera looks down on the icon from above: it would see it but for its mask.
    h.s.camera->transform().SetPositionAndRotation({5, kH + 35, -3}, Quaternion::Euler(80, c.cameraYaw, 0));
    h.s.f.Step();
    FrameCapture frame, map;
    ASSERT_TRUE(w.render->CaptureFrame(frame));
    ASSERT_TRUE(w.render->CaptureTexture(*h.miniMapCamera->targetTexture, map));
    EXPECT_EQ(CountFill(frame), 0) << "the main camera does not draw the map layer";
    EXPECT_GT(CountFill(map), 30);
    const Color ahead = map.GetPixel(32 + 3 * c.dx, 32 + 3 * c.dy), behind = map.GetPixel(32 - 6 * c.dx, 32 - 6 * c.dy);
    EXPECT_TRUE(IsIconFill(ahead)) << ahead.r << " " << ahead.g << " " << ahead.b;
    EXPECT_TRUE(IsBlack(behind)) << "the notch of the arrow's tail: " << behind.r << " " << behind.g << " " << behind.b;
  }
  // The mask is what hides it: with every layer the main camera shows the icon.
  main->cullingMask = LayerMask::All();
  h.s.f.Step();
  FrameCapture frame;
  ASSERT_TRUE(w.render->CaptureFrame(frame));
  EXPECT_GT(CountFill(frame), 30);
}
