/*
 * Keeps one interstitial and one rewarded slot for the second network and runs the fallback when a
 * slot is not ready. A show needs both the flag set by the loaded callback and the slot's own
 * IsLoaded. When this network has nothing and "POP" is 1, control passes to Adds for mediation and
 * then to AddsCalling::ShowVideo. Start must run before the chains can find this wrapper through
 * its static instance.
 */
#include "game/ads/InterstitialAdTest.h"

#include "engine/core/Log.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/Adds.h"
#include "game/ads/AddsCalling.h"

namespace game {

using engine::Log;
using engine::Ref;

Ref<InterstitialAdTest> InterstitialAdTest::instance;

void InterstitialAdTest::Reflect(engine::TypeBuilder<InterstitialAdTest>& t) {
  t.field("isLoaded", &InterstitialAdTest::isLoaded)
      .field("isRewardLoaded", &InterstitialAdTest::isRewardLoaded)
      .method("LoadInterstitial", &InterstitialAdTest::LoadInterstitial)
      .method("LoadRewarded", &InterstitialAdTest::LoadRewarded)
      .method("ShowInterstitial", &InterstitialAdTest::ShowInterstitial)
      .method("ShowRewarded", &InterstitialAdTest::ShowRewarded);
}

void InterstitialAdTest::Start() {
  // The last component to start takes over the instance, which is why OnDestroy clears it only if
  // it still points to itself.
  instance = this;
  AdNetworks::Get(AdNetworkId::Second).Initialize({AdFormat::Interstitial, AdFormat::Rewarded});
  LoadInterstitial();
}

void InterstitialAdTest::OnDestroy() {
  interstitialAd.Dispose();
  RewardedAd.Dispose();
  if (instance.get() == this) instance = {};
  Log::Info("InterstitialAdTest was destroyed!");
}

void InterstitialAdTest::LoadInterstitial() {
  AdListener l;
  // The callback may run after this component is gone, so it holds a Ref and tests it before
  // writing the flag.
  Ref<InterstitialAdTest> self(this);
  l.loaded = [self] {
    Log::Info("Interstitial ad loaded.");
    if (self) self->isLoaded = true;
  };
  // A failure is only logged: there is no retry timer here, so the next attempt comes with a later
  // load or show request.
  l.failed = [](const std::string& error) { Log::Info("Interstitial ad failed to load with error: " + error); };
  l.impression = [] { Log::Info("Interstitial ad logged impression."); };
  l.clicked = [] { Log::Info("Interstitial ad clicked."); };
  interstitialAd.Load(&AdNetworks::Get(AdNetworkId::Second), AdFormat::Interstitial, std::move(l));
}

void InterstitialAdTest::LoadRewarded() {
  AdListener l;
  Ref<InterstitialAdTest> self(this);
  l.loaded = [self] {
    Log::Info("Rewarded Ad loaded.");
    if (self) self->isRewardLoaded = true;
  };
  l.failed = [](const std::string& error) { Log::Info("Rewarded ad failed to load with error: " + error); };
  l.impression = [] { Log::Info("Rewarded ad logged impression."); };
  l.clicked = [] { Log::Info("Rewarded ad clicked."); };
  RewardedAd.Load(&AdNetworks::Get(AdNetworkId::Second), AdFormat::Rewarded, std::move(l));
}

void InterstitialAdTest::ShowInterstitial() {
  // The flag and the object must both say loaded (an object can be replaced after the flag).
  const bool ready = interstitialAd.IsLoaded();
  if (isLoaded && ready) {
    interstitialAd.Show();
    // Cleared before the reload, so that the next ad's loaded callback is what sets it again.
    isLoaded = false;
    LoadInterstitial();
  } else if (AddsCalling::Flag("POP") != 1) {
    // Without "POP" no other network is tried; the request shows nothing and only asks for a load
    // for next time.
    LoadInterstitial();
    return;
  } else {
    Adds* adds = Adds::Instance();
    if (adds && adds->MediationInterstitialReady()) {
      adds->ShowMediationInterstitial();
      adds->LoadMediationInterstitial();
    } else {
      AddsCalling::ShowVideo("video");
    }
  }
  // Reached after an own show and after a fallback alike, so both networks are asked for an
  // interstitial for the next request.
  if (Adds* adds = Adds::Instance()) adds->LoadMediationInterstitial();
  LoadInterstitial();
}

void InterstitialAdTest::ShowRewarded() {
  const bool ready = RewardedAd.IsLoaded();
  if (isRewardLoaded && ready) {
    RewardedAd.Show();
    isRewardLoaded = false;
  } else if (AddsCalling::Flag("POP") != 1) {
    return;
  } else {
    Adds* adds = Adds::Instance();
    // ShowMediationRewarded asks for its own next video, so unlike the interstitial branch no load
    // follows here.
    if (adds && adds->MediationRewardedReady()) adds->ShowMediationRewarded();
    else AddsCalling::ShowVideo("video");
  }
  // Reached after an own show or a fallback, so this network's video can be ready for the next
  // request.
  LoadRewarded();
}

}  // namespace game
