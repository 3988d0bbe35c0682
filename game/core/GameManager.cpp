#include "game/core/GameManager.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "game/ads/AddsCalling.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/player/GameControl.h"
#include "game/ui/GameSettings.h"

namespace game {

using namespace engine;

Ref<GameManager> GameManager::gameManager;

GameManager* GameManager::Instance() {
  if (!gameManager) gameManager = World::Current().FindObjectOfType<GameManager>();
  return gameManager.get();
}

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
  t.field("loadingScreen", &GameManager::loadingScreen)
      .field("loadingBar", &GameManager::loadingBar)
      .field("audioMuteBtn", &GameManager::audioMuteBtn)
      .field("audioUnmuteBtn", &GameManager::audioUnmuteBtn)
      .field("buttonClickAudio", &GameManager::buttonClickAudio)
      .field("forceStopAudio", &GameManager::forceStopAudio)
      .field("loadingBarFillSeconds", &GameManager::loadingBarFillSeconds)
      .method("LoadScene", &GameManager::LoadScene)
      .method("MainMenu", &GameManager::MainMenu)
      .method("Restart", &GameManager::Restart)
      .method("Redirect", &GameManager::Redirect)
      .method("ShowAds", &GameManager::ShowAds)
      .method("ShowRewarded", &GameManager::ShowRewarded)
      .method("TriggerAudio", &GameManager::TriggerAudio)
      .method("SetupAudioSources", &GameManager::SetupAudioSources)
      .method("AudioSourceVolume", &GameManager::AudioSourceVolume)
      .method("Quit", &GameManager::Quit)
      .method("PlayButtonAudio", &GameManager::PlayButtonAudio)
      .method("Pause", &GameManager::Pause);
}

void GameManager::Start() {
  Screen::SetResolution(960, 540, true);
  Application::SetTargetFrameRate(30);
  if (loadingScreen) loadingScreen->SetActive(false);
  Time::SetTimeScale(1);
  GameSettings::ApplyMasterVolume();  // the volume chosen in the menu's settings, kept across runs
  auto* source = entity().AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->loop = false;
  audioSource = source;

  PlayerPrefsManager* prefs = PlayerPrefsManager::Instance();
  if (ReadPref("FirstRun") != 0) {
    SetupAudioSources(prefs ? prefs->GetPrefs(prefs->audioString) : 0);
  } else {
    SetupAudioSources(1);
    if (prefs) prefs->SetPrefs(prefs->audioString, 1);
    WritePref("FirstRun", 1);
  }
}

void GameManager::Update() {
  if (ReadPref("FirstRun") == 0) return;
  if (forceStopAudio) {
    AudioSourceVolume(0);
    return;
  }
  PlayerPrefsManager* prefs = PlayerPrefsManager::Instance();
  SetupAudioSources(prefs ? prefs->GetPrefs(prefs->audioString) : 0);
}

void GameManager::LoadScene(int _sceneIndex) {
  // A second request while one is under way (a double tap, restart during the death wait) would
  // ask for a second interstitial and throw the first load away: it is ignored.
  if (loadPending_) return;
  StartRoutine(Load(_sceneIndex));
}

Routine GameManager::Load(int _sceneIndex) {
  loadPending_ = true;
  ShowAds();
  co_await WaitForSeconds{0.3f};
  if (loadingScreen) loadingScreen->SetActive(true);
  std::shared_ptr<AsyncOperation> op = World::Current().scenes().LoadSceneAsync(_sceneIndex);
  // The city's file is read within a frame or two and activation blocks the frame it happens
  // in: held back until the bar has filled, the screen shows the progress instead of a flash.
  if (op) op->allowSceneActivation = false;
  float shown = 0;
  if (loadingBar) loadingBar->fillAmount = 0;
  while (true) {
    if (!op || op->isDone()) {
      if (loadingScreen) loadingScreen->SetActive(false);
      loadPending_ = false;
      co_return;
    }
    // Unscaled: a pause pressed while the screen shows must not hold the load for good.
    shown = LoadingBarFill(shown, op->progress(), Time::unscaledDeltaTime(), loadingBarFillSeconds);
    if (loadingBar) loadingBar->fillAmount = shown;
    if (shown >= 1.0f) op->allowSceneActivation = true;
    co_await NextFrame{};
  }
}

