/*
 * Simulates an ad network on the device, with load times and results taken from the configuration.
 * Create makes an object only for a configured unit, and each object registers itself with its
 * network. At the end of every frame Tick advances the registered objects by real time, collecting
 * the callbacks that fall due and running them after the loop. A shown full-screen ad builds a
 * panel and holds the game's time scale at 0 until it ends; a banner only places a strip.
 */
#include "game/ads/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ads/AdNetworks.h"

namespace game {

using engine::Color;
using engine::Entity;
using engine::Ref;
using engine::Vector2;

namespace {

// Delivers the local networks' callbacks once per frame, at the end of the frame.
class LocalAdsSystem : public engine::EngineSystem {
 public:
  // Unscaled time is essential: full-screen ads set the time scale to 0, and scaled time would
  // freeze their own close countdown.
  void EndFrame() override { AdNetworks::Tick(engine::Time::unscaledDeltaTime()); }
};

void EnsureSystem() {
  if (engine::World* w = engine::World::TryCurrent()) w->GetOrAddSystem<LocalAdsSystem>();
}

// These strings are also the keys under which Create looks up a unit in the configuration, so
// changing one breaks the match with ads.json.
const char* FormatKey(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewardedInterstitial";
    case AdFormat::Banner: return "banner";
    case AdFormat::Video: return "video";
  }
  return "?";
}

const char* FormatTitle(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "Interstitial ad";
    case AdFormat::Rewarded: return "Rewarded video";
    case AdFormat::RewardedInterstitial: return "Rewarded interstitial";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Video: return "Video ad";
  }
  return "Ad";
}

// A null parent leaves the new entity at the top level, as the panel and banner roots need.
Entity* UiChild(Entity* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                Vector2 pos, Vector2 size) {
  Entity* e = engine::World::Current().CreateEntity(name);
  if (parent) e->transform().SetParent(&parent->transform(), false);
  auto* rt = e->AddComponent<engine::RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return e;
}

engine::Text* AddText(Entity* e, const std::string& text, int size, Color color, engine::TextAnchor align) {
  auto* t = e->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  // Labels take no pointer hits, so the text lying over the Close button does not get in the way
  // of its clicks.
  t->raycastTarget = false;
  return t;
}

// The game holds still while a full-screen ad covers it, as a phone app is paused under one:
// time scale 0 from the first such ad until the last one ends, then the time scale the game had
// (the ads' own countdowns run on unscaled time).
struct GameHold {
  int holders = 0;
  float resumeScale = 1;  // time scale given back when the last full-screen ad ends
};
// One hold is shared by all local networks, so ads of different networks that overlap count
// together.
GameHold& Hold() {
  static GameHold h;
  return h;
}
void HoldGame() {
  GameHold& h = Hold();
  // Only the first holder saves the scale, as a second would save the 0 already set. From scale 1:
  // ad A saves 1, ad B raises the count to 2, the first release leaves 0, and the second restores
  // 1.
  if (h.holders++ == 0) h.resumeScale = engine::Time::timeScale();
  engine::Time::SetTimeScale(0);
}
// Something that set the time while the ad shows (a scene's start) wins once the ad ends.
void KeepGameHeld() {
  GameHold& h = Hold();
  // A scale of 0 means nobody changed it. If a scene start sets it to 1 during an ad, that 1
  // becomes the scale to restore and the game is stopped again.
  if (h.holders == 0 || engine::Time::timeScale() == 0) return;
  h.resumeScale = engine::Time::timeScale();
  engine::Time::SetTimeScale(0);
}
void ReleaseGame() {
  GameHold& h = Hold();
  // An unmatched release is ignored, so the count cannot fall below zero.
  if (h.holders == 0) return;
  if (--h.holders == 0) engine::Time::SetTimeScale(h.resumeScale);
}

}  // namespace

const char* AdFormatName(AdFormat format) { return FormatKey(format); }

