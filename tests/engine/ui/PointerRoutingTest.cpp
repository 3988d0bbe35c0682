// Pointer routing from mouse and touches to widgets: topmost target, per-pointer presses, drags,
// clicks, joysticks, the touch field, virtual buttons and their frame edges.
#include <gtest/gtest.h>

#include "UITestScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/VirtualButton.h"

namespace engine {
namespace {

/// A joystick in the lower-left corner: touch area 200 x 200, background radius 60.
FixedJoystick* MakeJoystick(test::UITestScene& s, Entity*& area) {
  // The area is centred on (110, 110) and covers 10 to 210 on both axes.
  area = s.Add("StickArea", {0, 0}, {110, 110}, {200, 200});
  // An image with a clear colour still catches pointers, so the whole area can be pressed without
  // being seen.
  area->AddComponent<Image>()->color = Color::clear;
  Entity* bg = s.Add("Background", {0.5f, 0.5f}, {0, 0}, {120, 120}, area);
  bg->AddComponent<Image>()->sprite = "circle";
  // The handle is a child of the background and centred on it, so its anchoredPosition is its
  // offset from the stick's centre.
  Entity* knob = s.Add("Handle", {0.5f, 0.5f}, {0, 0}, {50, 50}, bg);
  knob->AddComponent<Image>()->sprite = "circle";
  auto* j = area->AddComponent<FixedJoystick>();
  j->background = test::UITestScene::Rt(bg);
  j->handle = test::UITestScene::Rt(knob);
  return j;
}

TEST(PointerRoutingTest, TwoFingersAtOnceEachReachTheirOwnWidget) {
  test::UITestScene s;
  Entity* area = nullptr;
  FixedJoystick* stick = MakeJoystick(s, area);
  // The look area is centred on x 720 and covers 480 to 960 at full height. It doesn't overlap the
  // joystick area, so each finger has just one possible target.
  Entity* look = s.Add("Look", {1, 0.5f}, {-240, 0}, {480, 540});
  look->AddComponent<Image>()->color = Color::clear;
  auto* field = look->AddComponent<TouchField>();
  field->horizontalAxisName = "Camera X";
  s.f.Step(1);

  // Finger 0 holds the joystick 30 px right of its centre (radius 60): half deflection.
  Input::TouchDown(0, {110, 110});
  Input::TouchDown(1, {700, 300});
  s.f.Step(1);
  Input::TouchMove(0, {140, 110});
  s.f.Step(1);
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
  EXPECT_EQ(stick->pointerId(), 0);
  EXPECT_TRUE(field->pressed);
  EXPECT_EQ(field->pointerId, 1);
  // Touching down is not a drag: the finger has not moved since the press, so the distance is
  // zero.
  EXPECT_EQ(field->touchDist, Vector2(0, 0));

  // Finger 1 drags the look field while finger 0 keeps steering.
  for (int i = 1; i <= 3; ++i) {
    // The look finger moves by (25, 5) in each frame. The field must report that step and not the
    // distance from the press, which would be 75 by the third frame.
    Input::TouchMove(1, {700.0f + 25 * i, 300.0f + 5 * i});
    Input::TouchMove(0, {140, 110.0f + 10 * i});
    s.f.Step(1);
    EXPECT_EQ(field->touchDist, Vector2(25, 5)) << "frame " << i;
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Camera X"), 25.0f);
    // The stick works the other way: its value is the offset from its centre, so moving up 10
    // pixels a frame gives 1/6, 1/3 and 1/2 of the radius of 60.
    EXPECT_NEAR(stick->Vertical(), 10.0f * i / 60, 1e-4f);
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
  }
  s.f.Step(1);  // no movement: no drag this frame
  EXPECT_EQ(field->touchDist, Vector2(0, 0));

  // Lifting the look finger leaves the joystick held; lifting the joystick finger centres it.
  Input::TouchUp(1, {775, 315});
  // Each release is stepped on its own, so a field that let go of the wrong pointer would show up
  // in the checks between them.
  s.f.Step(1);
  EXPECT_FALSE(field->pressed);
  EXPECT_TRUE(stick->held());
  Input::TouchUp(0, {140, 140});
  s.f.Step(1);
  EXPECT_FALSE(stick->held());
  EXPECT_EQ(stick->Direction(), Vector2(0, 0));
}

TEST(PointerRoutingTest, JoystickValuesAreClampedToTheUnitCircleWithADeadZone) {
  test::UITestScene s;
  Entity* area = nullptr;
  FixedJoystick* stick = MakeJoystick(s, area);
  // The dead zone is a share of the radius: 0.2 * 60 = 12 pixels.
  stick->deadZone = 0.2f;
  stick->horizontalAxisName = "HorizontalJoystick";
  stick->verticalAxisName = "VerticalJoystick";
  s.f.Step(1);
  Input::TouchDown(0, {110, 110});
  s.f.Step(1);
  struct Case {
    Vector2 at;
    Vector2 expected;
  };
  // Six pixels fall in the dead zone and give 0. Thirty give exactly 0.5, so the dead zone cuts
  // off small values without rescaling the rest, which would make it 0.375. At 180 pixels the
  // value is held at 1. The far diagonal is shortened to length 1 as a vector, about 0.707 on each
  // axis, instead of clamping each axis to 1.
  for (const Case& c : {Case{{116, 110}, {0, 0}}, Case{{110, 140}, {0, 0.5f}}, Case{{290, 110}, {1, 0}},
                        Case{{110 - 600, 110 - 600}, {-0.70711f, -0.70711f}}}) {
    Input::TouchMove(0, c.at);
    s.f.Step(1);
    EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-4f) << c.at;
    EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-4f) << c.at;
    EXPECT_NEAR(VirtualInput::GetAxis("HorizontalJoystick"), c.expected.x, 1e-4f);
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalJoystick"), c.expected.y, 1e-4f);
  }
  // The knob follows the input over the background radius.
  EXPECT_NEAR(stick->handle->anchoredPosition.x, -0.70711f * 60, 1e-2f);
}

