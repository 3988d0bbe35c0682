#include <gtest/gtest.h>

#include "CityTestSupport.h"
#include "tools/citygen/CityRandom.h"

namespace citygen::test {
namespace {

TEST(CityGenerator, SameSeedGivesByteIdenticalFilesAndAnotherSeedAnotherCity) {
  const CityDescription d = RealDescription();
  const EmitOptions all{true, true, true, true};
  const CityOutput a = GenerateCity(d, all);
  const CityOutput b = GenerateCity(d, all);
  EXPECT_EQ(a.sceneText, b.sceneText);
  EXPECT_EQ(a.graphText, b.graphText);

  CityDescription other = d;
  other.seed = d.seed + 1;
  const CityOutput c = GenerateCity(other, all);
  EXPECT_NE(a.sceneText, c.sceneText);
  // The street grid is fixed by the description, not the seed: only the blocks change.
  EXPECT_EQ(a.model.graph.nodes.size(), c.model.graph.nodes.size());
}

TEST(CityGenerator, ComponentFamiliesChangeOnlyComponentsNotTheCity) {
  // Turning a module's components on must not move anything: the same boxes, the same markers.
  const CityDescription d = RealDescription();
  const auto bare = SceneEntities(GenerateCity(d, EmitOptions{}).sceneText);
  const auto full = SceneEntities(GenerateCity(d, EmitOptions{true, true, true, false}).sceneText);
  ASSERT_EQ(bare.size(), full.size());
  for (size_t k = 0; k < bare.size(); ++k) {
    EXPECT_EQ(bare[k].name, full[k].name);
    EXPECT_EQ(bare[k].px, full[k].px);
    EXPECT_EQ(bare[k].sz, full[k].sz);
  }
}

TEST(CityGenerator, RandomStreamsAreReproducibleAndInRange) {
  CityRandom a = CityRandom::Stream(7, "lots", 2, 3), b = CityRandom::Stream(7, "lots", 2, 3);
  CityRandom c = CityRandom::Stream(7, "lots", 3, 2);
  bool differs = false;
  for (int k = 0; k < 1000; ++k) {
    const int x = a.Range(-3, 3);
    EXPECT_EQ(x, b.Range(-3, 3));
    EXPECT_GE(x, -3);
    EXPECT_LE(x, 3);
    const double u = a.Uniform(2, 5);
    EXPECT_EQ(u, b.Uniform(2, 5));
    EXPECT_GE(u, 2);
    EXPECT_LT(u, 5);
    differs = differs || c.Range(-3, 3) != x;
  }
  EXPECT_TRUE(differs) << "swapped indices must give another stream";
  // mt19937's output is fixed by the standard; our distributions on top must be too.
  CityRandom fixed(5489u);
  EXPECT_EQ(fixed.Range(0, 1000000), static_cast<int>(3499211612u % 1000001u));
}

}  // namespace
}  // namespace citygen::test