const char* ShowResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Finished: return "finished";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Failed: return "failed";
  }
  return "?";
}

// One local ad. Its unit settings are copied from the configuration when it is made.
class LocalAdObject : public AdObject {
 public:
  // Registering with the network is what gets the object its Advance calls; it stays listed until
  // its destructor runs.
  LocalAdObject(LocalAdNetwork& net, AdFormat format, AddIds::Unit unit, BannerPosition position, BannerSize size,
                AdListener listener, float closeSeconds)
      : net_(&net), format_(format), unit_(std::move(unit)), position_(position), size_(size),
        listener_(std::move(listener)), closeSeconds_(closeSeconds) {
    net_->objects_.push_back(this);
  }
  // Clearing the token first turns queued callbacks and the Close listener into no-ops. Removing
  // the panel also releases the game if this ad held it, and the list is left alone when the
  // network was destroyed first.
  ~LocalAdObject() override {
    *alive_ = false;
    RemovePanel();
    if (net_) std::erase(net_->objects_, this);
  }

  AdFormat format() const override { return format_; }
  void Load() override {
    // A load in flight or an ad that is ready is kept, so repeated calls do not restart the
    // countdown.
    if (state_ == State::Loading || state_ == State::Loaded) return;
    if (state_ == State::Showing) return;
    state_ = State::Loading;
    loadLeft_ = unit_.loadSeconds;
  }
  bool IsLoading() const override { return state_ == State::Loading; }
  bool IsLoaded() const override { return state_ == State::Loaded; }
  bool IsShowing() const override { return state_ == State::Showing; }

  bool Show() override {
    // For a banner, Show records a wish and returns true even before the load is done; Advance
    // places the strip once it has loaded. A banner stays in Loaded and never enters Showing.
    if (format_ == AdFormat::Banner) {
      bannerWanted_ = true;
      if (state_ == State::Loaded) ShowBannerStrip();
      return true;
    }
    if (state_ != State::Loaded) return false;
    state_ = State::Showing;
    showTime_ = 0;
    engine::Log::Info("ad network " + net_->name() + ": showing " + FormatKey(format_));
    // In these cases no panel is built and the game is not held; the next Advance ends the show.
    if (unit_.show == ShowResult::Failed || engine::Application::IsHeadless() || !engine::World::TryCurrent()) {
      endAtNextTick_ = true;  // no one to close a panel: the show ends with the configured result
    } else {
      ShowFullScreenPanel();
    }
    return true;
  }
  void Hide() override {
    // Dropping the wish keeps a banner that is still loading from appearing later. A full-screen
    // ad hidden while its panel is up loses that panel and ends as Failed on the next Advance,
    // unless Close was already pressed.
    bannerWanted_ = false;
    RemovePanel();
  }

  // Advances by `dt`; callbacks that fell due are appended to `due`.
  void Advance(float dt, std::vector<std::function<void()>>& due) {
    // With the outcome Never the object stays in Loading, so it reports neither success nor
    // failure.
    if (state_ == State::Loading && unit_.load != AddIds::LoadOutcome::Never) {
      loadLeft_ -= dt;
      // With loadSeconds 1 and frames of 0.25 s, the remainder goes 0.75, 0.5, 0.25, 0, and the
      // load ends on the fourth frame.
      if (loadLeft_ <= 0) {
        if (unit_.load == AddIds::LoadOutcome::Loaded) {
          // The state changes before the callback is queued, so a listener that asks IsLoaded
          // already gets true.
          state_ = State::Loaded;
          if (format_ == AdFormat::Banner && bannerWanted_) ShowBannerStrip();
          Queue(due, [](LocalAdObject& o) { if (o.listener_.loaded) o.listener_.loaded(); });
        } else {
          state_ = State::Failed;
          Queue(due, [](LocalAdObject& o) { if (o.listener_.failed) o.listener_.failed("no fill"); });
        }
      }
    }
    if (state_ == State::Showing) {
      showTime_ += dt;
      if (endAtNextTick_) {
        End(due, unit_.show);
      } else {
        // The impression is reported once, on the first tick with the panel up.
        if (!impressed_) {
          impressed_ = true;
          Queue(due, [](LocalAdObject& o) { if (o.listener_.impression) o.listener_.impression(); });
        }
        UpdateCloseButton();
        if (holdsGame_) KeepGameHeld();
        // The click is tested before the missing panel, so a user who pressed Close gets the
        // configured result even if the panel vanished in the same frame.
        if (closeRequested_) End(due, unit_.show);
        else if (!panel_) End(due, ShowResult::Failed);  // the panel went away (scene teardown)
      }
    }
  }