TEST(PointerRoutingTest, AFloatingJoystickAppearsUnderTheFingerAndHidesOnRelease) {
  test::UITestScene s;
  Entity* area = s.Add("FloatArea", {0, 0}, {240, 135}, {480, 270});
  area->AddComponent<Image>()->color = Color::clear;
  Entity* bg = s.Add("Background", {0.5f, 0.5f}, {0, 0}, {100, 100}, area);
  bg->AddComponent<Image>();
  auto* stick = area->AddComponent<FloatingJoystick>();
  stick->background = test::UITestScene::Rt(bg);
  s.f.Step(1);
  // The stick hides its background before any touch, although the entity was created active.
  EXPECT_FALSE(bg->activeSelf());
  Input::TouchDown(3, {100, 50});
  s.f.Step(1);
  EXPECT_TRUE(bg->activeSelf());
  // The press moved the background, so a layout is run before its screen position is read.
  UISystem::Get().Layout();
  EXPECT_NEAR(test::UITestScene::Rt(bg)->screenCenter().x, 100, 1e-3f);
  EXPECT_NEAR(test::UITestScene::Rt(bg)->screenCenter().y, 50, 1e-3f);
  // The stick's centre is where the finger landed, not the middle of the area, so the press alone
  // gives no deflection.
  EXPECT_EQ(stick->Direction(), Vector2(0, 0));
  Input::TouchMove(3, {100, 75});
  s.f.Step(1);
  // 25 pixels up from the touch point over a background radius of 50 gives 0.5.
  EXPECT_NEAR(stick->Vertical(), 0.5f, 1e-4f);
  Input::TouchUp(3, {100, 75});
  s.f.Step(1);
  EXPECT_FALSE(bg->activeSelf());
  EXPECT_EQ(stick->Vertical(), 0.0f);
}

