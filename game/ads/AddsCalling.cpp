/*
 * Turns each ad request into a walk over the network wrappers: one that is present and ready shows
 * its ad and loads the next, otherwise the walk moves on. Settings flags choose the starting
 * point, and the walks outside an alternative-store build meet in ShowVideo, which goes on to the
 * mediation network, the alternative store and the house pop-up. Adds writes most of the flags in
 * Awake, while "PAK" is written here and a playing video sets "POP" and "Show_Ads" to 1. A scene
 * may lack any wrapper, so each pointer is tested before use.
 */
#include "game/ads/AddsCalling.h"

#include <exception>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "game/ads/AdViewTest.h"
#include "game/ads/AddIds.h"
#include "game/ads/Adds.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/ads/PrimaryAdsScript.h"
#include "game/ads/VideoAdsHelper.h"
#include "game/core/PlayerPrefsManager.h"

namespace game {

using engine::Entity;
using engine::Log;

namespace {
// Both counters go up before the guarded body runs, so a request that throws or shows nothing is
// counted too.
int g_interstitials = 0;
int g_rewarded = 0;

// Every entry point runs its body here: nothing an ad network or a scene does stops the game.
void Guarded(const std::function<void()>& body) {
  // Guarded calls nest, and the inner one swallows its own exception. If ShowNetworkBanner fails
  // inside Top_Banner, Top_Banner still goes on to write "PAK".
  try {
    body();
  } catch (const std::exception& e) {
    Log::Info("add exception");
    Log::Debug(std::string("ad request failed: ") + e.what());
  } catch (...) {
    Log::Info("add exception");
  }
}

// Child `index` of `e`, or null.
Entity* Child(Entity* e, int index) {
  // Accepting null and out-of-range indexes lets lookups be chained: Child(Child(popup, 0), 0)
  // gives null if any link is absent.
  if (!e || index < 0 || index >= e->transform().childCount()) return nullptr;
  engine::Transform* t = e->transform().GetChild(index);
  return t ? &t->entity() : nullptr;
}

Entity* FindNamed(const char* name) {
  engine::World* w = engine::World::TryCurrent();
  return w ? w->Find(name) : nullptr;
}

// Opens a link only through the platform's safe opener; a refusal is an "add exception".
void OpenLink(const std::string& url) {
  // The schemes must be allowed before OpenURL is asked. An empty link never reaches the opener
  // and is logged like a refusal.
  for (const std::string& s : AddIds::Get().linkSchemes) engine::Application::AllowUrlScheme(s);
  if (url.empty() || !engine::Application::OpenURL(url)) Log::Info("add exception");
}

// Starts at the first network. With "POP" = 1 it hands over to the second network's wrapper, or
// without one tries mediation and then the video.
void FirstNetworkChain() {
  PrimaryAdsScript* first = PrimaryAdsScript::Instance();
  if (first && first->IsInterstitialLoaded()) {
    first->ShowInterstitial();
    first->RequestInterstitial();
    // The second network is also asked to load, so that it can serve a later request when the
    // first has nothing ready.
    if (InterstitialAdTest* second = InterstitialAdTest::instance.get()) second->LoadInterstitial();
    return;
  }
  if (AddsCalling::Flag("POP") != 1) return;
  if (InterstitialAdTest* second = InterstitialAdTest::instance.get()) {
    // This wrapper runs its own fallback through mediation and video, so continuing here could
    // show two ads for one request.
    second->ShowInterstitial();
    return;
  }
  // Without the second network's wrapper its step counts as not loaded.
  Adds* adds = Adds::Instance();
  if (adds && adds->MediationInterstitialReady()) {
    adds->ShowMediationInterstitial();
    adds->LoadMediationInterstitial();
  } else {
    AddsCalling::ShowVideo("video");
  }
  // Runs after the video step as well, so mediation is asked for an interstitial whichever branch
  // was taken.
  if (adds) adds->LoadMediationInterstitial();
}

void RewardedChain() {
  // The second network comes before the "POP" test because its ShowRewarded tests that flag itself
  // once its own video is not ready.
  if (InterstitialAdTest* second = InterstitialAdTest::instance.get()) {
    second->ShowRewarded();
    return;
  }
  if (AddsCalling::Flag("POP") != 1) return;
  Adds* adds = Adds::Instance();
  if (adds && adds->MediationRewardedReady()) adds->ShowMediationRewarded();
  else AddsCalling::ShowVideo("video");
}

void HouseBanner(bool show) {
  // Does nothing when the scene has no "Ban" or it has fewer than two children.
  if (Entity* banner = Child(FindNamed("Ban"), 1)) banner->SetActive(show);
}

}  // namespace

int AddsCalling::Flag(const char* key) { return ReadPref(key); }
void AddsCalling::SetFlag(const char* key, int value) { WritePref(key, value); }

void AddsCalling::Show_Ads() {
  ++g_interstitials;
  Log::Info("ad request: interstitial");
  Guarded([] {
    // The alternative-store flag outranks the others. An absent "Show_Ads" reads 0 and goes
    // straight to the video; a value other than 0 or 1 shows no interstitial.
    if (Flag("TundraAds") == 1) Tundra_Show_Ads();
    else if (Flag("Show_Ads") == 0) ShowVideo("video");
    else if (Flag("Show_Ads") == 1) FirstNetworkChain();
  });
  // The top banner is replaced after every interstitial request, whatever the chain did.
  // An alternative-store build uses no other network: its banner is the configured one.
  Guarded([] {
    // This second Guarded call is separate from the first, so an exception in the chain does not
    // keep the banner from being replaced.
    if (Flag("TundraAds") == 1) {
      Top_Banner();
    } else if (AdViewTest* view = AdViewTest::Instance()) {
      view->Hidee();
      view->ShowBannerTop();
    } else {
      // Hidden here whatever "PAK" says, since Top_Banner hides the first network's banners only
      // when that flag is 1.
      if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->HideBanners();
      Top_Banner();  // no second network: its banner counts as failed
    }
  });
}

void AddsCalling::Show_Rewarded_Ads() {
  ++g_rewarded;
  Log::Info("ad request: rewarded video");
  Guarded([] {
    if (Flag("TundraAds") == 1) Tundra_Show_Rewarded_Ads();
    else RewardedChain();
  });
}

void AddsCalling::Top_Banner() {
  Guarded([] {
    // "PAK" = 1 records that this slot was used before, so there may be an old banner to hide.
    if (Flag("PAK") == 1)
      if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->HideBanners();
    ShowNetworkBanner();
    SetFlag("PAK", 1);
  });
}

void AddsCalling::Pannels_Banner() {
  Guarded([] {
    if (Flag("POP") != 1) return;
    if (Flag("PAK") == 1)
      if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->HideBanners();
    SetFlag("PAK", 1);
  });
}

void AddsCalling::Remove_Banner() {
  Guarded([] {
    // Only one wrapper is asked: the first network's banners are hidden here only when there is no
    // AdViewTest.
    if (AdViewTest* view = AdViewTest::Instance()) view->Hidee();
    else if (PrimaryAdsScript* first = PrimaryAdsScript::Instance()) first->HideBanners();
  });
}

void AddsCalling::hidebanners() {
  Guarded([] {
    if (Adds* adds = Adds::Instance()) {
      adds->DestroyMediationBanner();
      adds->HideTundraBanner();
    }
    HouseBanner(false);
  });
}

void AddsCalling::ShowNetworkBanner() {
  Guarded([] {
    Adds* adds = Adds::Instance();
    // "Puffin" is tested first and wins over "Heron". Puffin 0 with Heron 1 gives mediation, and
    // both 0 give the house banner, which needs no Adds instance.
    if (Flag("Puffin") == 1) {
      if (adds) adds->ShowTundraBanner();
    } else if (Flag("Heron") != 1) {
      HouseBanner(true);
    } else if (adds) {
      adds->ShowMediationBanner();
    }
  });
}

void AddsCalling::Show_Rating() {
  Guarded([] {
    const AddIds& ids = AddIds::Get();
    const std::string& page = Flag("TundraAds") == 1 ? ids.altStoreLink : ids.storeLink;
    // A missing page or app id gives an empty link, which OpenLink refuses, so a store page is
    // never opened without its id.
    OpenLink(page.empty() || ids.appId.empty() ? std::string() : page + engine::Application::UrlEncode(ids.appId));
  });
}

void AddsCalling::More_Games() {
  Guarded([] {
    if (Flag("TundraAds") == 1) Show_Rating();
    else OpenLink(AddIds::Get().moreGamesLink);
  });
}

void AddsCalling::Tundra_Show_Ads() {
  Guarded([] {
    Adds* adds = Adds::Instance();
    if (adds && adds->TundraRewardedInterstitialReady()) {
      adds->ShowTundraRewardedInterstitial();
      // The rewarded interstitial needs this explicit reload; ShowTundraInterstitial below does
      // its own.
      adds->LoadTundraRewardedInterstitial();
    } else if (adds && adds->TundraInterstitialReady()) {
      adds->ShowTundraInterstitial();
    } else {
      ShowHouseAd();
    }
  });
}

void AddsCalling::Tundra_Show_Rewarded_Ads() { Tundra_Show_Ads(); }

void AddsCalling::ShowVideo(const std::string& placement) {
  Guarded([&placement] {
    VideoAdsHelper* video = VideoAdsHelper::Instance();
    InterstitialAdTest* second = InterstitialAdTest::instance.get();
    if (video && video->IsReady(placement)) {
      // A video that can play reopens the longer chains: with both flags at 1, the next Show_Ads
      // outside an alternative-store build starts at the first network.
      SetFlag("POP", 1);
      SetFlag("Show_Ads", 1);
      Log::Info("Showing ad now...");
      video->ShowAd(placement);
      if (second) second->LoadInterstitial();
      return;
    }
    Log::Warning("Unable to show ad. The ad placement zone " + (placement.empty() ? std::string("default") : placement) +
                 " is not ready.");
    // With "POP" not 1 the request ends with the warning above, and only the second network's
    // reload below still runs.
    if (Flag("POP") == 1) {
      Adds* adds = Adds::Instance();
      if (adds && adds->MediationRewardedReady()) {
        adds->ShowMediationRewarded();
      } else if (adds && adds->TundraRewardedInterstitialReady()) {
        adds->ShowTundraRewardedInterstitial();
        adds->LoadTundraRewardedInterstitial();
      } else if (adds && adds->TundraInterstitialReady()) {
        adds->ShowTundraInterstitial();
      } else {
        ShowHouseAd();
      }
    }
    if (second) second->LoadInterstitial();
  });
}

bool AddsCalling::ShowHouseAd() {
  Entity* big = FindNamed("Big");
  Entity* popup = Child(big, 1);
  Entity* content = Child(Child(popup, 0), 0);
  // The whole path, "Big" to child 1 to child 0 to child 0, is resolved before anything is
  // activated, so an incomplete scene never gets an empty pop-up.
  if (!popup || !content) {
    Log::Warning("house ad: the scene has no pop-up (entity \"Big\" with child 1 and its first grandchild); skipped");
    return false;
  }
  popup->SetActive(true);
  content->SetActive(true);
  Log::Info("house ad: pop-up shown");
  return true;
}

int AddsCalling::interstitialRequests() { return g_interstitials; }
int AddsCalling::rewardedRequests() { return g_rewarded; }

}  // namespace game