 private:
  // A full-screen ad goes from Idle through Loading to Loaded or Failed, and from Loaded through
  // Showing to Shown.
  enum class State { Idle, Loading, Loaded, Failed, Showing, Shown };

  // Callbacks run later in the same Tick, and an earlier one may destroy this object. The raw
  // pointer is therefore used only while the token is alive and true.
  void Queue(std::vector<std::function<void()>>& due, std::function<void(LocalAdObject&)> fn) {
    std::weak_ptr<bool> alive = alive_;
    LocalAdObject* self = this;
    due.push_back([alive, self, fn = std::move(fn)] {
      if (auto a = alive.lock(); a && *a) fn(*self);
    });
  }

  void End(std::vector<std::function<void()>>& due, ShowResult result) {
    state_ = State::Shown;
    engine::Log::Info("ad network " + net_->name() + ": " + FormatKey(format_) + " ended (" + ShowResultName(result) + ")");
    // Taking the panel down also releases the game, so the closed callback runs after this ad has
    // given up its hold.
    RemovePanel();
    // A show without a panel had no tick to report its impression, so it is queued here, ahead of
    // closed. A failed show reports none.
    if (result != ShowResult::Failed && !impressed_) {
      impressed_ = true;
      Queue(due, [](LocalAdObject& o) { if (o.listener_.impression) o.listener_.impression(); });
    }
    Queue(due, [result](LocalAdObject& o) { if (o.listener_.closed) o.listener_.closed(result); });
  }

  std::string NetworkTitle() const { return "the " + net_->name() + " ad network"; }

  void ShowFullScreenPanel() {
    RemovePanel();
    using engine::TextAnchor;
    Entity* root = UiChild(nullptr, "AdPanel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Keeps the panel, and with it the running ad, across a scene load.
    engine::World::Current().DontDestroyOnLoad(*root);
    // Above the 900 used by banner strips, so a full-screen ad covers them.
    root->AddComponent<engine::Canvas>()->sortingOrder = 1000;
    auto* bg = root->AddComponent<engine::Image>();
    bg->color = Color{0.06f, 0.08f, 0.12f, 1};  // blocks the game's controls underneath
    Entity* tag = UiChild(root, "Label", {0, 1}, {0, 1}, {0, 1}, {20, -14}, {300, 30});
    AddText(tag, "ADVERTISEMENT", 16, Color{0.7f, 0.7f, 0.75f, 1}, TextAnchor::UpperLeft);
    Entity* card = UiChild(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 300});
    auto* cardImg = card->AddComponent<engine::Image>();
    cardImg->sprite = "rounded";
    cardImg->color = Color{0.95f, 0.76f, 0.31f, 1};
    cardImg->raycastTarget = false;
    Entity* title = UiChild(card, "Title", {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20});
    AddText(title, FormatTitle(format_), 44, Color{0.09f, 0.12f, 0.18f, 1}, TextAnchor::MiddleCenter)->fontStyle =
        engine::FontStyle::Bold;
    Entity* body = UiChild(card, "Body", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, -20});
    AddText(body, "A stand-in for " + NetworkTitle() + ".\nIt can be closed in a moment.", 22,
            Color{0.09f, 0.12f, 0.18f, 1}, TextAnchor::MiddleCenter);
    Entity* close = UiChild(root, "Close", {1, 1}, {1, 1}, {1, 1}, {-16, -14}, {150, 46});
    auto* closeImg = close->AddComponent<engine::Image>();
    closeImg->sprite = "rounded";
    closeImg->color = Color{0.85f, 0.85f, 0.88f, 1};
    auto* button = close->AddComponent<engine::Button>();
    std::weak_ptr<bool> alive = alive_;
    LocalAdObject* self = this;
    // The click only sets a flag and the next Advance ends the ad, so the panel is not destroyed
    // from inside its own button's handler.
    button->onClick.AddListener([alive, self] {
      if (auto a = alive.lock(); a && *a && self->canClose_) self->closeRequested_ = true;
    });
    Entity* label = UiChild(close, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    closeText_ = AddText(label, "", 20, Color{0.1f, 0.1f, 0.12f, 1}, TextAnchor::MiddleCenter);
    closeButton_ = button;
    panel_ = root;
    // panel_ and canClose_ must be set before UpdateCloseButton, which returns at once without a
    // panel or when closing is already allowed.
    canClose_ = false;
    UpdateCloseButton();
    HoldGame();
    // Pairs this hold with exactly one release in RemovePanel.
    holdsGame_ = true;
  }

