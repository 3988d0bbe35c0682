// Line renderers (the rope) and procedural meshes updated every frame (skid marks).
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/BeamEffect.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine::test {
namespace {

TEST(LineRenderer, PointCountAndPointsAreReadAndWrittenByIndex) {
  RenderFixture f(false);
  auto* line = f.Create("Rope")->AddComponent<LineRenderer>();
  EXPECT_EQ(line->positionCount(), 0);
  line->SetPositionCount(4);
  EXPECT_EQ(line->positionCount(), 4);
  // Points added by growing the count start at zero, so a new point is defined before anyone sets
  // it.
  EXPECT_EQ(line->GetPosition(3), Vector3::zero);
  line->SetPosition(2, {1, 2, 3});
  EXPECT_EQ(line->GetPosition(2), (Vector3{1, 2, 3}));
  Log::Clear();
  // With four points the valid indices are 0 to 3, so 4 is the first one past the end and -1 the
  // last one before the start.
  line->SetPosition(4, {9, 9, 9});
  line->SetPosition(-1, {9, 9, 9});
  EXPECT_TRUE(Log::Contains("SetPosition index 4 out of bounds"));
  EXPECT_EQ(line->positionCount(), 4) << "a bad index changes nothing";
  line->SetPositionCount(2);
  EXPECT_EQ(line->positionCount(), 2);
  line->SetPositionCount(0);
  EXPECT_EQ(line->positionCount(), 0);
}

TEST(LineRenderer, LocalPointsFollowTheEntityAndWorldPointsStay) {
  RenderFixture f(false);
  Entity* e = f.Create("Beam");
  e->transform().SetPosition({10, 0, 0});
  auto* line = e->AddComponent<LineRenderer>();
  line->positions = {{0, 0, 0}, {0, 0, 5}};
  // Zero width keeps the line's thickness out of the bounds, so they depend on the points alone.
  line->startWidth = line->endWidth = 0;
  // World space is the default: the points are used as they are and the entity's x = 10 is
  // ignored. Once they are local, the same points move to 0 + 10 = 10.
  EXPECT_NEAR(line->bounds().center.x, 0, 1e-4f);
  line->useWorldSpace = false;
  EXPECT_NEAR(line->bounds().center.x, 10, 1e-4f);
  EXPECT_NEAR(line->bounds().size().z, 5, 1e-4f);
}

TEST(LineRenderer, DrawsItsPointsWithTheColourGradient) {
  RenderFixture f;
  // Pixels can be read back only with an opened renderer, so the test stops here without one.
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera();
  auto* line = f.Create("Rope")->AddComponent<LineRenderer>();
  line->positions = {{-4, 0, 0}, {4, 0, 0}};
  line->SetWidth(0.5f, 0.5f);
  line->SetColors(Color::red, Color::blue);
  FrameCapture img = f.Frame();
  // Holds img by reference, so after a new frame is assigned to img the same lambda reads the new
  // picture.
  auto at = [&](Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // x = -3.8 is 0.2 / 8 = 2.5 % along the line, so the expected colour is about 0.975 red and
  // 0.025 blue, within the 0.1 tolerance. The middle mixes both halves evenly.
  EXPECT_TRUE(Near(at({-3.8f, 0, 0}), Color::red, 0.1f));
  EXPECT_TRUE(Near(at({3.8f, 0, 0}), Color::blue, 0.1f));
  EXPECT_TRUE(Near(at({0, 0, 0}), Color{0.5f, 0, 0.5f, 1}, 0.1f));
  // A width of 0.5 reaches only 0.25 to either side of the line, so y = 1 shows the background.
  EXPECT_TRUE(Near(at({0, 1, 0}), Color::black)) << "only as wide as its width";
  line->SetPositionCount(0);  // a rope with no points disappears
  img = f.Frame();
  EXPECT_TRUE(Near(at({0, 0, 0}), Color::black));
}

TEST(BeamEffect, ReachesItsMaximumLengthOrStopsWhereTheRayHookHits) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera();
  Entity* e = f.Create("Laser");
  e->transform().SetPosition({-4, 0, 0});
  // Turns the entity's forward axis, along which the beam runs, to world +X; the ray hook below
  // checks this.
  e->transform().LookAt(Vector3{0, 0, 0});
  auto* beam = e->AddComponent<BeamEffect>();
  // From x = -4 a length of 6 ends at x = 2, so 1.5 is lit and 3 is dark.
  beam->SetMaxLength(6);
  auto lit = [&](const FrameCapture& img, float x) {
    const Vector3 s = cam->WorldToScreenPoint({x, 0, 0});
    const Color c = img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    return c.r > 0.5f;
  };
  FrameCapture img = f.Frame();
  EXPECT_FLOAT_EQ(beam->currentLength(), 6);
  EXPECT_TRUE(lit(img, -3));
  EXPECT_TRUE(lit(img, 1.5f));
  EXPECT_FALSE(lit(img, 3));
  // The hook writes the hit distance and returns whether it lies within the beam's reach. A hit at
  // 3 ends the beam at x = -4 + 3 = -1, so x = 0 turns dark.
  BeamEffect::SetRayHook([](const Ray& ray, float maxDistance, uint32_t, float& hit) {
    EXPECT_NEAR(ray.direction.x, 1, 1e-4f);
    hit = 3;
    return 3 <= maxDistance;
  });
  img = f.Frame();
  // The hook is static and would stay in place for beams in other tests, so it is removed before
  // the checks.
  BeamEffect::SetRayHook(nullptr);
  EXPECT_FLOAT_EQ(beam->currentLength(), 3);
  EXPECT_TRUE(lit(img, -3));
  EXPECT_FALSE(lit(img, 0));
}

TEST(TrailRenderer, RecordsPointsAsTheEntityMovesAndForgetsOldOnes) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  Entity* e = f.Create("Tracer");
  auto* trail = e->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  // Moves first and steps after, so each frame sees the entity at a new place and can record one
  // point.
  auto move = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      e->transform().Translate({0.2f, 0, 0}, Transform::Space::World);
      f.Step();
    }
  };
  move(10);  // 1/3 s: every point is younger than the trail's time
  EXPECT_EQ(trail->positionCount(), 10);
  move(20);  // 1 s: only the last 0.5 s of points are left
  // Ten frames take 1/3 s, so a frame is 1/30 s and 0.5 s spans 15 of them. Counting both ends
  // gives 16 points; the tolerance of 1 covers a point right at the age limit.
  EXPECT_NEAR(trail->positionCount(), 16, 1);
  const int before = trail->positionCount();
  f.Step(3);  // standing still adds no point
  EXPECT_LE(trail->positionCount(), before);
  // With emission off nothing replaces the old points, and 0.6 s is longer than the trail's 0.5 s,
  // so all of them expire.
  trail->emitting = false;
  f.StepSeconds(0.6f);
  EXPECT_EQ(trail->positionCount(), 0);
}

