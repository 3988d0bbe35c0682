// Offscreen rendering (SDL_VIDEODRIVER=offscreen): what each kind of renderer puts on screen,
// sampled with tolerances.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <unistd.h>

#include "RenderFixture.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderEnvironment.h"

namespace engine::test {
namespace {

// Draws small scenes in an offscreen window and checks the colours of chosen pixels. A typical
// test places cameras and shapes through the fixture, lets `Frame` step the world and capture the
// window, then uses `At` to find the pixel where a world point lands. Shapes start out unlit, so
// lighting tests must switch their materials to lit first. Changes to a scene show up only after
// another step, which is why tests capture again after each change. Colours are compared with a
// tolerance, and `Text` prints the actual colour when a check fails.
std::string Text(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Projects a world point through `cam` and reads the pixel there, dropping the fraction. The image
// must come from that camera's target, with the camera unmoved since the frame. Depth is ignored,
// so the result is whatever is visible at that pixel, even if it lies in front of the point.
Color At(const FrameCapture& img, const Camera& cam, Vector3 world) {
  const Vector3 s = cam.WorldToScreenPoint(world);
  return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
}

TEST(RenderScene, RedBoxInFrontOfTheCameraFillsTheMiddlePixel) {
  RenderFixture f;
  // Without a window there is no image to sample, so the test stops here.
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  // Edge length 2 puts the front face at z = -1, 9 units from the camera at z = -10, and centred
  // on the view axis.
  f.MakeShape(PrimitiveType::Cube, Vector3::zero, Color::red, Vector3::one * 2);
  FrameCapture img = f.Frame();
  ASSERT_EQ(img.width, 160);
  ASSERT_EQ(img.height, 90);
  EXPECT_TRUE(Near(img.GetPixel(80, 45), Color::red)) << Text(img.GetPixel(80, 45));
  EXPECT_TRUE(Near(img.GetPixel(2, 2), Color::black)) << Text(img.GetPixel(2, 2));
}

TEST(RenderScene, PlusXDrawsOnTheRightAndPlusYOnTop) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  f.MakeShape(PrimitiveType::Cube, {4, 0, 0}, Color::red);
  f.MakeShape(PrimitiveType::Cube, {0, 2.5f, 0}, Color::green);
  FrameCapture img = f.Frame();
  // Sums of pixel positions and their counts; sum / count gives the average column of the red box
  // and the average row of the green one.
  int redX = 0, redCount = 0, greenY = 0, greenCount = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Color c = img.GetPixel(x, y);
      if (Near(c, Color::red)) redX += x, ++redCount;
      if (Near(c, Color::green)) greenY += y, ++greenCount;
    }
  // Beyond proving that the boxes are visible, these fatal checks keep the divisions below from
  // dividing by zero.
  ASSERT_GT(redCount, 20);
  ASSERT_GT(greenCount, 20);
  // For a width of 160 the average red column must be above 90, and for a height of 90 the average
  // green row above 55.
  EXPECT_GT(redX / redCount, img.width / 2 + 10) << "+X on the right half";
  EXPECT_GT(greenY / greenCount, img.height / 2 + 10) << "+Y on the top half (rows counted from the bottom)";
}

// The scene of the screenshot check: a box, a capsule, a line, a particle burst, and an
// orthographic camera looking down, drawn in a corner viewport on top of the main view.
TEST(RenderScene, ScreenshotShowsBoxCapsuleLineParticlesAndTheOrthographicView) {
  RenderFixture f(true, 320, 180);
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 0, -10});
  f.MakeShape(PrimitiveType::Cube, {-3.5f, 1.5f, 0}, Color::red, Vector3::one * 1.5f);
  f.MakeShape(PrimitiveType::Capsule, {3.5f, 1.5f, 0}, Color::blue);

  Entity* rope = f.Create("Rope");
  auto* line = rope->AddComponent<LineRenderer>();
  // Three points make two joined segments, set through indexes 0 to 2.
  line->SetPositionCount(3);
  line->SetPosition(0, {-4, -2, 0});
  line->SetPosition(1, {0, -2, 0});
  line->SetPosition(2, {4, -2, 0});
  // At a width of 0.4 the rope covers y from about -2.2 to -1.8, so a sample at y = -2 falls in
  // its middle.
  line->SetWidth(0.4f, 0.4f);
  line->SetColors(Color::green, Color::green);

  Entity* sparks = f.Create("Sparks");
  sparks->transform().SetPosition({0, 1.5f, 0});
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->main.loop = false;
  // Without a start speed the particles do not fly apart, so the burst stays a dense patch around
  // the point sampled below.
  ps->main.startSpeed = 0;
  ps->main.startLifetime = 10;
  ps->main.startSize = 0.6f;
  ps->main.startColor = Color::yellow;
  // With the steady rate at 0, the single burst of 200 at time 0 is the only source, which makes
  // the particle count exact.
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {ParticleBurst{0, 200}};
  ps->shape.shapeType = ParticleSystemShapeType::Sphere;
  ps->shape.radius = 0.4f;

  Camera* top = f.MakeCamera({0, 20, 0}, false);
  // A 90 degree turn about X points the camera straight down and makes +Z the top of its picture.
  top->transform().SetEulerAngles({90, 0, 0});
  top->orthographic = true;
  // The size is half the visible height. The viewport below is 96 by 72 pixels, so 12 units over
  // 72 pixels gives 6 pixels per unit, and the view spans x from -8 to 8.
  top->orthographicSize = 6;
  top->rect = {0.7f, 0.6f, 0.3f, 0.4f};
  // A higher depth draws later, so this corner ends up over the main view.
  top->depth = 1;
  top->backgroundColor = Color::white;

  f.Step(2);
  EXPECT_EQ(ps->particleCount(), 200);
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time from writing to the same file.
  const fs::path png = fs::temp_directory_path() / ("skyreach_render_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(f.render->SaveScreenshot(png.string()));
  // Captured without another step after the screenshot, so both images show the same frame.
  FrameCapture live;
  ASSERT_TRUE(f.render->CaptureFrame(live));

  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes each row `w * 4` bytes whatever the file stores; `n` receives the
  // file's own channel count.
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 180);
  // The PNG's first row is the image's top row.
  FrameCapture img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w * h * 4));
  // FrameCapture counts rows from the bottom, so the rows are copied in reverse: for h = 180, y =
  // 0 takes PNG row 179 and y = 179 takes row 0.
  for (int y = 0; y < h; ++y)
    std::copy(data + static_cast<size_t>((h - 1 - y) * w * 4), data + static_cast<size_t>((h - y) * w * 4),
              img.rgba.begin() + static_cast<std::ptrdiff_t>(y * w * 4));
  // The pixels have been copied into `img`, so the buffer from `stbi_load` can be released.
  stbi_image_free(data);
  fs::remove(png);
  EXPECT_EQ(img.rgba.size(), live.rgba.size());
  // Both images hold the same frame, so the tolerance is much tighter than the default. A missed
  // row flip elsewhere would not show here, as this is the centre.
  EXPECT_TRUE(Near(img.GetPixel(160, 90), live.GetPixel(160, 90), 0.01f));

  EXPECT_TRUE(Near(At(img, *cam, {-3.5f, 1.5f, 0}), Color::red)) << Text(At(img, *cam, {-3.5f, 1.5f, 0}));
  EXPECT_TRUE(Near(At(img, *cam, {3.5f, 1.5f, 0}), Color::blue)) << Text(At(img, *cam, {3.5f, 1.5f, 0}));
  // The middle of the rope's first segment, which runs from x = -4 to 0.
  EXPECT_TRUE(Near(At(img, *cam, {-2, -2, 0}), Color::green)) << Text(At(img, *cam, {-2, -2, 0}));
  const Color burst = At(img, *cam, {0, 1.5f, 0});
  EXPECT_GT(burst.r, 0.7f) << Text(burst);
  EXPECT_GT(burst.g, 0.7f) << Text(burst);
  EXPECT_LT(burst.b, 0.3f) << Text(burst);
  EXPECT_TRUE(Near(At(img, *cam, {0, -4, 0}), Color::black)) << "background";
  // The top view: the box's top face in red on the white background of its corner.
  EXPECT_TRUE(Near(At(img, *top, {-3.5f, 5, 0}), Color::red)) << Text(At(img, *top, {-3.5f, 5, 0}));
  // Five units along +Z is 30 pixels above the viewport's centre, where no shape reaches.
  EXPECT_TRUE(Near(At(img, *top, {0, 0, 5}), Color::white)) << Text(At(img, *top, {0, 0, 5}));
  // Viewport coordinates are relative to the camera's `rect`, so the middle is at x = 224 + 48 =
  // 272 and y = 108 + 36 = 144 in the window, past the corner's lower left at (224, 108).
  const Vector3 corner = top->ViewportToScreenPoint({0.5f, 0.5f, 0});
  EXPECT_GT(corner.x, 0.7f * 320);
  EXPECT_GT(corner.y, 0.6f * 180);
}

