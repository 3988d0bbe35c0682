/*
 * Keeps one ad slot per placement name. IsReady both answers and starts a load, so Start uses it
 * to preload "video" once the network is initialized, and ShowAd calls it before and after
 * showing.
 */
#include "game/ads/VideoAdsHelper.h"

#include "engine/core/Log.h"
#include "game/ads/AdNetworks.h"

namespace game {

using engine::Log;
using engine::Ref;

Ref<VideoAdsHelper> VideoAdsHelper::instance_;

VideoAdsHelper* VideoAdsHelper::Instance() { return instance_.get(); }

void VideoAdsHelper::Reflect(engine::TypeBuilder<VideoAdsHelper>& t) {
  t.method("ShowAd", &VideoAdsHelper::ShowAd);
}

void VideoAdsHelper::Awake() { instance_ = this; }

void VideoAdsHelper::Start() {
  AdNetworks::Get(AdNetworkId::Video).Initialize({AdFormat::Video});
  IsReady("video");  // starts loading the placement the chains use
}

void VideoAdsHelper::OnDestroy() {
  for (auto& [name, slot] : placements_) slot.Dispose();
  // Awake takes over the instance without a check, so a helper destroyed after a newer one woke
  // must leave the newer reference in place.
  if (instance_.get() == this) instance_ = {};
}

bool VideoAdsHelper::IsReady(const std::string& placement) {
  // The first request for a name inserts an empty slot, which then goes on to load.
  AdSlot& slot = placements_[placement];
  if (slot.IsLoaded()) return true;
  AdListener l;
  l.closed = [](ShowResult result) {
    switch (result) {
      case ShowResult::Finished: Log::Info("The ad was successfully shown."); break;
      case ShowResult::Skipped: Log::Info("The ad was skipped before reaching the end."); break;
      case ShowResult::Failed: Log::Info("The ad failed to be shown."); break;
    }
  };
  slot.Load(&AdNetworks::Get(AdNetworkId::Video), AdFormat::Video, std::move(l), placement);
  return false;
}

void VideoAdsHelper::ShowAd(const std::string& placement) {
  if (!IsReady(placement)) return;
  placements_[placement].Show();
  IsReady(placement);  // the next one loads at once
}

int VideoAdsHelper::liveAdObjects() const {
  int n = 0;
  for (const auto& [name, slot] : placements_) n += slot.liveObjects();
  return n;
}

}  // namespace game