// A dynamic mesh rebuilt with new arrays, as the skid marks do.
TEST(Mesh, RebuiltMeshDrawsItsNewVerticesAndVertexAlpha) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 0, -10});
  cam->backgroundColor = Color::white;
  Entity* e = f.Create("Skidmarks");
  auto mesh = Mesh::Create("marks");
  mesh->MarkDynamic();
  // The filter shares this mesh object, so the later Set calls on mesh change what is drawn
  // without assigning it again.
  e->AddComponent<MeshFilter>()->mesh = mesh;
  auto* r = e->AddComponent<MeshRenderer>();
  r->sharedMaterial = Material::Find("VertexAlpha");
  r->sharedMaterial = r->sharedMaterial->Clone();
  auto quad = [&](float x, float alpha) {
    // Two triangles facing the camera (clockwise as seen from it).
    mesh->SetVertices({{x - 1, -1, 0}, {x + 1, -1, 0}, {x - 1, 1, 0}, {x + 1, 1, 0}});
    mesh->SetNormals({Vector3::back, Vector3::back, Vector3::back, Vector3::back});
    mesh->SetColors(std::vector<Color>(4, Color::black.WithAlpha(alpha)));
    mesh->SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Vertices run bottom left, bottom right, top left, top right. 0-2-1 goes up and then down to
    // the right, 2-3-1 across the top and down, both clockwise from the camera at -Z. Another
    // vertex order would need other indices.
    mesh->SetTriangles({0, 2, 1, 2, 3, 1});
  };
  auto pixel = [&](FrameCapture& img, Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  quad(-3, 1.0f);
  FrameCapture img = f.Frame();
  EXPECT_TRUE(Near(pixel(img, {-3, 0, 0}), Color::black));
  quad(3, 0.5f);  // moved far outside the old bounds, half transparent
  // The bounds must follow the new vertices, x from 2 to 4. Bounds left around x = -3 could get
  // the quad culled by where it used to be.
  EXPECT_NEAR(mesh->bounds().center.x, 3, 1e-4f);
  img = f.Frame();
  EXPECT_TRUE(Near(pixel(img, {-3, 0, 0}), Color::white));
  // Black at alpha 0.5 over the white background gives 0.5 * 0 + 0.5 * 1 = 0.5 in each channel.
  EXPECT_TRUE(Near(pixel(img, {3, 0, 0}), Color{0.5f, 0.5f, 0.5f, 1}, 0.06f));
  // A bad index leaves the mesh undrawn (one error) rather than reading out of range.
  Log::Clear();
  // The mesh has four vertices, so 7 lies outside the valid range 0 to 3.
  mesh->SetTriangles({0, 2, 7});
  img = f.Frame();
  EXPECT_TRUE(Log::Contains("mesh 'marks' is not drawn"));
  // White means that nothing of the mesh was drawn, not even the triangles from the previous
  // frame.
  EXPECT_TRUE(Near(pixel(img, {3, 0, 0}), Color::white));
  mesh->Clear();
  // An emptied mesh still hangs on an active renderer, so it has to get through a frame as well.
  img = f.Frame();
  EXPECT_EQ(mesh->vertexCount(), 0);
}