TEST(RenderScene, MiniMapCameraRendersIntoATextureAndANegativeSizeTurnsItHalfway) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  f.MakeShape(PrimitiveType::Cube, {3, 0, 0}, Color::red, {2, 1, 2});
  Camera* map = f.MakeCamera({0, 10, 0}, false);
  map->transform().SetEulerAngles({90, 0, 0});
  map->orthographic = true;
  // The square target gives the map the same extent in both directions: at size 5, 64 pixels cover
  // 10 units, or 6.4 pixels per unit.
  map->targetTexture = RenderTexture::Named("MiniMap", 64, 64);
  map->backgroundColor = Color::white;
  struct Case {
    float size;
    bool boxOnRight;
  };
  // Both signs use the same scene, so the only difference between the two pictures is the half
  // turn.
  for (Case c : {Case{5, true}, Case{-5, false}}) {
    SCOPED_TRACE(c.size);
    map->orthographicSize = c.size;
    f.Step();
    EXPECT_NE(map->targetTexture->nativeTexture(), 0u);
    FrameCapture tex;
    ASSERT_TRUE(f.render->CaptureTexture(*map->targetTexture, tex));
    ASSERT_EQ(tex.width, 64);
    // The box centre at x = 3 is 3 * 6.4 = 19.2 pixels from the middle column 32, so it appears at
    // column 51, or at column 13 when the view is turned.
    const Color right = tex.GetPixel(32 + 19, 32), left = tex.GetPixel(32 - 19, 32);
    EXPECT_TRUE(Near(c.boxOnRight ? right : left, Color::red)) << Text(right) << Text(left);
    EXPECT_TRUE(Near(c.boxOnRight ? left : right, Color::white)) << Text(right) << Text(left);
    // The point is on the box's top face. `WorldToScreenPoint` has to flip along with the picture,
    // or the negative size would sample the white side.
    EXPECT_TRUE(Near(At(tex, *map, {3, 0.5f, 0}), Color::red)) << "conversions follow the turned view";
  }
  // The window shows the main camera only.
  FrameCapture img = f.Frame();
  // The map camera's background is white, so a white corner would mean that it had drawn into the
  // window as well.
  EXPECT_FALSE(Near(img.GetPixel(5, 5), Color::white));
}