TEST(PointerRoutingTest, ThePointerGoesToTheTopmostTargetAndNotThroughIt) {
  test::UITestScene s;
  // The lower button covers x 330 to 630 and y 120 to 420. The upper one, added later and so drawn
  // over it, covers x 480 to 580 and y 220 to 320, entirely inside the lower one.
  Entity* below = s.Add("Below", {0.5f, 0.5f}, {0, 0}, {300, 300});
  below->AddComponent<Image>();
  int belowClicks = 0, aboveClicks = 0;
  below->AddComponent<Button>()->onClick.AddListener([&] { ++belowClicks; });
  Entity* above = s.Add("Above", {0.5f, 0.5f}, {50, 0}, {100, 100});
  above->AddComponent<Image>();
  above->AddComponent<Button>()->onClick.AddListener([&] { ++aboveClicks; });
  Entity* label = s.Add("Label", {0.5f, 0.5f}, {0, 0}, {100, 40}, above);  // a child without a handler
  label->AddComponent<Image>()->color = Color::clear;

  UISystem::Get().Layout();
  struct Case {
    Vector2 at;
    const char* expected;
  };
  // The label covers y 250 to 290 of the upper button, so (530, 270) hits the label and (570, 300)
  // the button just above it. At (400, 270) only the lower button is left, and (50, 50) is over
  // nothing.
  for (const Case& c : {Case{{530, 270}, "Label"}, Case{{570, 300}, "Above"}, Case{{400, 270}, "Below"}, Case{{50, 50}, nullptr}}) {
    Entity* hit = UISystem::Get().Raycast(c.at);
    if (c.expected) {
      ASSERT_NE(hit, nullptr) << c.at;
      EXPECT_EQ(hit->name, c.expected) << c.at;
    } else {
      EXPECT_EQ(hit, nullptr) << c.at;
    }
  }
  // A click on the handler-less child goes to its parent button.
  Input::SetMousePosition({530, 270});
  Input::SetMouseButton(0, true);
  s.f.Step(1);
  Input::SetMouseButton(0, false);
  s.f.Step(1);
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 0);
  // Hidden widgets catch nothing.
  above->SetActive(false);
  // Only the upper button was deactivated, yet its label no longer catches the pointer either:
  // hiding covers the whole subtree.
  EXPECT_EQ(UISystem::Get().Raycast({530, 270})->name, "Below");
}

TEST(PointerRoutingTest, AClickNeedsTheReleaseOverTheSameButtonAndAnInteractableOne) {
  test::UITestScene s;
  Entity* e = s.Add("Button", {0.5f, 0.5f}, {0, 0}, {100, 60});
  Image* img = e->AddComponent<Image>();
  auto* b = e->AddComponent<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  // Steps a frame after the press, the move and the release, so each is seen as a separate event
  // and none is merged with the next.
  auto press = [&](Vector2 down, Vector2 up) {
    Input::SetMousePosition(down);
    Input::SetMouseButton(0, true);
    s.f.Step(1);
    Input::SetMousePosition(up);
    s.f.Step(1);
    Input::SetMouseButton(0, false);
    s.f.Step(1);
  };
  // The first click is written out instead of using the helper, because the pressed state and tint
  // have to be checked before the release.
  Input::SetMousePosition({480, 270});
  Input::SetMouseButton(0, true);
  s.f.Step(1);
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(img->drawColor(), b->pressedColor);
  Input::SetMouseButton(0, false);
  s.f.Step(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(img->drawColor(), Color::white);
  // Releasing elsewhere gives no click, but it must still end the press, or the button would stay
  // in its pressed state.
  press({480, 270}, {800, 500});  // dragged off before release
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->pressed());
  b->interactable = false;
  press({480, 270}, {480, 270});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(img->drawColor(), b->disabledColor);
}

TEST(PointerRoutingTest, AOneShotButtonRemovesItsOwnListenersAndIgnoresTheSecondTap) {
  // The gameplay's one-shot buttons: the click runs the action, then drops every click listener
  // (run-time and scene-bound alike) and hides the button.
  test::UITestScene s;
  Entity* e = s.Add("OneShot", {0.5f, 0.5f}, {0, 0}, {100, 60});
  e->AddComponent<Image>();
  auto* b = e->AddComponent<Button>();
  Entity* target = s.f.Create("Target");
  // If this call ever ran it would deactivate the target, so the target still being active near
  // the end shows that it was dropped and not fired.
  PersistentCall call;
  call.target = target;
  call.component = "Entity";
  call.method = "SetActive";
  call.argument = false;
  b->onClick.AddPersistentCall(call);
  int fired = 0;
  auto assign = [&] {
    e->SetActive(true);
    // Clearing first keeps repeated assignments from stacking up, which would make one tap fire
    // several times.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([&] {
      ++fired;
      // The listener removes itself while it is being called and then goes on to use its captures
      // to hide the button. The event must keep the running callback alive until it returns.
      b->onClick.RemoveAllListeners();
      e->SetActive(false);
    });
  };
  auto tap = [&] {
    Input::SetMousePosition({480, 270});
    Input::SetMouseButton(0, true);
    s.f.Step(1);
    Input::SetMouseButton(0, false);
    s.f.Step(1);
  };
  assign();
  EXPECT_TRUE(b->onClick.persistentCalls().empty()) << "remove-all reaches scene-bound calls too";
  tap();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(e->activeSelf());
  EXPECT_FALSE(b->onClick.HasListeners());
  e->SetActive(true);  // shown again without a new assignment
  // The button is visible again but has no listeners, so the tap reaches it and the count stays at
  // 1.
  tap();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(target->activeSelf());
  assign();
  // After a new assignment one tap adds exactly one, so removing the listeners in mid-call leaves
  // the event usable.
  tap();
  EXPECT_EQ(fired, 2);
}

