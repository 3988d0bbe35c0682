#pragma once
// Keeps the ad object of one format of one network. Loading again never piles up objects: the
// previous object is disposed before a new one is made, except while it is loading or loaded and
// not yet shown (then it is kept: no second load in flight), and while it is on screen (then it
// is set aside and disposed as soon as its show has ended).

#include <memory>
#include <string>
#include <string_view>

#include "game/ads/AdNetwork.h"

namespace game {

class AdSlot {
 public:
  AdSlot() = default;
  AdSlot(const AdSlot&) = delete;
  AdSlot& operator=(const AdSlot&) = delete;
  /// An ad still on screen outlives its slot (its owner went with a scene): it is kept until its
  /// show has ended.
  ~AdSlot();

  /// Makes sure the slot holds an ad object that is loading or loaded. False when `network` is
  /// absent or has no unit for the format (nothing is held then).
  bool Load(AdNetwork* network, AdFormat format, AdListener listener, std::string_view placement = {},
            BannerPosition position = BannerPosition::Top, BannerSize size = BannerSize::Standard);
  /// The held object is loaded and has not been shown yet.
  bool IsLoaded() const;
  /// Shows the held object: a full-screen ad only when loaded (the object is then used up and
  /// kept aside until its show ends); a banner whenever one is held.
  bool Show();
  /// Banners: hides the held banner.
  void Hide();
  /// Disposes the held object (a shown one stays until its show ends).
  void Dispose();
  AdObject* current() const { return current_.get(); }
  /// The held object's load failed (the next Load replaces it).
  bool failed() const { return current_ && state_->failed; }
  /// Objects alive in this slot (the held one and one still on screen).
  int liveObjects() const;

 private:
  void Collect();
  // Outcome of the held object's load, heard through its callbacks (no query on the object).
  struct LoadState {
    bool failed = false;
  };
  std::shared_ptr<LoadState> state_;
  std::unique_ptr<AdObject> current_;
  std::unique_ptr<AdObject> shown_;  // a used full-screen ad still on screen
};

}  // namespace game
