// The OnGUI pass walks the whole hierarchy every frame: hooks that add components or children
// during the pass are safe; a component added to the entity being walked is first called in the
// next pass, a child added by one of its components is walked in this one (children are walked
// after the entity's own components).
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace engine::test {
namespace {

struct GuiCounter : Component {
  int calls = 0;
  void OnGUI() override { ++calls; }
};

// On its first call adds a counter to its own entity and a child entity with another counter.
struct GuiGrower : Component {
  GuiCounter* added = nullptr;
  GuiCounter* child = nullptr;
  void OnGUI() override {
    if (added) return;
    added = entity().AddComponent<GuiCounter>();
    Entity* c = World::Current().CreateEntity("Grown");
    c->transform().SetParent(&transform(), false);
    child = c->AddComponent<GuiCounter>();
  }
};

TEST(GuiPass, HooksThatAddComponentsAndChildrenAreSafeAndAddedComponentsRunFromTheNextPass) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  f.MakeCamera();
  Entity* root = f.Create("Root");
  for (int i = 0; i < 3; ++i) {
    Entity* c = f.Create("Leaf");
    c->transform().SetParent(&root->transform(), false);
    c->AddComponent<GuiCounter>();
  }
  auto* grower = root->AddComponent<GuiGrower>();
  f.Step();
  ASSERT_NE(grower->added, nullptr);
  EXPECT_EQ(grower->added->calls, 0);
  EXPECT_EQ(grower->child->calls, 1);
  for (Transform* t : root->transform().children()) {
    if (t->entity().name == "Leaf") {
      EXPECT_EQ(t->entity().GetComponent<GuiCounter>()->calls, 1);
    }
  }
  f.Step(2);
  EXPECT_EQ(grower->added->calls, 2);
  EXPECT_EQ(grower->child->calls, 3);
  // An inactive branch is skipped with everything below it.
  root->SetActive(false);
  f.Step();
  EXPECT_EQ(grower->child->calls, 3);
}

}  // namespace
}  // namespace engine::test
