/*
 * Fills ad slots for two networks and lets the fallback chains ask whether one is ready, show it
 * and load the next. Awake claims the static instance, writes the flags those chains read and
 * loads the mediation ads; Start then does the same for the alternative store, so a duplicate,
 * marked in Awake, never gets that far. The slots are given empty listeners, so results are found
 * by polling: IsLoaded before a show, and failed() in Update. OnDestroy disposes the slots and
 * gives up the instance.
 */
#include "game/ads/Adds.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/PrimaryAdsScript.h"

namespace game {

using engine::Log;
using engine::Ref;

Ref<Adds> Adds::instance_;

Adds* Adds::Instance() { return instance_.get(); }

void Adds::Reflect(engine::TypeBuilder<Adds>& t) {
  t.field("SmartBanner", &Adds::SmartBanner)
      .field("TopBanner", &Adds::TopBanner)
      .field("HeronBanner", &Adds::HeronBanner)
      .field("PuffinBanner", &Adds::PuffinBanner)
      .field("IsTundra", &Adds::IsTundra);
}

void Adds::Awake() {
  // One configuration for the whole run: a scene entered again brings a copy that goes at once,
  // before it initialises any network a second time.
  if (instance_ && instance_.get() != this) {
    // Start and OnDestroy test this mark, so the copy neither sets up the alternative store nor
    // clears the surviving instance.
    duplicate_ = true;
    engine::World::Current().Destroy(this);
    return;
  }
  instance_ = this;
  // SmartBanner wins when both are set: the flag is then 1, with TopBanner alone it is 2, and with
  // neither 0.
  AddsCalling::SetFlag("banner", SmartBanner ? 1 : TopBanner ? 2 : 0);
  if (HeronBanner) {
    AddsCalling::SetFlag("Heron", 1);
  } else if (PuffinBanner) {
    AddsCalling::SetFlag("Puffin", 1);
  } else {
    // With both flags at 0, AddsCalling::ShowNetworkBanner falls to the house banner of the scene.
    AddsCalling::SetFlag("Heron", 0);
    AddsCalling::SetFlag("Puffin", 0);
  }
  AddsCalling::SetFlag("TundraAds", IsTundra ? 1 : 0);
  AdNetwork& mediation = AdNetworks::Get(AdNetworkId::Mediation);
  mediation.Initialize({});
  mediation.Initialize({AdFormat::Rewarded, AdFormat::Interstitial, AdFormat::Banner});  // offerwall: none here
  mediation.Initialize({AdFormat::Banner});
  LoadMediationInterstitial();
  LoadMediationRewarded();  // the rewarded unit was initialised: its video loads by itself
  // "Show_Ads" = 1 makes an interstitial request start at the first network instead of going
  // straight to the video, and "POP" = 1 lets a chain go on to other networks when its first step
  // has nothing.
  AddsCalling::SetFlag("Show_Ads", 1);
  AddsCalling::SetFlag("POP", 1);
}

void Adds::Start() {
  if (duplicate_) return;
  engine::World::Current().DontDestroyOnLoad(entity());
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  AdNetworks::Get(AdNetworkId::AltStore).Initialize({});
  LoadTundraInterstitial();
  LoadTundraRewardedInterstitial();
  // A scene without the first network's wrapper gives null here, and this load is simply left out.
  if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->RequestInterstitial();
}

void Adds::Update() {
  // Unscaled time keeps the countdown running while a full-screen ad holds the time scale at 0.
  // All slots share one timer, so an ad that fails 10 s after a check is loaded again 20 s later.
  retryIn_ -= engine::Time::unscaledDeltaTime();
  if (retryIn_ > 0) return;
  retryIn_ = kRetrySeconds;
  // Only failed slots are loaded again. The two banner slots are not polled, because their show
  // methods load them.
  if (mediationInterstitial_.failed()) LoadMediationInterstitial();
  if (mediationRewarded_.failed()) LoadMediationRewarded();
  if (tundraInterstitial_.failed()) LoadTundraInterstitial();
  if (tundraRewardedInterstitial_.failed()) LoadTundraRewardedInterstitial();
}

void Adds::OnDestroy() {
  if (duplicate_) return;
  mediationInterstitial_.Dispose();
  mediationRewarded_.Dispose();
  mediationBanner_.Dispose();
  tundraInterstitial_.Dispose();
  tundraRewardedInterstitial_.Dispose();
  tundraBanner_.Dispose();
  // The instance is cleared only if it is still this one, so Instance() gives null from here on
  // and the chains skip their Adds steps.
  if (instance_.get() == this) instance_ = {};
}

int Adds::liveAdObjects() const {
  return mediationInterstitial_.liveObjects() + mediationRewarded_.liveObjects() + mediationBanner_.liveObjects() +
         tundraInterstitial_.liveObjects() + tundraRewardedInterstitial_.liveObjects() + tundraBanner_.liveObjects();
}

// ---- mediation ----

void Adds::LoadMediationInterstitial() {
  mediationInterstitial_.Load(&AdNetworks::Get(AdNetworkId::Mediation), AdFormat::Interstitial, {});
}
bool Adds::MediationInterstitialReady() { return mediationInterstitial_.IsLoaded(); }
void Adds::ShowMediationInterstitial() { mediationInterstitial_.Show(); }

void Adds::LoadMediationRewarded() {
  mediationRewarded_.Load(&AdNetworks::Get(AdNetworkId::Mediation), AdFormat::Rewarded, {});
}
bool Adds::MediationRewardedReady() { return mediationRewarded_.IsLoaded(); }
// Asks for the next video itself, so callers need no load of their own. ShowMediationInterstitial
// does not, and its callers follow it with LoadMediationInterstitial.
void Adds::ShowMediationRewarded() {
  mediationRewarded_.Show();
  LoadMediationRewarded();
}

void Adds::ShowMediationBanner() {
  // Disposing first makes every call build a new banner; Show runs only when Load returns true.
  mediationBanner_.Dispose();
  if (mediationBanner_.Load(&AdNetworks::Get(AdNetworkId::Mediation), AdFormat::Banner, {}, {}, BannerPosition::Top,
                            BannerSize::Standard))
    mediationBanner_.Show();
}
void Adds::DestroyMediationBanner() { mediationBanner_.Dispose(); }

// ---- alternative store ----

bool Adds::TundraRewardedInterstitialReady() { return tundraRewardedInterstitial_.IsLoaded(); }
// Loads nothing afterwards: the chains call LoadTundraRewardedInterstitial right after this.
void Adds::ShowTundraRewardedInterstitial() { tundraRewardedInterstitial_.Show(); }
void Adds::LoadTundraRewardedInterstitial() {
  tundraRewardedInterstitial_.Load(&AdNetworks::Get(AdNetworkId::AltStore), AdFormat::RewardedInterstitial, {});
}
bool Adds::TundraInterstitialReady() { return tundraInterstitial_.IsLoaded(); }
void Adds::ShowTundraInterstitial() {
  tundraInterstitial_.Show();
  LoadTundraInterstitial();  // the SDK preloads the next one after a show
}
void Adds::LoadTundraInterstitial() {
  tundraInterstitial_.Load(&AdNetworks::Get(AdNetworkId::AltStore), AdFormat::Interstitial, {});
}
void Adds::ShowTundraBanner() {
  // Position codes -10000 (centre) and -40000 (top) of that SDK: the top centre.
  if (tundraBanner_.Load(&AdNetworks::Get(AdNetworkId::AltStore), AdFormat::Banner, {}, {}, BannerPosition::Top,
                         BannerSize::Standard))
    tundraBanner_.Show();
}
// Hides the banner but leaves its slot undisposed, unlike DestroyMediationBanner.
void Adds::HideTundraBanner() { tundraBanner_.Hide(); }

}  // namespace game
