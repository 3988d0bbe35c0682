#include "game/ads/AddsCalling.h"

#include "engine/core/Log.h"

namespace game {
namespace {
int g_interstitials = 0;
int g_rewarded = 0;
}  // namespace

void AddsCalling::Show_Ads() {
  ++g_interstitials;
  engine::Log::Info("ad request: interstitial");
}

void AddsCalling::Show_Rewarded_Ads() {
  ++g_rewarded;
  engine::Log::Info("ad request: rewarded video");
}

int AddsCalling::interstitialRequests() { return g_interstitials; }
int AddsCalling::rewardedRequests() { return g_rewarded; }

}  // namespace game