TEST(Mesh, BuiltInShapesHaveTheirUnitSizesAndOutwardWinding) {
  struct Case {
    PrimitiveType type;
    Vector3 size;
  };
  const Case cases[] = {{PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Sphere, {1, 1, 1}},
                        {PrimitiveType::Capsule, {1, 2, 1}},  {PrimitiveType::Cylinder, {1, 2, 1}},
                        {PrimitiveType::Plane, {10, 0, 10}},  {PrimitiveType::Quad, {1, 1, 0}},
                        {PrimitiveType::Wheel, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Primitives::Name(c.type));
    auto m = Primitives::Get(c.type);
    // Compares pointers: asking by type and by name must give the same shared mesh, not two equal
    // copies.
    EXPECT_EQ(m, Primitives::Find(Primitives::Name(c.type)));
    EXPECT_LT((m->bounds().size() - c.size).magnitude(), 1e-3f) << m->bounds().size();
    const auto& v = m->vertices();
    const auto& n = m->normals();
    const auto& t = m->triangles();
    // Checked before the loop, which reads indices i + 1 and i + 2 and would run past the end on
    // an incomplete triangle.
    ASSERT_EQ(t.size() % 3, 0u);
    // Every face's Cross(b − a, c − a) points the way its normals do.
    for (size_t i = 0; i < t.size(); i += 3) {
      const auto a = static_cast<size_t>(t[i]), b = static_cast<size_t>(t[i + 1]), d = static_cast<size_t>(t[i + 2]);
      const Vector3 face = Vector3::Cross(v[b] - v[a], v[d] - v[a]);
      // Only the sign matters, so the three normals are summed without averaging. The strict
      // comparison also rejects a triangle with no area, whose cross product is zero.
      ASSERT_GT(Vector3::Dot(face, n[a] + n[b] + n[d]), 0) << "triangle " << i / 3;
    }
  }
  EXPECT_EQ(Primitives::Find("Box"), Primitives::Get(PrimitiveType::Cube));
  EXPECT_EQ(Primitives::Find("Teapot"), nullptr);
}

}  // namespace
}  // namespace engine::test
