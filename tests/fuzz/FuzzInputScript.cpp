// libFuzzer target: an input script, loaded and every event applied within a few frames.
#include "FuzzSupport.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  const std::string path = f.Write("script.json", data, size);
  engine::InputScript script;
  try {
    script.Load(path);
    script.Apply(1e300);  // every event, however late
    f.world->Frame(1.0f / 30.0f);
  } catch (const std::exception&) {
  }
  engine::Input::Reset();
  f.Reset();
  return 0;
}