TEST(RenderScene, MaterialChangesAndSwapsShowInTheNextFrame) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  Entity* a = f.MakeShape(PrimitiveType::Cube, {-2, 0, 0}, Color::red, Vector3::one * 2);
  Entity* b = f.MakeShape(PrimitiveType::Cube, {2, 0, 0}, Color::red, Vector3::one * 2);
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rb = b->GetComponent<MeshRenderer>();
  // Both renderers now point at one material, so an edit made through that shared object would
  // recolour both boxes.
  rb->sharedMaterial = ra->sharedMaterial;  // one shared material
  Camera* cam = Camera::main();
  ra->material().color = Color::green;  // a private copy: only a changes
  FrameCapture img = f.Frame();
  // Samples the front face: a box of edge 2 centred at z = 0 has it at z = -1.
  EXPECT_TRUE(Near(At(img, *cam, {-2, 0, -1}), Color::green));
  EXPECT_TRUE(Near(At(img, *cam, {2, 0, -1}), Color::red));
  // Replaces the pointer only; the renderer must pick up the new material in the next frame
  // without being told.
  rb->sharedMaterial = Material::Find("Burnt");
  img = f.Frame();
  const Color burnt = At(img, *cam, {2, 0, -1});
  EXPECT_LT(burnt.r, 0.25f) << Text(burnt);
  EXPECT_LT(burnt.g + burnt.b, 0.5f) << Text(burnt);
  // Half-transparent blue over the red box blends both.
  Entity* glass = f.MakeShape(PrimitiveType::Quad, {-2, 0, -2}, Color::blue.WithAlpha(0.5f), Vector3::one * 3);
  glass->GetComponent<MeshRenderer>()->sharedMaterial->color = Color{0, 0, 1, 0.5f};
  // `ra` already has its private copy, so this recolours that copy and leaves the other box alone.
  ra->material().color = Color::red;
  img = f.Frame();
  const Color mix = At(img, *cam, {-2, 0, -2});
  // Alpha 0.5 mixes half the quad's blue with half the red behind it, which gives (0.5, 0, 0.5).
  EXPECT_TRUE(Near(mix, Color{0.5f, 0, 0.5f, 1}, 0.1f)) << Text(mix);
}