TEST(PointerRoutingTest, PedalEventsFireOnPressAndReleaseWithThePointer) {
  test::UITestScene s;
  // The pedal covers x 860 to 940 and y 20 to 100, so both the press and the 10 pixel move stay on
  // it.
  Entity* pedal = s.Add("Gas", {1, 0}, {-60, 60}, {80, 80});
  pedal->AddComponent<Image>();
  auto* trig = pedal->AddComponent<EventTrigger>();
  std::vector<std::string> log;
  trig->onPointerDown.AddListener([&](const PointerEventData& e) { log.push_back("down " + std::to_string(e.pointerId)); });
  trig->onPointerUp.AddListener([&](const PointerEventData& e) { log.push_back("up " + std::to_string(e.pointerId)); });
  trig->onDrag.AddListener([&](const PointerEventData& e) { log.push_back("drag " + std::to_string(static_cast<int>(e.delta.x))); });
  Input::TouchDown(2, {900, 60});
  s.f.Step(1);
  Input::TouchMove(2, {910, 60});
  s.f.Step(1);
  Input::TouchUp(2, {400, 300});  // released far away: still the pedal's release
  s.f.Step(1);
  // Only the move logs a drag. The release carries a position 510 pixels further left, but it is
  // logged as an up with no extra drag entry.
  EXPECT_EQ(log, (std::vector<std::string>{"down 2", "drag 10", "up 2"}));
}

/// Counts, per frame, whether "Jump" went down in the step and in Update.
class JumpWatcher : public Component {
 public:
  int stepDowns = 0, updateDowns = 0;
  uint64_t lastDownFrame = 0;

 protected:
  // The button is read from the fixed step as well as from Update, because a press seen in one
  // could be missed or counted twice in the other.
  void FixedUpdate() override { stepDowns += VirtualInput::GetButtonDown("Jump") ? 1 : 0; }
  void Update() override {
    if (VirtualInput::GetButtonDown("Jump")) {
      ++updateDowns;
      // Keeps the frame of the latest press, so the test can tell a press that arrives in the
      // touch's own frame from one delivered a frame late.
      lastDownFrame = Time::frameCount();
    }
  }
};

TEST(PointerRoutingTest, AnOnScreenButtonPressIsDownOnceInTheFrameOfTheTouch) {
  test::UITestScene s;
  Entity* jump = s.Add("JumpButton", {1, 0}, {-80, 80}, {90, 90});
  jump->AddComponent<Image>();
  jump->AddComponent<VirtualButton>()->buttonName = "Jump";
  Entity* scroll = s.Add("Switch", {1, 0}, {-200, 80}, {90, 90});
  scroll->AddComponent<Image>();
  auto* sw = scroll->AddComponent<VirtualButton>();
  // This button drives an axis and has no button name: the axis reads 1 while it is held and 0
  // after the release.
  sw->axisName = "Mouse ScrollWheel";
  auto* w = s.f.Create("Watcher")->AddComponent<JumpWatcher>();
  s.f.Step(2, 0.02f);
  Input::TouchDown(0, {880, 80});
  Input::TouchDown(1, {760, 80});
  s.f.Step(1, 0.02f);
  // The frame number is taken right after the frame that handled the touch. The five further
  // frames keep the finger down, so a press that repeated while held would push the counts above
  // 1.
  const uint64_t touchFrame = Time::frameCount();
  s.f.Step(5, 0.02f);
  EXPECT_EQ(w->updateDowns, 1);
  EXPECT_EQ(w->stepDowns, 1);
  EXPECT_EQ(w->lastDownFrame, touchFrame);
  // Five frames later the button still counts as held, although its down edge was reported only in
  // the first of them.
  EXPECT_TRUE(VirtualInput::GetButton("Jump"));
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Mouse ScrollWheel"), 1.0f);
  Input::TouchUp(0, {880, 80});
  Input::TouchUp(1, {760, 80});
  s.f.Step(1, 0.02f);
  // Read right after the release frame, while that frame's up edge is still current.
  EXPECT_TRUE(VirtualInput::GetButtonUp("Jump"));
  EXPECT_EQ(VirtualInput::GetAxis("Mouse ScrollWheel"), 0.0f);
}

}  // namespace
}  // namespace engine
