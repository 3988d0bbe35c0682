#include "game/ads/AdSlot.h"

#include "game/ads/AdNetworks.h"

namespace game {

AdSlot::~AdSlot() {
  Collect();
  if (current_ && current_->IsShowing()) AdNetworks::KeepUntilShown(std::move(current_));
  if (shown_) AdNetworks::KeepUntilShown(std::move(shown_));
}

void AdSlot::Collect() {
  if (shown_ && !shown_->IsShowing()) shown_.reset();
}

bool AdSlot::Load(AdNetwork* network, AdFormat format, AdListener listener, std::string_view placement,
                  BannerPosition position, BannerSize size) {
  Collect();
  if (current_ && !state_->failed) return true;  // loading or loaded: no second load in flight
  if (current_) {
    if (current_->IsShowing()) shown_ = std::move(current_);  // the older shown ad (if any) goes
    current_.reset();
  }
  if (!network) return false;
  auto state = std::make_shared<LoadState>();
  auto failed = std::move(listener.failed);
  listener.failed = [state, failed](const std::string& error) {
    state->failed = true;
    if (failed) failed(error);
  };
  current_ = network->Create(format, placement, position, size, std::move(listener));
  if (!current_) return false;
  state_ = std::move(state);
  current_->Load();
  return true;
}

bool AdSlot::IsLoaded() const { return current_ && current_->IsLoaded(); }

bool AdSlot::Show() {
  Collect();
  if (!current_) return false;
  if (current_->format() == AdFormat::Banner) return current_->Show();
  if (!current_->IsLoaded()) return false;
  const bool shown = current_->Show();
  // A full-screen ad shows once: it is set aside until it ends, the slot is free for the next.
  shown_ = std::move(current_);
  Collect();
  return shown;
}

void AdSlot::Hide() {
  if (current_) current_->Hide();
}

void AdSlot::Dispose() {
  Collect();
  if (current_ && current_->IsShowing()) shown_ = std::move(current_);
  current_.reset();
}

int AdSlot::liveObjects() const { return (current_ ? 1 : 0) + (shown_ ? 1 : 0); }

}  // namespace game