TEST(RenderScene, OwnMaterialCopiesNeverChangeASharedMaterialAssignedLater) {
  RenderFixture f(false);
  auto* r = f.MakeShape(PrimitiveType::Cube, Vector3::zero, Color::red)->GetComponent<MeshRenderer>();
  // Holds on to the first material, because the `material()` call below replaces the renderer's
  // `sharedMaterial` with a copy.
  const auto original = r->sharedMaterial;
  r->material().color = Color::green;
  EXPECT_EQ(original->color, Color::red);
  // A second call must return the same copy; making a new one each time would lose the identity of
  // earlier edits.
  EXPECT_EQ(&r->material(), r->sharedMaterial.get()) << "the copy is kept";
  const auto burnt = Material::Find("Burnt");
  const Color burntColor = burnt->color;
  r->sharedMaterial = burnt;  // the swap of a wrecked car
  // The renderer now holds a material that is not its own copy, so `material()` has to copy again.
  // Writing straight through would recolour everything that uses "Burnt".
  r->material().emission = Color::red;
  EXPECT_EQ(burnt->color, burntColor);
  EXPECT_EQ(burnt->emission, Color::black);
  EXPECT_NE(r->sharedMaterial, burnt);
}

TEST(RenderScene, LampGlowsWhileItsLightIsOnAndPointLightsReachNearbySurfaces) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera();
  Entity* sun = f.Create("Sun");
  sun->transform().SetEulerAngles({90, 0, 0});
  auto* sunLight = sun->AddComponent<Light>();
  sunLight->type = LightType::Directional;
  sunLight->intensity = 0;  // a dark scene: only the lamp shows
  // Without ambient light, whatever brightness is left must come from the lamp.
  f.render->defaultSettings().ambientLight = Color::black;
  // The surface is black and gets no emission of its own, so the yellow seen below comes from the
  // Light on the same entity.
  Entity* lamp = f.MakeShape(PrimitiveType::Cube, {-2, 0, 0}, Color::black);
  lamp->GetComponent<MeshRenderer>()->sharedMaterial->unlit = false;
  auto* light = lamp->AddComponent<Light>();
  light->color = Color::yellow;
  light->intensity = 8;
  light->range = 5;
  // The quad spans x from -0.5 to 2.5. The sampled point (0, 0, 0.5) is about 2.06 units from the
  // lamp, well inside its range of 5.
  Entity* wall = f.MakeShape(PrimitiveType::Quad, {1, 0, 0.5f}, Color::white, Vector3::one * 3);
  wall->GetComponent<MeshRenderer>()->sharedMaterial->unlit = false;
  FrameCapture img = f.Frame();
  const Color on = At(img, *cam, {-2, 0, -0.5f});
  EXPECT_TRUE(Near(on, Color::yellow, 0.1f)) << Text(on);
  const Color lit = At(img, *cam, {0, 0, 0.5f});
  EXPECT_GT(lit.r, 0.2f) << "the wall next to the lamp is lit " << Text(lit);
  // Switching off the one light with any intensity must remove both the glow and the light on the
  // wall.
  light->SetEnabled(false);
  img = f.Frame();
  EXPECT_TRUE(Near(At(img, *cam, {-2, 0, -0.5f}), Color::black)) << Text(At(img, *cam, {-2, 0, -0.5f}));
  EXPECT_TRUE(Near(At(img, *cam, {0, 0, 0.5f}), Color::black)) << Text(At(img, *cam, {0, 0, 0.5f}));
}

