// Render components in scene files: names, nested settings, materials and meshes by name.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine::test {
namespace {

// Loads scene documents written as JSON and checks that the render components they describe come
// out with the right settings, meshes and materials. The fixture gets `false`, so no window opens
// and the checks read component data instead of pixels. Names in a document must resolve to the
// same shared objects that code finds by name, and saving has to turn them back into names. Faulty
// documents must throw a `SceneError` that names the bad field or value, and copying an entity
// must keep its mesh shared.
TEST(RenderSceneFile, ComponentsLoadWithTheirSettingsMaterialsAndMeshes) {
  RenderFixture f(false);
  f.LoadJson(Json::parse(R"({"entities": [
    {"id": 1, "name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "fields": {"fieldOfView": 50, "farClipPlane": 800, "clearFlags": 2,
                                    "backgroundColor": "#102030", "rect": {"x": 0, "y": 0, "width": 0.5, "height": 1}}}]},
    {"id": 2, "name": "Map Camera", "components": [
      {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": -600, "targetTexture": "BigMap"}}]},
    {"id": 3, "name": "Wreck", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Cube"}},
      {"type": "MeshRenderer", "fields": {"material": "Burnt"}}]},
    {"id": 4, "name": "Lamp", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Sphere"}},
      {"type": "MeshRenderer", "fields": {"material": {"color": [1, 0, 0], "emission": [0.5, 0, 0]}}},
      {"type": "Light", "fields": {"type": 2, "intensity": 0, "range": 4}}]},
    {"id": 5, "name": "Smoke", "components": [
      {"type": "ParticleSystem", "fields": {"main": {"duration": 2, "loop": false, "startColor": [0.5, 0.5, 0.5, 0.4]},
                                            "emission": {"rateOverTime": 30, "bursts": [{"time": 0, "count": 12}]},
                                            "shape": {"shapeType": 0, "radius": 0.5}}}]},
    {"id": 6, "name": "Rope", "components": [
      {"type": "LineRenderer", "fields": {"positions": [[0, 0, 0], [0, 1, 0]], "startWidth": 0.05}}]}
  ]})"));
  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);
  EXPECT_FLOAT_EQ(main->fieldOfView, 50);
  EXPECT_EQ(main->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_FLOAT_EQ(main->rect.width, 0.5f);
  // The second hex pair of "#102030" is green: 0x20 is 32, and 32 / 255 is about 0.125.
  EXPECT_NEAR(main->backgroundColor.g, 0x20 / 255.0f, 1e-4f);
  Camera* map = f.world.Find("Map Camera")->GetComponent<Camera>();
  // A negative size has to survive loading unclamped, because its sign carries meaning: it turns
  // the view halfway round.
  EXPECT_FLOAT_EQ(map->orthographicSize, -600);
  ASSERT_NE(map->targetTexture, nullptr);
  EXPECT_EQ(map->targetTexture, RenderTexture::Named("BigMap")) << "shared with the UI by name";

  auto* wreck = f.world.Find("Wreck")->GetComponent<MeshRenderer>();
  // The renderer takes its mesh from the MeshFilter on the same entity. Comparing pointers shows
  // that "Cube" resolves to the shared built-in mesh, not to a rebuilt one.
  EXPECT_EQ(wreck->mesh(), Primitives::Get(PrimitiveType::Cube).get());
  EXPECT_EQ(wreck->sharedMaterial, Material::Find("Burnt"));
  auto* lamp = f.world.Find("Lamp")->GetComponent<MeshRenderer>();
  EXPECT_EQ(lamp->sharedMaterial->color, Color::red);
  EXPECT_FLOAT_EQ(lamp->sharedMaterial->emission.r, 0.5f);
  EXPECT_EQ(f.world.Find("Lamp")->GetComponent<Light>()->type, LightType::Point);

  auto* smoke = f.world.Find("Smoke")->GetComponent<ParticleSystem>();
  EXPECT_FLOAT_EQ(smoke->main.duration, 2);
  EXPECT_FALSE(smoke->main.loop);
  EXPECT_FLOAT_EQ(smoke->emission.rateOverTime, 30);
  // Fatal on a wrong size, since `bursts[0]` below would otherwise read past the end.
  ASSERT_EQ(smoke->emission.bursts.size(), 1u);
  EXPECT_EQ(smoke->emission.bursts[0].count, 12);
  EXPECT_EQ(smoke->shape.shapeType, ParticleSystemShapeType::Sphere);
  EXPECT_TRUE(smoke->isPlaying()) << "plays on awake";
  EXPECT_EQ(f.world.Find("Rope")->GetComponent<LineRenderer>()->positionCount(), 2);

  // Written back: named assets by name, inline materials in full.
  const Json saved = SceneLoader::SaveTree(*f.world.Find("Wreck"));
  // The quotes are part of the search, so the name must appear as a complete JSON string.
  EXPECT_NE(saved.dump().find("\"Burnt\""), std::string::npos) << saved.dump();
  const Json lampSaved = SceneLoader::SaveTree(*f.world.Find("Lamp"));
  // The lamp's material was given inline and has no name to refer to, so its fields must be in the
  // saved text.
  EXPECT_NE(lampSaved.dump().find("emission"), std::string::npos) << lampSaved.dump();
}

TEST(RenderSceneFile, UnknownMeshOrMaterialNamesAreClearErrors) {
  RenderFixture f(false);
  struct Case {
    const char* doc;
    const char* expected;
  };
  // Each expected text is a fragment of the message. The first stops after "Capsule", so the rest
  // of the mesh list may change without breaking the case.
  const Case cases[] = {
      {R"({"entities": [{"name": "Box", "components": [{"type": "MeshFilter", "fields": {"mesh": "Teapot"}}]}]})",
       "field 'mesh': unknown mesh 'Teapot' (built-in meshes: Sphere, Capsule"},
      {R"({"entities": [{"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"material": "Shiny"}}]}]})",
       "field 'material': unknown material 'Shiny'"},
      {R"({"entities": [{"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"material": {"colour": [1, 0, 0]}}}]}]})",
       "field 'material': field 'colour': no such field"},
      {R"({"entities": [{"name": "Cam", "components": [{"type": "Camera", "fields": {"targetTexture": {"width": -4}}}]}]})",
       "render texture width: expected a positive integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    try {
      f.LoadJson(Json::parse(c.doc), "broken");
      // Reached only when loading did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(RenderSceneFile, CopiesOfAnEntityShareItsProceduralMesh) {
  RenderFixture f(false);
  Entity* e = f.Create("Marks");
  auto mesh = Mesh::Create();
  mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  // One triangle in the XZ plane. With the order 0, 2, 1, the cross product of (0, 0, 1) and (1,
  // 0, 0) points along +Y.
  mesh->SetTriangles({0, 2, 1});
  e->AddComponent<MeshFilter>()->mesh = mesh;
  Entity* copy = f.world.Instantiate(*e);
  ASSERT_NE(copy, nullptr);
  // Compares the pointers, so a copy with equal vertices in a mesh of its own would fail.
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh, mesh);
}

}  // namespace
}  // namespace engine::test
