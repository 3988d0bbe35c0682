#pragma once
// The city's heads-up display: one place that holds every on-screen widget (control panels for
// on foot, car/bike and helicopter, joysticks, the touch-look field, action and vehicle buttons,
// health and energy bars, wanted stars, weapon name, coins, the centre message), so input,
// vehicle and camera components find them through GameplayUIHandler::Instance(). It also shows
// the coin balance every frame, colours the bars, switches the wanted stars and fades the centre
// message in and out ("Mission Passed!", "Wasted!").

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

class FixedTouchField;
class PlayerPrefsManager;

class GameplayUIHandler : public engine::Component {
 public:
  // Widgets, all set in the scene.
  engine::Ref<engine::Entity> playerControls;          // on-foot control panel
  engine::Ref<FixedTouchField> playerTouchField;       // camera-look drag area
  engine::Ref<engine::Joystick> playerJoystick;        // on-foot movement joystick
  engine::Ref<engine::Entity> jumpButton;              // presses "Jump"
  engine::Ref<engine::Entity> playerSprintButton;      // holds "Sprint"
  engine::Ref<engine::Entity> playerLaserAttackButton;  // holds "Fire2"
  engine::Ref<engine::Entity> playerAttackButton;      // holds "Fire3"
  engine::Ref<engine::Entity> playerGrapplingButton;   // presses "Fire1"
  engine::Ref<engine::Entity> weaponSwitchButton;      // sets the "Mouse ScrollWheel" axis
  engine::Ref<engine::Text> weaponNameText;            // "Fist" or the gun with its rounds
  engine::Ref<engine::Entity> carControls;             // car and bike control panel
  engine::Ref<engine::Entity> heliControls;            // helicopter control panel
  engine::Ref<engine::Joystick> moveXZJoystick;        // helicopter horizontal movement
  engine::Ref<engine::Joystick> moveYJoystick;         // helicopter climb and descent
  engine::Ref<engine::Joystick> rotateYJoystick;       // helicopter yaw
  engine::Ref<engine::Entity> carEnterButton;          // enter the nearby car
  engine::Ref<engine::Entity> bikeEnterButton;         // enter the nearby bike
  engine::Ref<engine::Entity> heliEnterButton;         // enter the nearby helicopter
  engine::Ref<engine::Entity> exitButton;              // leave the vehicle
  engine::Ref<engine::Entity> HudObject;               // HUD root panel, hidden while the big map is open
  std::vector<engine::Ref<engine::Entity>> wantedLevelStars;  // one star per wanted level, in order
  engine::Ref<engine::Slider> playerHealthBar;         // health fraction 0..1
  engine::Ref<engine::Image> playerHealthBarImg;       // fill image of the health bar
  engine::Ref<engine::Slider> playerEnergyBar;         // energy fraction 0..1
  engine::Ref<engine::Image> playerEnergyBarImg;       // fill image of the energy bar
  engine::Color colorHigh{0.18f, 0.8f, 0.25f, 1};      // RGBA, bar colour at fraction 1 (green)
  engine::Color colorLow{0.9f, 0.15f, 0.12f, 1};       // RGBA, bar colour at fraction 0 (red)
  engine::Ref<engine::Text> missionCompleteText;       // the centre message
  engine::Ref<engine::Text> coinsText;                 // coin balance
  bool oneTimeadd = false;                             // state: a mission-end rewarded ad is pending

  /// The scene's HUD, found again after a scene change; null when the scene has none.
  static GameplayUIHandler* Instance();

  /// Star i (0-based) shown when i < `_currentLevel`.
  void UpdateWantedLevelStars(int _currentLevel);
  /// Health bar value and its colour between colorLow (0) and colorHigh (1).
  void UpdateHealthBar(float _val);
  void UpdateEnergyBar(float _val);
  /// Mission end: shows "Mission Passed!" and asks once for a rewarded video.
  void TriggerMissionCompleteText(bool _enable);
  /// The death message "Wasted!".
  void TriggerWastedText(bool _enable);
  /// One second after a mission end: clears the pending ad and holds, then fades out the message.
  void OnTimeAdReward();
  /// The message routine: `_enable` fades `_text` in; otherwise it holds it 5 s and fades it out.
  engine::Routine ShowText(bool _enable, std::string _text);

  static void Reflect(engine::TypeBuilder<GameplayUIHandler>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  static engine::Ref<GameplayUIHandler> gameplayUI;
  engine::Ref<PlayerPrefsManager> prefsManager;
  bool missingManagerLogged = false;  // the absent game manager is reported once
};

}  // namespace game
