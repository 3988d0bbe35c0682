// Punches: the damage comes only from the punch animation's impact event, holding the button
// chains the combo, the fists never hit their owner, and the ground / bare-hands / walking rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NpcTestScene.h"

namespace game::test {
namespace {

using namespace engine;

// A fighter without a motor, so the test owns the animator's ground and speed parameters.
struct Duel {
  NpcTestScene s;
  Entity* fighter = nullptr;
  MeleeCombatSystem* fists = nullptr;
  Animator* anim = nullptr;
  Entity* target = nullptr;
  NPCHealthManager* targetHealth = nullptr;

  Duel() {
    fighter = s.Character("Fighter", {0, 0, 0}, "Humanoid", false);
    fighter->tag = "Player";
    fighter->SetLayer(s.playerLayer);
    fighter->GetComponent<Rigidbody>()->isKinematic = true;
    fists = NpcTestScene::Fists(*fighter, LayerMask(1u << s.npcLayer));
    anim = fighter->GetComponent<Animator>();
    target = s.Pedestrian({0, 0, 1.0f}, 100);
    targetHealth = target->GetComponent<NPCHealthManager>();
    s.f.Step(2);
    anim->SetBool("OnGround", true);
  }
  /// The base layer's state, or the one it is fading into.
  std::string BaseState() const {
    const AnimatorStateInfo info = anim->IsInTransition(0) ? anim->GetNextAnimatorStateInfo(0) : anim->GetCurrentAnimatorStateInfo(0);
    for (const char* n : {"Punch1", "Punch2", "Punch3", "Grounded"})
      if (info.IsName(n)) return n;
    return "other";
  }
  std::string ClipOnSource() const { return fists->combatAudio()->clip.name; }
};

TEST(MeleeCombat, APunchCutShortBeforeItsImpactEventDealsNoDamageAndPlaysNothing) {
  for (bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "interrupted" : "played out");
    Duel d;
    d.fists->SetMeleeAttackInput(true);
    d.s.f.Step(1);
    d.fists->SetMeleeAttackInput(false);
    ASSERT_EQ(d.BaseState(), "Punch1");
    d.s.f.Step(3);  // 0.1 s: before the impact at 0.24 s
    if (interrupt) d.anim->Play("Grounded");
    d.s.f.StepSeconds(1);
    if (interrupt) {
      EXPECT_FLOAT_EQ(d.targetHealth->GetCurrentHealth(), 100);
      EXPECT_EQ(d.ClipOnSource(), "");
    } else {
      EXPECT_FLOAT_EQ(d.targetHealth->GetCurrentHealth(), 90);  // the first punch's 10
      EXPECT_EQ(d.ClipOnSource(), "punch_hit_1");
    }
  }
}

TEST(MeleeCombat, HoldingTheButtonChainsPunchOneTwoThreeAndStartsOverAfterwards) {
  Duel d;
  d.fists->SetMeleeAttackInput(true);
  std::vector<std::string> entered;
  for (int i = 0; i < 150; ++i) {
    d.s.f.Step(1);
    const std::string st = d.BaseState();
    if (st.rfind("Punch", 0) == 0 && (entered.empty() || entered.back() != st)) entered.push_back(st);
    if (entered.size() == 4) break;
  }
  EXPECT_EQ(entered, (std::vector<std::string>{"Punch1", "Punch2", "Punch3", "Punch1"}));
  // Each punch lands: 10 + 15 + 25, and the fourth's impact may already have come.
  EXPECT_LE(d.targetHealth->GetCurrentHealth(), 50);
}

TEST(MeleeCombat, PunchesOnlyOnTheGroundWithBareHandsAndBelowRunningSpeed) {
  struct Row {
    const char* what;
    bool onGround;
    bool holdingWeapon;
    float forward;
    bool punches;
  };
  for (const Row& r : {Row{"walking", true, false, 1.4f, true}, Row{"running", true, false, 1.5f, false},
                       Row{"in the air", false, false, 0, false}, Row{"holding a gun", true, true, 0, false}}) {
    SCOPED_TRACE(r.what);
    Duel d;
    d.anim->SetBool("OnGround", r.onGround);
    d.anim->SetBool("isHoldingWeapon", r.holdingWeapon);
    d.anim->SetFloat("Forward", r.forward);
    d.fists->SetMeleeAttackInput(true);
    d.s.f.Step(2);
    EXPECT_EQ(d.BaseState() == "Punch1", r.punches);
  }
}

TEST(MeleeCombat, AFighterWhoseOwnLayerItCanHitNeverDamagesOrTurnsItself) {
  NpcTestScene s;
  // A pedestrian that fights, with its own NPC layer in its fists' mask.
  Entity* brawler = s.Pedestrian({0, 0, 0}, 50);
  brawler->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  auto* fists = NpcTestScene::Fists(*brawler, LayerMask(1u << s.npcLayer));
  s.f.Step(2);
  auto* health = brawler->GetComponent<NPCHealthManager>();

  fists->ApplyDamageToTarget(20);  // nothing but itself in reach
  EXPECT_FLOAT_EQ(health->GetCurrentHealth(), 50);
  EXPECT_NEAR(brawler->transform().eulerAngles().y, 30, 0.01f);
  EXPECT_EQ(fists->combatAudio()->clip.name, "swoosh_1");

  // Someone in front takes the punch, dealt in the fighter's name.
  Entity* victim = s.Pedestrian(brawler->transform().position() + brawler->transform().forward() * 0.9f, 50);
  victim->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  s.f.Step(2);
  fists->ApplyDamageToTarget(20);
  EXPECT_FLOAT_EQ(health->GetCurrentHealth(), 50);
  EXPECT_FLOAT_EQ(victim->GetComponent<NPCHealthManager>()->GetCurrentHealth(), 30);
  EXPECT_EQ(fists->combatAudio()->clip.name, "punch_hit_1");
  // The victim faces the fighter: opposite to the fighter's 30° heading.
  EXPECT_NEAR(victim->transform().eulerAngles().y, 210, 0.5f);
}

// Idle fists leave the Update pass; an attack input must still start the punch on the frame an
// every-frame check would: at once when the input comes before the fists' turn in the pass, in the
// next frame when it comes after (the fists had already looked that frame).
struct EarlyPresser : Component {
  MeleeCombatSystem* fists = nullptr;
  bool press = false;
  static void Reflect(TypeBuilder<EarlyPresser>& t) { t.order(-10); }
  void Update() override {
    if (press && fists) fists->SetMeleeAttackInput(true);
  }
};
struct LatePresser : EarlyPresser {
  static void Reflect(TypeBuilder<LatePresser>& t) { t.order(10); }
};

TEST(MeleeCombat, IdleFistsSleepAndAnAttackInputInTheSamePassStartsThePunchOnTheFrameItWouldHave) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "input before the fists' turn" : "input after the fists' turn");
    Duel d;
    EarlyPresser* presser = early ? d.fighter->AddComponent<EarlyPresser>() : d.fighter->AddComponent<LatePresser>();
    presser->fists = d.fists;
    d.s.f.Step(20);  // the combo wait is over and there is no input
    EXPECT_TRUE(d.fists->updatesSuspended());
    presser->press = true;
    d.s.f.Step(1);
    EXPECT_EQ(d.BaseState() == "Punch1", early);
    d.s.f.Step(1);
    EXPECT_EQ(d.BaseState(), "Punch1");
    // Released, the fists sleep again once the wait is over.
    presser->press = false;
    d.fists->SetMeleeAttackInput(false);
    d.s.f.StepSeconds(1);
    EXPECT_TRUE(d.fists->updatesSuspended());
  }
}

}  // namespace
}  // namespace game::test
