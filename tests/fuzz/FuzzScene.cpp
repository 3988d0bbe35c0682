// libFuzzer target: a scene file, loaded as the build list loads one, then one frame run.
#include "FuzzSupport.h"
#include "engine/core/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  const std::string path = f.Write("scenes/fuzz.json", data, size);
  try {
    f.world->scenes().LoadSceneFromJson(engine::SceneLoader::ReadJsonFile(path), "Fuzzed", -1, path);
    f.world->Frame(1.0f / 30.0f);
  } catch (const std::exception&) {
    // Rejected: the message is the tests' concern; here only crashes and sanitizer reports count.
  }
  f.Reset();
  return 0;
}
