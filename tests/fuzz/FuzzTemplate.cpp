// libFuzzer target: a template file, found by name and spawned, then one frame run.
#include "FuzzSupport.h"
#include "engine/core/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  f.Write("templates/Fuzz.json", data, size);
  engine::TemplateLibrary::Get().Clear();
  if (auto t = engine::TemplateLibrary::Get().Find("Fuzz")) {
    f.world->Instantiate(*t, engine::Vector3::zero, engine::Quaternion::identity, nullptr);
    f.world->Frame(1.0f / 30.0f);
  }
  f.Reset();
  return 0;
}