TEST(RenderScene, CamerasDrawByDepthIntoTheirViewports) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* back = f.MakeCamera();
  back->backgroundColor = Color::blue;
  Camera* front = f.MakeCamera({0, 0, -10}, false);
  front->depth = 1;
  // Covers the right half, columns 80 to 159, so pixel 140 belongs to this camera and pixel 20
  // does not.
  front->rect = {0.5f, 0, 0.5f, 1};
  front->backgroundColor = Color::green;
  FrameCapture img = f.Frame();
  EXPECT_TRUE(Near(img.GetPixel(20, 45), Color::blue));
  EXPECT_TRUE(Near(img.GetPixel(140, 45), Color::green));
  front->depth = -1;  // now drawn first, then covered by the full-screen camera
  img = f.Frame();
  EXPECT_TRUE(Near(img.GetPixel(140, 45), Color::blue));
}

TEST(RenderScene, FogFadesDistantObjectsIntoTheFogColour) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera(Vector3::zero);
  f.MakeShape(PrimitiveType::Cube, {-3, 0, 10}, Color::red, Vector3::one * 2);
  // Ten times the size at ten times the distance, on the other side: both boxes look equally large
  // and neither hides the other.
  f.MakeShape(PrimitiveType::Cube, {30, 0, 100}, Color::red, Vector3::one * 20);
  Entity* env = f.Create("Environment");
  auto* e = env->AddComponent<RenderEnvironment>();
  e->settings.fog = true;
  e->settings.fogColor = Color::white;
  // The near box's front face at z = 9 lies before the fog starts and keeps its red; the far one's
  // at z = 90 lies past the end at 80 and turns fully white.
  e->settings.fogStartDistance = 20;
  e->settings.fogEndDistance = 80;
  FrameCapture img = f.Frame();
  EXPECT_TRUE(Near(At(img, *cam, {-3, 0, 9}), Color::red));
  EXPECT_TRUE(Near(At(img, *cam, {30, 0, 90}), Color::white)) << Text(At(img, *cam, {30, 0, 90}));
  // Fog comes from the component's settings, so it must vanish as soon as its entity is inactive.
  env->SetActive(false);
  img = f.Frame();
  EXPECT_TRUE(Near(At(img, *cam, {30, 0, 90}), Color::red)) << "fog is scene data";
}