float GameManager::LoadingBarFill(float shown, float progress, float dt, float fillSeconds) {
  const float target = std::clamp(progress / 0.9f, 0.0f, 1.0f);
  if (fillSeconds <= 0) return std::max(shown, target);
  return std::clamp(shown + std::max(dt, 0.0f) / fillSeconds, shown, std::max(shown, target));
}

void GameManager::MainMenu() { World::Current().scenes().LoadScene("MainMenu"); }

void GameManager::Restart() {
  if (loadPending_) return;
  loadPending_ = true;
  StartRoutine(RestartLevel());
}

Routine GameManager::RestartLevel() {
  co_await WaitForSeconds{5.0f};
  loadPending_ = false;
  LoadScene(World::Current().activeScene().buildIndex());
}

void GameManager::Redirect(const std::string& _url) {
  try {
    if (!Application::OpenURL(_url)) Log::Info("add exception");
  } catch (...) {
    Log::Info("add exception");
  }
}

void GameManager::ShowAds() {
  try {
    AddsCalling::Show_Ads();
  } catch (...) {
    Log::Info("add exception");
  }
}

void GameManager::ShowRewarded() {
  // Guarded like ShowAds, so an ad failure never stops the caller (the mission-passed text).
  try {
    AddsCalling::Show_Rewarded_Ads();
  } catch (...) {
    Log::Info("add exception");
  }
}

void GameManager::TriggerAudio(bool _enable) {
  const int value = _enable ? 1 : 0;
  if (PlayerPrefsManager* prefs = PlayerPrefsManager::Instance()) prefs->SetPrefs(prefs->audioString, value);
  SetupAudioSources(value);
}

void GameManager::SetupAudioSources(int _value) {
  if (audioMuteBtn) audioMuteBtn->SetActive(_value == 1);
  if (audioUnmuteBtn) audioUnmuteBtn->SetActive(_value != 1);
  AudioSourceVolume(_value);
}

void GameManager::AudioSourceVolume(int _v) {
  // Runs every frame: the audio system's list holds every source that has woken (a source of an
  // active entity always has), so no search of the world; only the sources of active entities
  // that differ from the setting are switched, in creation order.
  const bool on = _v == 1;
  AudioSystem* audio = World::Current().GetSystem<AudioSystem>();
  if (!audio) return;
  std::vector<AudioSource*> change;
  for (AudioSource* s : audio->sources()) {
    const Entity& e = s->entity();
    if (s->enabled() == on || e.destroyPending() || e.pendingActivation() || !e.activeInHierarchy()) continue;
    change.push_back(s);
  }
  if (change.empty()) return;
  std::sort(change.begin(), change.end(), [](const AudioSource* a, const AudioSource* b) { return a->instanceId() < b->instanceId(); });
  for (AudioSource* s : change) s->SetEnabled(on);
}

void GameManager::Quit() {
  WritePref("FirstRun", 0);
  Application::Quit();
}

void GameManager::PlayButtonAudio() {
  if (audioSource && buttonClickAudio) audioSource->PlayOneShot(buttonClickAudio);
}

void GameManager::OnApplicationFocus(bool focused) {
  if (!focused) {
    if (GameControl::Manager() && Time::timeScale() != 0) {
      Pause(true);
      pausedForFocus_ = true;
    }
  } else if (pausedForFocus_) {
    pausedForFocus_ = false;
    Pause(false);
  }
}

void GameManager::Pause(bool _enable) {
  forceStopAudio = _enable;
  Time::SetTimeScale(_enable ? 0.0f : 1.0f);
}

}  // namespace game