  void UpdateCloseButton() {
    if (!panel_ || canClose_) return;
    // Rounded up for the label: with 3 s to wait, it reads 3 at 0.5 s (2.5 left), 2 at 1 s, and
    // the button opens at 3 s.
    const float left = closeSeconds_ - showTime_;
    if (left <= 0) {
      canClose_ = true;
      if (closeText_) closeText_->text = "Close  X";
      if (closeButton_) closeButton_->interactable = true;
    } else {
      if (closeText_) closeText_->text = "Close in " + std::to_string(static_cast<int>(std::ceil(left)));
      if (closeButton_) closeButton_->interactable = false;
    }
  }

  void ShowBannerStrip() {
    // A strip already in place is kept, so a repeated Show does not stack a second one.
    if (panel_) return;
    using engine::TextAnchor;
    const bool smart = size_ == BannerSize::Smart;
    // The standard strip is 468 by 50 at the top centre. The smart one has no width of its own and
    // takes it from anchors at both side edges.
    Vector2 amin{0.5f, 1}, amax{0.5f, 1}, pivot{0.5f, 1}, sz{smart ? 0.0f : 468.0f, 50};
    if (smart) { amin = {0, 1}; amax = {1, 1}; }
    // Bottom changes only the vertical anchors and pivot, so the width chosen above still applies.
    if (position_ == BannerPosition::Bottom) { amin.y = amax.y = 0; pivot.y = 0; }
    if (position_ == BannerPosition::BottomLeft) { amin = amax = pivot = {0, 0}; }
    Entity* root = UiChild(nullptr, "AdBanner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    engine::World::Current().DontDestroyOnLoad(*root);
    root->AddComponent<engine::Canvas>()->sortingOrder = 900;
    Entity* strip = UiChild(root, "Strip", amin, amax, pivot, {0, 0}, sz);
    auto* img = strip->AddComponent<engine::Image>();
    img->color = Color{0.95f, 0.76f, 0.31f, 1};
    Entity* text = UiChild(strip, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, 0});
    AddText(text, "AD  |  banner of " + NetworkTitle(), 18, Color{0.09f, 0.12f, 0.18f, 1}, TextAnchor::MiddleCenter);
    panel_ = root;
    engine::Log::Info("ad network " + net_->name() + ": banner placed");
  }

  // Serves both the full-screen panel and the banner strip, and may be called repeatedly. The
  // world can already be gone at shutdown, yet the hold is still released.
  void RemovePanel() {
    if (panel_) {
      if (engine::World* w = engine::World::TryCurrent()) w->Destroy(panel_.get());
    }
    panel_ = {};
    closeText_ = {};
    closeButton_ = {};
    if (holdsGame_) {
      holdsGame_ = false;
      ReleaseGame();
    }
  }

