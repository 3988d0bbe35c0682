// libFuzzer target: an animator controller file, loaded by name.
#include "FuzzSupport.h"
#include "engine/animation/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  f.Write("animation/Fuzz.controller.json", data, size);
  (void)engine::AnimatorController::Load("Fuzz");
  engine::Log::Clear();
  return 0;
}
