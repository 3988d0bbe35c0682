// The maps in the real program on the city, drawn in an offscreen window: the hero gets into a car
// left running in the street and drives north with the driving HUD and the mini-map (top left), then
// the big map opens over the whole screen, centred on him. The screenshots are kept in the
// build's screens/ folder (driving_minimap.png, big_map.png); a few pixels of each are checked.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "../traffic/CityRun.h"
#include "engine/core/ProjectSettings.h"

using Json = nlohmann::json;
using game::test::CityRun;
namespace fs = std::filesystem;

namespace {

// A PNG read back, with the origin at the top-left as an image viewer shows it.
struct Png {
  explicit Png(const fs::path& p) {
    int n = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(p.c_str(), &w, &h, &n, 3), stbi_image_free);
    if (data) pixels.assign(data.get(), data.get() + static_cast<size_t>(w) * h * 3);
  }
  bool ok() const { return !pixels.empty(); }
  const unsigned char* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * w + x) * 3]; }
  /// Pixels of the box [x0, x1) x [y0, y1) that pass `test`.
  template <class F> int Count(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y));
    return n;
  }
  /// Distinct colours (to 4 bits a channel) in the box.
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::set<int> seen;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* c = At(x, y);
        seen.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | c[2] >> 4);
      }
    return seen.size();
  }
  int w = 0, h = 0;
  std::vector<unsigned char> pixels;
};

// The player icon's fill (PlayerIcon.json #19F2FF) and the health bar's green (#2ECC40).
bool IsIcon(const unsigned char* c) { return c[0] < 90 && c[1] > 200 && c[2] > 200; }
bool IsBarGreen(const unsigned char* c) { return std::abs(c[0] - 0x2E) < 30 && std::abs(c[1] - 0xCC) < 30 && std::abs(c[2] - 0x40) < 30; }

// The mini-map's picture in the HUD (MiniMap at (16, 66), 156 x 156, less its 4 px rim).
constexpr int kMapX0 = 20, kMapY0 = 70, kMapX1 = 168, kMapY1 = 218;

fs::path ScreensFolder() {
  // Test programs are <build>/tests/test_*: the pictures go to <build>/screens.
  const fs::path dir = fs::canonical("/proc/self/exe").parent_path().parent_path() / "screens";
  fs::create_directories(dir);
  return dir;
}

Json Scene() {
  std::ifstream in(std::string(engine::ContentRoot()) + "/scenes/City.json");
  Json scene = Json::parse(in);
  // A car left running on the north-bound lane of the street along x = 100 (it stands at
  // (102.25, -51.25) facing north), the hero at its driver's door.
  scene["entities"].push_back({{"template", "Car_Sedan"},
                               {"name", "PlayerCar"},
                               {"overrides", {{"AIVehicle", {{"vehicleStatus", 1}}}}},
                               {"components", {{{"type", "PlaceOnWay"}, {"fields", {{"node", "WayNetwork/Paths/Path-116/3"}, {"wayMove", 2}}}}}}});
  for (Json& e : scene["entities"])
    if (e.value("name", "") == "Hero") {
      e["components"] = Json::array();
      e["transform"] = {{"position", {100.35, 0.15, -51.25}}, {"rotation", {0, 90, 0}}};
    }
  return scene;
}

}  // namespace

TEST(MapCity, DrivingShowsTheMiniMapWithThePlayerIconAndTheBigMapCoversTheScreen) {
  const fs::path out = ScreensFolder();
  const fs::path driving = out / "driving_minimap.png", bigMap = out / "big_map.png";
  fs::remove(driving);
  fs::remove(bigMap);
  CityRun run("map");
  run.windowed = true;
  run.SetScene(Scene());
  run.SetScript({{"events",
                  {{{"t", 0.0}, {"draw", false}},
                   {{"t", 1.0}, {"button", "VehicleInteraction"}, {"down", true}},
                   {{"t", 1.1}, {"button", "VehicleInteraction"}, {"down", false}},
                   // Seated within 5 s: north along the street.
                   {{"t", 6.0}, {"axis", "Vertical"}, {"value", 1}},
                   {{"t", 8.5}, {"screenshot", driving.string()}},
                   {{"t", 9.0}, {"axis", "Vertical"}, {"value", 0}},
                   {{"t", 9.0}, {"button", "Jump"}, {"down", true}},
                   {{"t", 9.5}, {"call", {{"entity", "VehicleHud"}, {"component", "GameUI"}, {"method", "ShowBigMap"}, {"arg", true}}}},
                   {{"t", 10.0}, {"screenshot", bigMap.string()}}}}});
  ASSERT_TRUE(run.Run(10.1, true)) << run.error;

  const Json* hero = run.Entity("Hero");
  ASSERT_TRUE(hero);
  EXPECT_EQ(CityRun::Fields(*hero, "DriveVehicle")["playerCarStatus"], 4) << "seated in the car";

  const Png drive(driving);
  ASSERT_TRUE(drive.ok()) << driving;
  ASSERT_EQ(drive.w, 960);
  // The mini-map shows the city (streets, kerbs, roofs, the car), not a blank square, and the
  // player icon at its middle.
  EXPECT_GT(drive.Colours(kMapX0, kMapY0, kMapX1, kMapY1), 12u);
  EXPECT_GT(drive.Count(kMapX0 + 54, kMapY0 + 54, kMapX1 - 54, kMapY1 - 54, IsIcon), 20) << "the player icon at the centre";
  EXPECT_EQ(drive.Count(200, 100, 960, 540, IsIcon), 0) << "the icon is not in the main view";

  const Png big(bigMap);
  ASSERT_TRUE(big.ok()) << bigMap;
  // Centred on the hero: his icon is at the middle of the screen; the HUD is hidden under the map.
  EXPECT_GT(big.Count(440, 230, 520, 310, IsIcon), 100);
  EXPECT_EQ(big.Count(52, 16, 292, 34, IsBarGreen), 0) << "the health bar shows through the map";
  EXPECT_EQ(big.Count(kMapX0, kMapY0, kMapX1, kMapY1, IsIcon), 0) << "the mini-map is hidden";
  // The map covers the screen: the city's streets and blocks around him, no sky anywhere.
  EXPECT_GT(big.Colours(280, 70, 680, 470), 40u);
  const auto sky = [](const unsigned char* c) { return std::abs(c[0] - 135) < 12 && std::abs(c[1] - 181) < 12 && std::abs(c[2] - 235) < 12; };
  EXPECT_LT(big.Count(0, 0, 960, 540, sky), 960 * 540 / 100);
}
