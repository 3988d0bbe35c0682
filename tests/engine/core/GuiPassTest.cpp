// The immediate-mode GUI pass: hierarchy order, what it leaves out, and the skip of types that
// do not draw (the pass then visits the drawing types only, not every entity).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

std::vector<std::string> g_drawn;

class Drawer : public Component {
 public:
  std::string label = "d";
  Drawer* switchOff = nullptr;  // a later drawer this one turns off while drawing

 protected:
  void OnGUI() override {
    g_drawn.push_back(label);
    if (switchOff) switchOff->SetEnabled(false);
  }
};

class OtherDrawer : public Component {
 protected:
  void OnGUI() override { g_drawn.push_back("other"); }
};

class Plain : public Component {};

Drawer* AddDrawer(Entity* e, const std::string& label) {
  auto* d = e->AddComponent<Drawer>();
  d->label = label;
  return d;
}

std::vector<std::string> Pass(SceneFixture& f) {
  g_drawn.clear();
  f.world.RunGui();
  return g_drawn;
}

}  // namespace

TEST(GuiPass, DrawsInHierarchyOrderAndLeavesOutWhatTheWalkWouldNotReach) {
  SceneFixture f;
  Entity* a = f.Create("a");
  Entity* b = f.Create("b");
  a->AddComponent<Plain>();
  AddDrawer(a, "a");
  AddDrawer(b, "b1");
  b->AddComponent<Plain>();
  AddDrawer(b, "b2");
  // Made later than b, placed under a: drawn before b.
  Entity* a1 = f.Create("a1");
  a1->transform().SetParent(&a->transform());
  AddDrawer(a1, "a1");
  Entity* hidden = f.Create("hidden");
  hidden->transform().SetParent(&a->transform());
  AddDrawer(f.Create("underHidden"), "underHidden")->transform().SetParent(&hidden->transform());
  hidden->SetActive(false);
  AddDrawer(b, "off")->SetEnabled(false);
  Entity* kept = f.Create("kept");
  AddDrawer(kept, "kept");
  f.world.DontDestroyOnLoad(*kept);
  Entity* doomed = f.Create("doomed");
  AddDrawer(f.Create("doomedKid"), "doomedKid")->transform().SetParent(&doomed->transform());
  f.world.Destroy(doomed);

  const std::vector<std::string> expected{"a", "a1", "b1", "b2", "kept"};
  EXPECT_EQ(Pass(f), expected) << "the first pass walks the hierarchy";
  EXPECT_TRUE(TypeOf<Plain>().skipMask & kCbGUI);
  EXPECT_FALSE(TypeOf<Drawer>().skipMask & kCbGUI);
  EXPECT_EQ(Pass(f), expected) << "later passes visit the drawing types only, in the same order";

  // Re-parenting and showing an entity show in the next pass.
  a1->transform().SetParent(&b->transform());
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"a", "b1", "b2", "a1", "kept"}));
  hidden->SetActive(true);
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"a", "underHidden", "b1", "b2", "a1", "kept"}));
}

TEST(GuiPass, ATypeThatArrivesLaterIsDrawnAndAHookMaySwitchOffALaterDrawer) {
  SceneFixture f;
  Drawer* first = AddDrawer(f.Create("first"), "first");
  Drawer* second = AddDrawer(f.Create("second"), "second");
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"first", "second"}));
  // A type met only on a hidden entity is not drawn until it is shown.
  Entity* late = f.Create("late");
  late->AddComponent<OtherDrawer>();
  late->SetActive(false);
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"first", "second"}));
  late->SetActive(true);
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"first", "second", "other"}));
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"first", "second", "other"}));
  first->switchOff = second;
  EXPECT_EQ(Pass(f), (std::vector<std::string>{"first", "other"}));
}
