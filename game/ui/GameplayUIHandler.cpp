/*
 * Feeds the HUD widgets and runs the timed centre message. Callers reach the component through
 * Instance() and push health, energy and wanted level into it, while the coin text is polled in
 * Update. A mission end starts a fade-in, may request a rewarded video, and schedules
 * OnTimeAdReward, which starts the fade-out. The oneTimeadd flag ties these steps together, so a
 * repeated call does not stack requests or timers.
 */
#include "game/ui/GameplayUIHandler.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/player/FixedTouchField.h"

namespace game {

using namespace engine;

Ref<GameplayUIHandler> GameplayUIHandler::gameplayUI;

namespace {

// Bar fractions arrive as health / maximum; a NaN (0 / 0) must not reach the slider or the colour.
float Fraction(float v) { return std::isnan(v) ? 0.0f : v; }

// Shared by both bars. The slider gets the raw value, while the colour blend is clamped: 0.5 gives
// the midpoint of the two colours, and -0.2 gives `low`.
void SetBar(Slider* bar, Image* fill, float value, const Color& low, const Color& high) {
  if (bar) bar->value = value;  // shown clamped: a negative ratio after the killing blow is an empty bar
  if (fill) fill->color = Color::Lerp(low, high, Mathf::Clamp01(value));
}

}  // namespace

GameplayUIHandler* GameplayUIHandler::Instance() {
  // The search runs again whenever the cached reference is empty, so in a scene without a HUD each
  // call repeats it.
  if (!gameplayUI) gameplayUI = World::Current().FindObjectOfType<GameplayUIHandler>();
  return gameplayUI.get();
}

void GameplayUIHandler::Reflect(TypeBuilder<GameplayUIHandler>& t) {
  t.field("playerControls", &GameplayUIHandler::playerControls)
      .field("playerTouchField", &GameplayUIHandler::playerTouchField)
      .field("playerJoystick", &GameplayUIHandler::playerJoystick)
      .field("jumpButton", &GameplayUIHandler::jumpButton)
      .field("playerSprintButton", &GameplayUIHandler::playerSprintButton)
      .field("playerLaserAttackButton", &GameplayUIHandler::playerLaserAttackButton)
      .field("playerAttackButton", &GameplayUIHandler::playerAttackButton)
      .field("playerGrapplingButton", &GameplayUIHandler::playerGrapplingButton)
      .field("weaponSwitchButton", &GameplayUIHandler::weaponSwitchButton)
      .field("weaponNameText", &GameplayUIHandler::weaponNameText)
      .field("carControls", &GameplayUIHandler::carControls)
      .field("heliControls", &GameplayUIHandler::heliControls)
      .field("moveXZJoystick", &GameplayUIHandler::moveXZJoystick)
      .field("moveYJoystick", &GameplayUIHandler::moveYJoystick)
      .field("rotateYJoystick", &GameplayUIHandler::rotateYJoystick)
      .field("carEnterButton", &GameplayUIHandler::carEnterButton)
      .field("bikeEnterButton", &GameplayUIHandler::bikeEnterButton)
      .field("heliEnterButton", &GameplayUIHandler::heliEnterButton)
      .field("exitButton", &GameplayUIHandler::exitButton)
      .field("HudObject", &GameplayUIHandler::HudObject)
      .field("wantedLevelStars", &GameplayUIHandler::wantedLevelStars)
      .field("playerHealthBar", &GameplayUIHandler::playerHealthBar)
      .field("playerHealthBarImg", &GameplayUIHandler::playerHealthBarImg)
      .field("playerEnergyBar", &GameplayUIHandler::playerEnergyBar)
      .field("playerEnergyBarImg", &GameplayUIHandler::playerEnergyBarImg)
      .field("colorHigh", &GameplayUIHandler::colorHigh)
      .field("colorLow", &GameplayUIHandler::colorLow)
      .field("missionCompleteText", &GameplayUIHandler::missionCompleteText)
      .field("coinsText", &GameplayUIHandler::coinsText)
      .field("oneTimeadd", &GameplayUIHandler::oneTimeadd)
      .method("UpdateWantedLevelStars", &GameplayUIHandler::UpdateWantedLevelStars)
      .method("UpdateHealthBar", &GameplayUIHandler::UpdateHealthBar)
      .method("UpdateEnergyBar", &GameplayUIHandler::UpdateEnergyBar)
      .method("TriggerMissionCompleteText", &GameplayUIHandler::TriggerMissionCompleteText)
      .method("TriggerWastedText", &GameplayUIHandler::TriggerWastedText)
      .method("OnTimeAdReward", &GameplayUIHandler::OnTimeAdReward);
}

void GameplayUIHandler::Start() {
  prefsManager = PlayerPrefsManager::Instance();
  // Puts the stars in a known state, all hidden, until a wanted level is reported.
  UpdateWantedLevelStars(0);
}

void GameplayUIHandler::Update() {
  if (Text* t = coinsText.get()) {
    PlayerPrefsManager* prefs = prefsManager.get();
    // Retried each frame while the reference is empty, so a manager that appears after Start is
    // still picked up.
    if (!prefs) prefs = (prefsManager = PlayerPrefsManager::Instance()).get();
    // With a manager the key comes from its coinPrefName; without one the balance is read directly
    // under "Coins".
    const int coins = prefs ? prefs->GetPrefs(prefs->coinPrefName) : ReadPref("Coins");
    t->text = std::to_string(coins);
  }
}

void GameplayUIHandler::UpdateWantedLevelStars(int _currentLevel) {
  // Level 3 shows indices 0 to 2; a level above the list size shows every star. The cast keeps the
  // comparison signed, so a negative level hides them all.
  for (size_t i = 0; i < wantedLevelStars.size(); ++i)
    if (Entity* star = wantedLevelStars[i].get()) star->SetActive(static_cast<int>(i) < _currentLevel);
}

void GameplayUIHandler::UpdateHealthBar(float _val) {
  SetBar(playerHealthBar.get(), playerHealthBarImg.get(), Fraction(_val), colorLow, colorHigh);
}

void GameplayUIHandler::UpdateEnergyBar(float _val) {
  SetBar(playerEnergyBar.get(), playerEnergyBarImg.get(), Fraction(_val), colorLow, colorHigh);
}

void GameplayUIHandler::TriggerMissionCompleteText(bool _enable) {
  // Starts before the pending check, so a second mission end within the second still shows its
  // message but adds no request or timer.
  StartRoutine(ShowText(_enable, "Mission Passed!"));
  if (oneTimeadd) return;  // the first mission end's ad is still pending
  oneTimeadd = true;
  if (GameManager* gm = GameManager::Instance()) {
    gm->ShowRewarded();
  } else if (!missingManagerLogged) {
    Log::Warning("GameplayUIHandler: no GameManager in the scene; the rewarded video is skipped");
    missingManagerLogged = true;
  }
  // Scheduled in every case, so the pending flag always clears and the message always fades out.
  Invoke([self = Ref<GameplayUIHandler>(this)] {
    // Holding a Ref instead of a bare `this` lets the callback do nothing if the HUD is gone when
    // the second is up.
    if (self) self->OnTimeAdReward();
  }, 1.0f);
}

void GameplayUIHandler::TriggerWastedText(bool _enable) { StartRoutine(ShowText(_enable, "Wasted!")); }

void GameplayUIHandler::OnTimeAdReward() {
  // Clearing the flag lets the next mission end request a video. In the timed path this depends on
  // the delay alone, not on whether a video was shown or finished.
  oneTimeadd = false;
  StartRoutine(ShowText(false, "Mission Passed!"));
}

// The text is taken by value so that the coroutine frame owns it and does not depend on the
// caller's string.
Routine GameplayUIHandler::ShowText(bool _enable, std::string _text) {
  Ref<Text> label = missionCompleteText;
  if (!label) co_return;
  label->text = _text;
  label->entity().SetActive(true);
  Color color = label->color;
  // Capturing by reference is valid across the waits, since `label` and `color` live in the
  // coroutine frame. The label is tested on every call because it may be destroyed while the
  // routine is suspended.
  auto apply = [&] {
    if (Text* l = label.get()) l->color = color;
  };
  if (_enable) {
    color.a = 0;
    apply();
    while (color.a < 1) {
      // Each frame closes 5 percent of the remaining gap: 0, 0.05, 0.0975 and so on. Alpha passes
      // 0.9 on the 45th frame, so the length of the fade depends on the frame rate.
      color.a = Mathf::Lerp(color.a, 1, 0.05f);
      apply();
      // Snapped without applying, so the label keeps the last applied value (between 0.9 and 1).
      if (color.a > 0.9f) color.a = 1;
      co_await NextFrame{};
    }
  } else {
    // Alpha stays as it was during the hold, and is then set to 1 so the fade starts from full.
    // After a mission end the fade-out thus begins about 6 seconds in: 1 of delay plus 5 here.
    co_await WaitForSeconds{5.0f};
    color.a = 1;
    apply();
    while (color.a > 0) {
      color.a = Mathf::Lerp(color.a, 0, 0.05f);
      apply();
      // Multiplying by 0.95 each frame would never reach 0, so below 0.1 the value is snapped to
      // end the loop and the label is switched off.
      if (color.a < 0.1f) {
        color.a = 0;
        if (Text* l = label.get()) l->entity().SetActive(false);
      }
      co_await NextFrame{};
    }
  }
}

}  // namespace game
