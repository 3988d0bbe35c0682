// libFuzzer target: a project settings file, then the input module reading its axes.
#include "FuzzSupport.h"
#include "engine/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  const std::string path = f.Write("project.json", data, size);
  engine::ProjectSettings settings;
  try {
    settings.Load(path);
  } catch (const std::exception&) {
  }
  engine::Log::Clear();
  return 0;
}