  friend class LocalAdNetwork;
  LocalAdNetwork* net_;
  AdFormat format_;
  // A copy, so the ad keeps its settings even if the configuration is reset or replaced while it
  // lives.
  AddIds::Unit unit_;
  BannerPosition position_;
  BannerSize size_;
  AdListener listener_;
  float closeSeconds_;
  State state_ = State::Idle;
  float loadLeft_ = 0;
  float showTime_ = 0;
  // Set when a show has no panel to close.
  bool endAtNextTick_ = false;
  bool impressed_ = false;
  bool canClose_ = false;
  bool closeRequested_ = false;
  bool bannerWanted_ = false;
  bool holdsGame_ = false;  // this ad's full-screen panel holds the game still
  Ref<Entity> panel_;
  Ref<engine::Text> closeText_;
  Ref<engine::Button> closeButton_;
  // The object is the sole lasting owner; callbacks hold weak pointers, so they can tell that it
  // has been destroyed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

LocalAdNetwork::LocalAdNetwork(std::string name) : name_(std::move(name)) {}

LocalAdNetwork::~LocalAdNetwork() {
  // Objects may outlive the network, and a null pointer keeps their destructors away from the
  // destroyed list.
  for (LocalAdObject* o : objects_) o->net_ = nullptr;
}

// Checks and logs only; it stores nothing, and Create makes its own test of the key. For
// interstitial and rewarded the log reads "for interstitial, rewarded", and an empty list leaves
// that part out.
bool LocalAdNetwork::Initialize(const std::vector<AdFormat>& formats) {
  const AddIds::Network* n = AddIds::Get().FindNetwork(name_);
  const bool ok = n && !n->appKey.empty();
  std::string list;
  for (AdFormat f : formats) list += std::string(list.empty() ? "" : ", ") + FormatKey(f);
  // The key itself is never written anywhere.
  engine::Log::Info("ad network " + name_ + ": initialised" + (list.empty() ? "" : " for " + list) +
                    (ok ? "" : " without an application key (not configured)"));
  return ok;
}

std::unique_ptr<AdObject> LocalAdNetwork::Create(AdFormat format, std::string_view placement, BannerPosition position,
                                                 BannerSize size, AdListener listener) {
  const AddIds& ids = AddIds::Get();
  const AddIds::Network* n = ids.FindNetwork(name_);
  // Video units are looked up by placement name, the other formats by their format key, so a
  // placement matters only for video.
  const std::string key = format == AdFormat::Video ? std::string(placement) : FormatKey(format);
  const AddIds::Unit* unit = ids.FindUnit(name_, key);
  // Null tells the caller that the unit is not configured: the network, its key, the unit or the
  // unit's identifier is absent.
  if (!n || n->appKey.empty() || !unit || unit->id.empty()) return nullptr;
  // Without this system nothing would call Tick, and the new object would never finish loading.
  EnsureSystem();
  return std::make_unique<LocalAdObject>(*this, format, *unit, position, size, std::move(listener), ids.panelCloseSeconds);
}

void LocalAdNetwork::Tick(float realSeconds) {
  std::vector<std::function<void()>> due;
  const std::vector<LocalAdObject*> objects = objects_;  // callbacks may add or dispose objects
  // An object that left the list since the copy was made is skipped, because its pointer may
  // dangle.
  for (LocalAdObject* o : objects)
    if (std::find(objects_.begin(), objects_.end(), o) != objects_.end()) o->Advance(realSeconds, due);
  // Run only after every object has advanced, so a listener that creates or disposes ads cannot
  // disturb the loop; an ad created here first advances on the next Tick.
  for (auto& fn : due) fn();
}

}  // namespace game
