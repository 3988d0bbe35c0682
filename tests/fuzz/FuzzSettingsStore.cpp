// libFuzzer target: arbitrary bytes as the settings store file: opened (set aside when
// damaged), read, written, listed.
#include "FuzzSupport.h"
#include "engine/platform/SettingsStore.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& f = skyreach::fuzz::Get();
  const fs::path dir = f.root / "prefs";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string path = f.Write("prefs/settings.db", data, size);
  std::string error, aside;
  if (auto store = engine::SettingsStore::OpenOrSetAside(path, &error, &aside)) {
    (void)store->GetInt("Coins");
    store->SetInt("Coins", 7);
    store->AddIntSaturating("Coins", 1LL << 40);
    (void)store->All();
  }
  engine::Log::Clear();
  return 0;
}
