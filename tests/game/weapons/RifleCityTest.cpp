// The rifle in the city, through the real program: on the street at the hero's start the script
// gives the hero the rifle, ten presses of the attack button fire ten rounds at a crate 12 m
// ahead; the dump shows the magazine, the HUD label and the crate pushed back. The rounds fly
// from the muzzle (held at about 1.7 m in the aim pose) towards the hero's aim point (1.34 m up,
// 30 m ahead), so at 12 m they pass at about 1.6 m: the crate stands on a block that puts it
// across that line, where a crate on the street (1.2 m tall) would be shot over.

#include <gtest/gtest.h>

#include "support/CityScene.h"

namespace game::test {
namespace {

using Json = nlohmann::json;

constexpr float kCrateZ = 32;  // 12 m ahead of the hero's start (52, 0.15, 20), facing +Z
constexpr float kBlockHeight = 0.9f;  // m, the static block under the crate: crate spans 1.05..2.25 m

Json Scene() {
  const Json camera = FollowCamera({53.5, 2.2, 16.5}, {8, -8, 0});
  const Json hero = HeroAt({52, 0.15, 20}, 0);
  const Json hud = KeyboardHud();
  // A static concrete block on the street and a 5 kg dynamic crate on it.
  const Json block = {
      {"id", 10}, {"name", "Block"}, {"transform", {{"position", {52, 0.15 + kBlockHeight / 2, kCrateZ}}}},
      {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {1.2, kBlockHeight, 1.2}}}}}}},
      {"children", {{{"id", 11}, {"name", "BlockMesh"}, {"transform", {{"scale", {1.2, kBlockHeight, 1.2}}}},
                     {"components", {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                                     {{"type", "MeshRenderer"}, {"fields", {{"material", {{"color", "#8A8A86"}}}}}}}}}}}};
  const Json crate = {
      {"id", 8}, {"name", "Crate"}, {"transform", {{"position", {52, 0.75 + kBlockHeight, kCrateZ}}}},
      {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {1.2, 1.2, 1.2}}}}},
                      {{"type", "Rigidbody"}, {"fields", {{"mass", 5}}}}}},
      {"children", {{{"id", 9}, {"name", "CrateMesh"}, {"transform", {{"scale", {1.2, 1.2, 1.2}}}},
                     {"components", {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                                     {{"type", "MeshRenderer"}, {"fields", {{"material", {{"color", "#A0703A"}}}}}}}}}}}};
  return OnGeneratedCity({camera, hero, hud, block, crate});
}

// The rifle at 1 s, then ten presses of "Fire3" a quarter of a second apart (one round each:
// held for two frames, shorter than the rifle's 0.1 s between rounds).
Json Script() {
  Json events = Json::array();
  events.push_back({{"t", 1.0}, {"call", {{"entity", "Hero"}, {"component", "WeaponManager"}, {"method", "GiveWeapon"}, {"arg", "Rifle"}}}});
  for (int i = 0; i < 10; ++i) {
    const double t = 1.5 + 0.25 * i;
    events.push_back({{"t", t}, {"button", "Fire3"}, {"down", true}});
    events.push_back({{"t", t + 0.05}, {"button", "Fire3"}, {"down", false}});
  }
  return {{"events", events}};
}

// The hero's rifle: the entity of that name with a Gun (other entities may share the name).
const Json* HeldRifle(const CityRun& run) { return NamedWith(run, "Rifle", "Gun"); }

}  // namespace

TEST(RifleCity, TheHeroTakesTheRifleFiresTenRoundsAtACrateAndTheCrateMoves) {
  CityRun run("rifle");
  run.SetScene(Scene());
  run.SetScript(Script());
  ASSERT_TRUE(run.Run(5.0, true)) << run.error;

  const Json* rifle = HeldRifle(run);
  ASSERT_NE(rifle, nullptr);
  EXPECT_TRUE((*rifle)["activeSelf"].get<bool>()) << "the rifle is drawn";
  const Json& gun = CityRun::Fields(*rifle, "Gun");
  EXPECT_EQ(gun["bulletsInCurrentMag"], 20);
  EXPECT_EQ(gun["totalBullets"], 90);

  const Json* hero = run.Entity("Hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE((*hero)["animator"]["parameters"]["isHoldingWeapon"].get<bool>());
  const Json* label = run.Entity("WeaponNameText");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(CityRun::Fields(*label, "Text")["text"], "Rifle  20/90");

  const Json* crate = run.Entity("Crate");
  ASSERT_NE(crate, nullptr);
  const Json& pos = (*crate)["position"];
  EXPECT_GT(pos[2].get<float>(), kCrateZ + 0.2f) << "pushed away from the hero: " << pos;
  EXPECT_NEAR(pos[0].get<float>(), 52.0f, 0.5f) << pos;
}

}  // namespace game::test