TEST(RenderScene, RenderingCostsNothingAndDrawsNothingWithoutAWindow) {
  RenderFixture f(false);
  f.MakeCamera();
  f.MakeShape(PrimitiveType::Cube, Vector3::zero, Color::red);
  f.Step(3);
  EXPECT_FALSE(f.render->active());
  // Still 0 after three steps: the world advanced, but no frame was rendered.
  EXPECT_EQ(f.render->lastRenderedFrame(), 0u);
  FrameCapture img;
  EXPECT_FALSE(f.render->CaptureFrame(img));
  EXPECT_FALSE(f.render->SaveScreenshot("/nonexistent/never.png"));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST(RenderScene, AGroundOnlyCameraDrawsTheFlatShapesAndItsIconLayerButNothingTall) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 30, 0});
  cam->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  cam->orthographic = true;
  cam->orthographicSize = 6;
  // Shapes whose top is above this height are skipped. The slab's top is at -0.5 + 0.5 = 0 and
  // passes; the building's is at 5 + 5 = 10 and does not.
  cam->shapeTopLimit = 0.5f;
  constexpr int kIconLayer = 9;
  // A mask with bit 9 set. Layers in it are exempt from the height limit, which lets the icon with
  // its top at 10.1 through.
  cam->anyHeightLayers = LayerMask(1u << kIconLayer);
  // Seen from above, left to right: a street slab, a building, an icon floating at 10 m.
  f.MakeShape(PrimitiveType::Cube, {-4, -0.5f, 0}, Color::white, {3, 1, 3});
  f.MakeShape(PrimitiveType::Cube, {0, 5, 0}, Color::red, {3, 10, 3});
  Entity* icon = f.MakeShape(PrimitiveType::Cube, {4, 10, 0}, Color::blue, {2, 0.2f, 2});
  icon->SetLayer(kIconLayer);
  auto at = [&](const FrameCapture& img, Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  FrameCapture img = f.Frame();
  EXPECT_TRUE(Near(at(img, {-4, 0, 0}), Color::white)) << "the flat street";
  EXPECT_TRUE(Near(at(img, {0, 0, 0}), Color::black)) << "the building is left out";
  EXPECT_TRUE(Near(at(img, {4, 10, 0}), Color::blue)) << "the icon layer at any height";
  // The slab and the icon; the building must not reach the draw list at all.
  EXPECT_EQ(f.render->stats().instances, 2);
  // Zero switches the limit off instead of meaning ground level.
  cam->shapeTopLimit = 0;  // every shape again
  img = f.Frame();
  EXPECT_TRUE(Near(at(img, {0, 10, 0}), Color::red));
  EXPECT_EQ(f.render->stats().instances, 3);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST(RenderScene, SunOnlyPassesLightFacesAsThePerPixelPathDoes) {
  RenderFixture f(true, 320, 180);
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 2, -6});
  cam->transform().LookAt({0, 0, 0});
  f.render->defaultSettings().ambientLight = Color{0.2f, 0.2f, 0.25f, 1};
  // A lit cube turned to show three faces, an unlit one and a glowing one.
  Entity* lit = f.MakeShape(PrimitiveType::Cube, {-1.6f, 0, 0}, Color{0.8f, 0.5f, 0.3f, 1});
  lit->transform().SetEulerAngles({0, 40, 0});
  lit->GetComponent<MeshRenderer>()->sharedMaterial->unlit = false;
  f.MakeShape(PrimitiveType::Cube, {0, 0, 0}, Color{0.1f, 0.6f, 0.9f, 1});
  Entity* glowing = f.MakeShape(PrimitiveType::Cube, {1.6f, 0, 0}, Color{0.3f, 0.3f, 0.3f, 1});
  // `g` refers to this renderer's private copy, so its settings leave the other cubes untouched.
  Material& g = glowing->GetComponent<MeshRenderer>()->material();
  g.unlit = false;
  g.emission = Color{0.4f, 0.1f, 0.0f, 1};
  const FrameCapture sunOnly = f.Frame();
  // A point light in view that reaches none of the shapes switches the pass to per-pixel light.
  Entity* lamp = f.Create("Lamp");
  lamp->transform().SetPosition({0, 0, 20});
  // The shapes are all near z = 0, so a reach of 1 around z = 20 cannot add light to them; only
  // the way the pass computes light may differ.
  lamp->AddComponent<Light>()->range = 1;
  const FrameCapture perPixel = f.Frame();
  const Vector3 points[] = {{-1.6f, 0.5f, 0}, {-1.9f, 0, -0.4f}, {-1.2f, 0, -0.45f}, {0, 0, -0.5f}, {1.6f, 0, -0.5f}, {1.6f, 0.5f, 0}};
  for (const Vector3& p : points) {
    const Color a = At(sunOnly, *cam, p), b = At(perPixel, *cam, p);
    // The tolerance is tighter than the default, because a visible jump in shading when a lamp
    // comes into view is what this guards against.
    EXPECT_TRUE(Near(a, b, 0.02f)) << "at " << p.x << "," << p.y << "," << p.z << ": " << Text(a) << " vs " << Text(b);
    // Two background pixels would also match each other, so each sample must be something other
    // than black.
    EXPECT_FALSE(Near(a, Color::black, 0.05f)) << "a shape is drawn there";
  }
}

TEST(RenderScene, ALightOutsideTheViewStillLightsWhatItReachesInside) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera();  // at z = -10 looking along +Z
  Entity* sun = f.Create("Sun");
  sun->AddComponent<Light>()->type = LightType::Directional;
  // Leaves the lamp as the only source of light, together with the black ambient below.
  sun->GetComponent<Light>()->intensity = 0;
  f.render->defaultSettings().ambientLight = Color::black;
  Entity* wall = f.MakeShape(PrimitiveType::Quad, {0, 0, 0.5f}, Color::white, Vector3::one * 4);
  wall->GetComponent<MeshRenderer>()->sharedMaterial->unlit = false;
  // Behind the camera: outside the view volume, its reach (14 m) covers the wall 12.5 m away.
  Entity* lamp = f.Create("Lamp");
  lamp->transform().SetPosition({0, 0, -12});
  auto* light = lamp->AddComponent<Light>();
  light->intensity = 8;
  light->range = 14;
  EXPECT_GT(At(f.Frame(), *cam, {0, 0, 0.5f}).r, 0.02f) << "the wall is lit from behind the camera";
  // The reach now ends at z = -10.5, just behind the camera at z = -10.
  light->range = 1.5f;  // reaches neither the view nor the wall
  EXPECT_TRUE(Near(At(f.Frame(), *cam, {0, 0, 0.5f}), Color::black));
}

}  // namespace
}  // namespace engine::test
