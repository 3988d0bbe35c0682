#pragma once
// The stand-in for an ad network that cannot be installed on this machine. Its ads behave as the
// configuration (AddIds) says: a load ends loaded or failed after the configured time (or never),
// a show ends with the configured result. A full-screen ad draws a full-screen panel with the
// engine UI that can be closed after a few seconds (counted on unscaled time) and holds the game
// still while it shows (time scale 0, the game's own time scale back when it ends); a banner
// draws a strip. Headless runs draw no full-screen panel: the show ends at once with the
// configured result.

#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdNetwork.h"
#include "game/ads/AddIds.h"

namespace game {

class LocalAdObject;

class LocalAdNetwork : public AdNetwork {
 public:
  /// `name` is the network's section in the configuration.
  explicit LocalAdNetwork(std::string name);
  ~LocalAdNetwork() override;

  const std::string& name() const override { return name_; }
  bool Initialize(const std::vector<AdFormat>& formats) override;
  std::unique_ptr<AdObject> Create(AdFormat format, std::string_view placement, BannerPosition position,
                                   BannerSize size, AdListener listener) override;

  /// Advances loads and shows by `realSeconds` and delivers the callbacks that fell due.
  void Tick(float realSeconds);
  /// Ad objects of this network alive now.
  int liveObjects() const { return static_cast<int>(objects_.size()); }

 private:
  friend class LocalAdObject;
  std::string name_;
  std::vector<LocalAdObject*> objects_;
};

}  // namespace game
