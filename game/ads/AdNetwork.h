#pragma once
// The one interface every ad network is reached through. A network hands out ad objects, one per
// ad (an interstitial, a rewarded video, a banner view, a video placement); the game's wrapper
// components own those objects, load them, ask whether they are ready and show them.
//
// Contract for implementations: listener callbacks arrive later on the main thread, never from
// inside a call on the network or the object (so a callback may dispose the object it came from).
// Unit identifiers and application keys stay inside the implementation: they are never logged,
// shown or handed back to the game.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class AdFormat : int { Interstitial = 0, Rewarded, RewardedInterstitial, Banner, Video };
enum class ShowResult : int { Finished = 0, Skipped, Failed };
/// Where a banner goes: top centre (standard and smart sizes), bottom left.
enum class BannerPosition : int { Top = 0, Bottom, BottomLeft };
/// Size of a banner view: standard, or smart (full-width adaptive).
enum class BannerSize : int { Standard = 0, Smart };

const char* AdFormatName(AdFormat format);
const char* ShowResultName(ShowResult result);

/// Callbacks of one ad object. Unset callbacks are skipped.
struct AdListener {
  std::function<void()> loaded;
  std::function<void(const std::string& error)> failed;
  std::function<void()> impression;
  std::function<void()> clicked;
  std::function<void(ShowResult)> closed;  // a full-screen ad ended (finished, skipped, failed)
};

/// One ad of a network. Destroying the object disposes it (a banner it shows disappears).
class AdObject {
 public:
  virtual ~AdObject() = default;
  virtual AdFormat format() const = 0;
  /// Starts loading; the listener hears loaded or failed. Ignored while loading or loaded.
  virtual void Load() = 0;
  virtual bool IsLoading() const = 0;
  virtual bool IsLoaded() const = 0;
  /// Full-screen formats: shows the loaded ad (false when not loaded; it then counts as used).
  /// Banners: shows the banner at its position (loaded or not: it appears once loaded).
  virtual bool Show() = 0;
  /// A full-screen ad is on screen and has not ended yet.
  virtual bool IsShowing() const = 0;
  /// Banners: hides it without disposing it. Full-screen formats: nothing.
  virtual void Hide() = 0;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  /// The network's name for logs ("first", "second", "mediation", "video", "altStore").
  virtual const std::string& name() const = 0;
  /// Initialises the SDK with the configured application key for the listed formats (empty:
  /// the network's defaults). False when the configuration has no key.
  virtual bool Initialize(const std::vector<AdFormat>& formats) = 0;
  /// A new ad object for the configured unit of `format` (for video placements: the unit of
  /// `placement`). Null when the configuration has no unit for it: the network is then simply
  /// not ready for that format and requests fall through to the next network.
  virtual std::unique_ptr<AdObject> Create(AdFormat format, std::string_view placement, BannerPosition position,
                                           BannerSize size, AdListener listener) = 0;
};

}  // namespace game
