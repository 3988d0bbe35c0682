// The gallery scene (content/scenes/test/Gallery.json) loads from the build list with an
// instance of every template of the content set and runs without complaints.
#include <set>

#include "ContentTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

using namespace content::test;
using namespace engine;

TEST(GalleryScene, LoadsFromTheBuildListWithEveryTemplateAndRunsWithoutComplaints) {
  RegisterEverything();
  engine::test::SceneFixture f;
  f.world.scenes().SetBuildList(ProjectSettings::Get().buildList);
  const int index = f.world.scenes().BuildIndexOf("Gallery");
  ASSERT_GE(index, 0);
  EXPECT_EQ(index, static_cast<int>(ProjectSettings::Get().buildList.size()) - 1) << "the last entry of the build list";
  ASSERT_TRUE(f.world.scenes().LoadScene(index));
  ASSERT_EQ(f.world.activeScene().buildIndex(), index) << Complaints();
  f.StepSeconds(1);
  EXPECT_EQ(Complaints(), "");
  // Instances keep their template's name, so each can be found by it.
  for (const std::string& name : ContentSetTemplates()) EXPECT_NE(f.world.Find(name), nullptr) << name;
  EXPECT_NE(f.world.FindWithTag("MainCamera"), nullptr);
}
