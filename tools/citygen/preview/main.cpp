// citygen_preview: renders the generated city offscreen into a PNG, to look at the generator's
// output without the game (which adds its own cameras).
//
//   SDL_VIDEODRIVER=offscreen citygen_preview [--out city.png] [--from x,y,z] [--at x,y,z]
//                                             [--size WxH] [--seed N]

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "tools/citygen/CityDescription.h"
#include "tools/citygen/CityOutput.h"

namespace {
// Reads three numbers separated by commas, such as "-60,260,-330"; the stream skips spaces around
// the commas. The numbers go straight into v, so after a false result v may be partly overwritten
// and must not be used.
bool ReadVector(const std::string& text, engine::Vector3& v) {
  std::stringstream ss(text);
  char c1 = 0, c2 = 0;
  return static_cast<bool>(ss >> v.x >> c1 >> v.y >> c2 >> v.z) && c1 == ',' && c2 == ',';
}
}  // namespace

int main(int argc, char** argv) {
  std::string out = "city.png";
  engine::Vector3 from{-60, 260, -330}, at{0, 0, 0};  // above the waterfront, looking at downtown
  int width = 1280, height = 720;
  std::string seed;
  // Arguments are taken as name and value pairs, hence the step of two. A repeated option
  // overrides the earlier one.
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string a = argv[k], v = argv[k + 1];
    bool ok = true;
    if (a == "--out") out = v;
    else if (a == "--from") ok = ReadVector(v, from);
    else if (a == "--at") ok = ReadVector(v, at);
    else if (a == "--size") ok = std::sscanf(v.c_str(), "%dx%d", &width, &height) == 2;
    else if (a == "--seed") seed = v;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "citygen_preview: bad argument %s %s\n", a.c_str(), v.c_str());
      return 2;
    }
  }
  try {
    engine::ProjectSettings::Get().Load(engine::ContentPath("project.json"));
    engine::RegisterCoreTypes();
    engine::RegisterRenderTypes();
    citygen::CityDescription d = citygen::LoadCityDescription(engine::ContentPath("city/city.json"));
    // With no --seed the seed from city.json stays. Text that stoul can't convert throws and ends
    // in the catch below.
    if (!seed.empty()) d.seed = static_cast<uint32_t>(std::stoul(seed));
    citygen::EmitOptions emit;
    emit.renderers = true;
    const citygen::CityOutput city = citygen::GenerateCity(d, emit);

    engine::World world;
    engine::RenderSystem& rs = engine::RenderSystem::Instance();
    engine::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.hidden = true;
    // Exits with the same code 2 as bad arguments and exceptions, so callers need only test for a
    // nonzero result.
    if (!rs.OpenWindow(wo)) return 2;
    world.scenes().LoadSceneFromJson(engine::Json::parse(city.sceneText), d.name);
    engine::Entity* cam = world.CreateEntity("PreviewCamera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(from);
    cam->transform().LookAt(at);
    auto* camera = cam->AddComponent<engine::Camera>();
    // The default eye point lies about 424 units from the origin it looks at, so a far plane of
    // 3000 leaves wide room for the city behind it.
    camera->farClipPlane = 3000;
    // One frame of 1/30 s is run, and the picture and the statistics printed below are taken after
    // it.
    world.Frame(1.0f / 30);
    if (!rs.SaveScreenshot(out)) return 2;
    std::printf("citygen_preview: %s (%d draw calls, %d instances)\n", out.c_str(), rs.stats().drawCalls,
                rs.stats().instances);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "citygen_preview: %s\n", e.what());
    return 2;
  }
  return 0;
}
