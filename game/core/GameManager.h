#pragma once
// The one per-scene owner of the run-time settings (resolution, frame rate, time scale, audio on
// or off) and of the transitions between scenes: asynchronous loads behind a loading bar, the
// restart after death, pause, and the small actions menu and HUD buttons are bound to.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Image.h"

namespace game {

class GameManager : public engine::Component {
 public:
  engine::Ref<engine::Entity> loadingScreen;        // full-screen loading panel, shown during a load
  engine::Ref<engine::Image> loadingBar;            // fill amount 0..1 shows the load progress
  engine::Ref<engine::Entity> audioMuteBtn;         // shown while audio is on
  engine::Ref<engine::Entity> audioUnmuteBtn;       // shown while audio is off
  engine::AssetRef<engine::AudioClip> buttonClickAudio;  // click sound of UI buttons
  bool forceStopAudio = false;                      // true while paused: every audio source off
  float loadingBarFillSeconds = 0.5f;               // s (unscaled), shortest time the bar takes to fill

  /// The scene's instance, found again after a scene change; null when the scene has none.
  static GameManager* Instance();

  void LoadScene(int _sceneIndex);
  /// The load routine: interstitial, 0.3 s wait, loading screen with the bar until done. The new
  /// scene is activated only once the bar has filled, so the screen shows for at least
  /// `loadingBarFillSeconds` even when the file is read within a frame.
  engine::Routine Load(int _sceneIndex);
  /// The bar's next fill: the load progress divided by 0.9, clamped to 0..1, reached from `shown`
  /// at no more than 1 / `fillSeconds` per second (at once when `fillSeconds` is 0 or less). Never
  /// above the progress, never below `shown`.
  static float LoadingBarFill(float shown, float progress, float dt, float fillSeconds);
  /// Loads "MainMenu" at once (no loading screen, no ad).
  void MainMenu();
  void Restart();
  /// The restart routine: 5 s of game time, then the load routine for the active scene.
  engine::Routine RestartLevel();
  void Redirect(const std::string& _url);
  void ShowAds();
  void ShowRewarded();
  void TriggerAudio(bool _enable);
  void SetupAudioSources(int _value);
  void AudioSourceVolume(int _v);
  void Quit();
  void PlayButtonAudio();
  void Pause(bool _enable);

  /// True while a load or restart routine is under way (further requests are ignored).
  bool loadPending() const { return loadPending_; }

  static void Reflect(engine::TypeBuilder<GameManager>& t);

 protected:
  void Start() override;
  void Update() override;
  /// In play (a scene with the player's controls) losing the window's focus pauses the game and
  /// regaining it resumes, unless something else had already stopped the time.
  void OnApplicationFocus(bool focused) override;

 private:
  static engine::Ref<GameManager> gameManager;
  engine::Ref<engine::AudioSource> audioSource;  // plays the click sound
  bool loadPending_ = false;
  bool pausedForFocus_ = false;  // this manager paused the game when the focus was lost
};

}  // namespace game
