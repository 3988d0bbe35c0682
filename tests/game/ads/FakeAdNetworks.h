#pragma once
// Recording stand-ins for the five ad networks: every call lands in one shared journal as
// "<network>.<format>.<call>" ("second.interstitial.ready?", "video.video.show", ...). A load
// completes only when the test delivers: loaded for the formats listed as ready, failed for the
// rest (callbacks arrive later, never inside a call, as the real SDKs do).

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/ads/AdNetwork.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"

namespace game::test {

struct AdJournal {
  std::vector<std::string> calls;
  int live = 0;                    // fake ad objects alive
  int disposedWhileShowing = 0;    // objects destroyed while on screen
  std::vector<std::function<void()>> pending;  // callbacks waiting for Deliver
  std::set<std::string> throwing;  // "<network>.<format>" whose ready test throws

  void Add(const std::string& s) { calls.push_back(s); }
  /// The calls that end in `suffix`, first occurrence of each, in order.
  std::vector<std::string> FirstOf(const std::string& suffix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          std::find(out.begin(), out.end(), c) == out.end())
        out.push_back(c);
    return out;
  }
  /// Index of the first call equal to `c` at or after `from`, or -1.
  int Find(const std::string& c, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i)
      if (calls[i] == c) return static_cast<int>(i);
    return -1;
  }
};

class FakeAdObject : public AdObject {
 public:
  FakeAdObject(std::shared_ptr<AdJournal> j, std::string name, AdFormat f, bool ready, ShowResult result, AdListener l)
      : j_(std::move(j)), name_(std::move(name)), format_(f), ready_(ready), result_(result), l_(std::move(l)) {
    ++j_->live;
  }
  ~FakeAdObject() override {
    *alive_ = false;
    --j_->live;
    if (showing_) ++j_->disposedWhileShowing;
    j_->Add(name_ + ".dispose");
  }
  AdFormat format() const override { return format_; }
  void Load() override {
    if (loading_ || loaded_) return;
    j_->Add(name_ + ".load");
    loading_ = true;
    Later([](FakeAdObject& o) {
      o.loading_ = false;
      if (o.ready_) {
        o.loaded_ = true;
        if (o.l_.loaded) o.l_.loaded();
      } else if (o.l_.failed) {
        o.l_.failed("no fill");
      }
    });
  }
  bool IsLoading() const override { return loading_; }
  bool IsLoaded() const override {
    j_->Add(name_ + ".ready?");
    if (j_->throwing.count(name_)) throw std::runtime_error("sdk error");
    return loaded_;
  }
  bool Show() override {
    j_->Add(name_ + ".show POP=" + std::to_string(AddsCalling::Flag("POP")) +
            " Show_Ads=" + std::to_string(AddsCalling::Flag("Show_Ads")));
    if (format_ == AdFormat::Banner) return true;
    if (!loaded_) return false;
    loaded_ = false;
    showing_ = true;
    Later([](FakeAdObject& o) {
      o.showing_ = false;
      if (o.l_.closed) o.l_.closed(o.result_);
    });
    return true;
  }
  bool IsShowing() const override { return showing_; }
  void Hide() override { j_->Add(name_ + ".hide"); }

 private:
  void Later(std::function<void(FakeAdObject&)> fn) {
    std::weak_ptr<bool> alive = alive_;
    j_->pending.push_back([alive, this, fn = std::move(fn)] {
      if (auto a = alive.lock(); a && *a) fn(*this);
    });
  }
  std::shared_ptr<AdJournal> j_;
  std::string name_;
  AdFormat format_;
  bool ready_;
  ShowResult result_;
  AdListener l_;
  bool loading_ = false, loaded_ = false, showing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeAdNetwork : public AdNetwork {
 public:
  FakeAdNetwork(std::shared_ptr<AdJournal> j, std::string name, std::set<std::string> ready)
      : j_(std::move(j)), name_(std::move(name)), ready_(std::move(ready)) {}
  const std::string& name() const override { return name_; }
  bool Initialize(const std::vector<AdFormat>&) override {
    j_->Add(name_ + ".init");
    return true;
  }
  std::unique_ptr<AdObject> Create(AdFormat format, std::string_view placement, BannerPosition, BannerSize,
                                   AdListener listener) override {
    const std::string key = format == AdFormat::Video ? std::string(placement) : AdFormatName(format);
    const std::string name = name_ + "." + key;
    j_->Add(name + ".create");
    return std::make_unique<FakeAdObject>(j_, name, format, ready_.count(key) > 0, ShowResult::Finished,
                                          std::move(listener));
  }

 private:
  std::shared_ptr<AdJournal> j_;
  std::string name_;
  std::set<std::string> ready_;
};

/// Installs a fake for each of the five networks; `ready` lists "<network>.<format>" entries
/// whose loads succeed.
inline std::shared_ptr<AdJournal> InstallFakeNetworks(const std::set<std::string>& ready) {
  auto journal = std::make_shared<AdJournal>();
  for (int i = 0; i < kAdNetworkCount; ++i) {
    const auto id = static_cast<AdNetworkId>(i);
    const std::string name = AdNetworks::Name(id);
    std::set<std::string> formats;
    for (const std::string& r : ready)
      if (r.rfind(name + ".", 0) == 0) formats.insert(r.substr(name.size() + 1));
    AdNetworks::Install(id, std::make_unique<FakeAdNetwork>(journal, name, formats));
  }
  return journal;
}

/// Runs every callback that has fallen due (and those they cause).
inline void Deliver(AdJournal& j) {
  for (int round = 0; round < 8 && !j.pending.empty(); ++round) {
    auto due = std::move(j.pending);
    j.pending.clear();
    for (auto& fn : due) fn();
  }
}

}  // namespace game::test
