// The ad dispatch: the fallback chains across the five networks (recorded by fake networks), the
// banner replacement after an interstitial, the alternative-store build, the video chain's flags,
// and that reloading never piles up ad objects or disposes the ad on screen.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AdViewTest.h"
#include "game/ads/AddIds.h"
#include "game/ads/Adds.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/InterstitialAdTest.h"
#include "game/ads/PrimaryAdsScript.h"
#include "game/ads/VideoAdsHelper.h"
#include "game/ads/FakeAdNetworks.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;
using game::test::AdJournal;

namespace {

// Writes a journal entry when its entity is switched on (the house-ad panels).
struct JournalOnEnable : Component {
  // Raw pointer into the journal owned by the fixture, so the world holding this component has to
  // go before that journal is replaced or freed.
  AdJournal* journal = nullptr;
  std::string entry;
  // Child fills in the journal only after adding the component, so an OnEnable that runs during
  // the adding finds null and writes nothing. Only a later switch-on leaves an entry.
  void OnEnable() override {
    if (journal) journal->Add(entry);
  }
};

// Build sets up a world on fake networks, a test sets flags and raises a request through
// AddsCalling, and the networks' calls land in the journal in order. Load results and the ends of
// shows stay pending until Deliver hands them out, so a test decides what has finished at the time
// of the next request.
class AdDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    // A fresh in-memory store per test keeps flags such as POP or PAK from leaking into the next
    // one. It must be current before Build, whose components use the flags.
    store_ = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store_.get());
    AddIds::Reset();
  }
  void TearDown() override {
    // The world goes first: its components dispose their ads while being destroyed, which needs
    // the networks, the journal and the settings store still in place.
    world_.reset();
    AdNetworks::Reset();
    AddIds::Reset();
    Application::Reset();
    // Cleared while store_ is still alive, so the global pointer does not dangle once the fixture
    // is gone.
    SettingsStore::SetCurrent(nullptr);
  }

  // The ad layer of a scene: the persistent configuration and first network, the per-scene
  // wrappers, and (when `houseAds`) the house pop-up "Big" and banner "Ban".
  void Build(const std::set<std::string>& ready, bool tundra = false, bool houseAds = true) {
    // Tests call Build repeatedly in loops. The old world must be gone before the next line
    // replaces the networks and the journal it still points to.
    world_.reset();
    journal = game::test::InstallFakeNetworks(ready);
    world_ = std::make_unique<engine::test::SceneFixture>();
    Entity* ads = world_->Create("Ads");
    // Inactive while it is assembled, so that TopBanner and IsTundra are set before the components
    // wake on SetActive(true).
    ads->SetActive(false);
    adds = ads->AddComponent<Adds>();
    adds->TopBanner = true;
    adds->IsTundra = tundra;
    first = ads->AddComponent<PrimaryAdsScript>();
    ads->SetActive(true);
    Entity* wrappers = world_->Create("AdWrappers");
    second = wrappers->AddComponent<InterstitialAdTest>();
    wrappers->AddComponent<AdViewTest>();
    video = wrappers->AddComponent<VideoAdsHelper>();
    if (houseAds) {
      Entity* big = world_->Create("Big");
      // The order of children matters: the pop-up is the second child of "Big", and its content is
      // the first child of the pop-up's first child. "Shade" and "Frame" are there to fill those
      // positions.
      Child(big, "Shade", true);
      popup = Child(big, "Popup", false, "house.popup");
      Entity* frame = Child(popup, "Frame", true);
      Child(frame, "Content", false, "house.popupContent");
      Entity* ban = world_->Create("Ban");
      Child(ban, "Frame", true);
      houseBanner = Child(ban, "HouseBanner", false, "house.banner");
    }
    world_->Step();  // Start: first loads
    // Answers the start-up loads, so the ads named in `ready` are loaded before the test begins.
    // Clearing the journal then leaves just the calls made by the test itself; the counts of live
    // objects are not reset.
    game::test::Deliver(*journal);
    journal->calls.clear();
  }

  // Creates a child of `parent`. A non-empty `entry` makes it journal its switch-on; with an empty
  // one it stays silent.
  Entity* Child(Entity* parent, const std::string& name, bool active, const std::string& entry = {}) {
    Entity* e = world_->Create(name);
    e->transform().SetParent(&parent->transform(), false);
    if (!entry.empty()) {
      auto* j = e->AddComponent<JournalOnEnable>();
      j->journal = journal.get();
      j->entry = entry;
    }
    // Last, so that the parent and the journal entry are in place before the wanted state is
    // applied.
    e->SetActive(active);
    return e;
  }

  std::unique_ptr<SettingsStore> store_;
  // Declared after store_, so it is also destroyed before it should TearDown not have run.
  std::unique_ptr<engine::test::SceneFixture> world_;
  std::shared_ptr<AdJournal> journal;
  // These pointers belong to world_ and dangle after the next Build or a reset of the world.
  Adds* adds = nullptr;
  PrimaryAdsScript* first = nullptr;
  InterstitialAdTest* second = nullptr;
  VideoAdsHelper* video = nullptr;
  Entity* popup = nullptr;
  Entity* houseBanner = nullptr;
};

// One request with its flags and loaded ads, and the outcome expected. Ads are named
// "network.format", as in the journal without the action at the end.
struct ChainCase {
  const char* name;
  bool rewarded;                     // Show_Rewarded_Ads instead of Show_Ads
  int tundraAds, showAds, pop;       // settings-store flags at the request
  std::set<std::string> ready;       // loads that succeed
  std::vector<std::string> tried;    // networks asked, in order (first time each)
  std::string shown;                 // the ad shown ("" = none)
  bool housePopup;                   // the chain ended with the house pop-up
};

// The flags pick the route: TundraAds 1 goes straight to the alternative store, Show_Ads 0 starts
// an interstitial request at the video network, and POP 0 ends it after the first network. A
// loaded ad stops the chain, so `tried` ends with the ad shown.
TEST_F(AdDispatchTest, EachRequestTriesTheNetworksInItsChainsOrderAndShowsTheFirstReadyAd) {
  const std::vector<ChainCase> cases = {
      {"interstitial, fallbacks on, nothing loaded", false, 0, 1, 1, {},
       {"first.interstitial", "second.interstitial", "mediation.interstitial", "video.video", "mediation.rewarded",
        "altStore.rewardedInterstitial", "altStore.interstitial"},
       "", true},
      {"interstitial, fallbacks off, nothing loaded", false, 0, 1, 0, {}, {"first.interstitial"}, "", false},
      {"interstitial, first network loaded", false, 0, 1, 1, {"first.interstitial"}, {"first.interstitial"},
       "first.interstitial", false},
      {"interstitial, second network loaded", false, 0, 1, 1, {"second.interstitial"},
       {"first.interstitial", "second.interstitial"}, "second.interstitial", false},
      {"interstitial, only the mediation rewarded video loaded", false, 0, 1, 1, {"mediation.rewarded"},
       {"first.interstitial", "second.interstitial", "mediation.interstitial", "video.video", "mediation.rewarded"},
       "mediation.rewarded", false},
      {"interstitial, video network first", false, 0, 0, 1, {},
       {"video.video", "mediation.rewarded", "altStore.rewardedInterstitial", "altStore.interstitial"}, "", true},
      {"interstitial, alternative store, its interstitial loaded", false, 1, 1, 1, {"altStore.interstitial"},
       {"altStore.rewardedInterstitial", "altStore.interstitial"}, "altStore.interstitial", false},
      {"rewarded, fallbacks on, nothing loaded", true, 0, 1, 1, {},
       {"mediation.rewarded", "video.video", "altStore.rewardedInterstitial", "altStore.interstitial"}, "", true},
      {"rewarded, alternative store, nothing loaded", true, 1, 1, 1, {},
       {"altStore.rewardedInterstitial", "altStore.interstitial"}, "", true},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.ready);
    // Set after Build, because starting Adds can write TundraAds itself.
    AddsCalling::SetFlag("TundraAds", c.tundraAds);
    AddsCalling::SetFlag("Show_Ads", c.showAds);
    AddsCalling::SetFlag("POP", c.pop);
    if (c.rewarded) AddsCalling::Show_Rewarded_Ads();
    else AddsCalling::Show_Ads();

    std::vector<std::string> tried;
    // Drops the seven characters of ".ready?", so "first.interstitial.ready?" becomes
    // "first.interstitial".
    for (const std::string& q : journal->FirstOf(".ready?")) tried.push_back(q.substr(0, q.size() - 7));
    EXPECT_EQ(tried, c.tried);
    std::vector<std::string> shows;
    // Show entries carry the flags after the action: "video.video.show POP=1 Show_Ads=1" is cut to
    // "video.video". Banners are left out, since the replacement after a request is not part of
    // the chain.
    for (const std::string& s : journal->calls)
      if (s.find(".show") != std::string::npos && s.find(".banner.") == std::string::npos)
        shows.push_back(s.substr(0, s.find(".show")));
    // Compares the whole list, so a second ad shown by the same request fails as well.
    EXPECT_EQ(shows, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    EXPECT_EQ(popup->activeSelf(), c.housePopup);
    EXPECT_FALSE(Log::Contains("add exception"));
  }
}

TEST_F(AdDispatchTest, AnInterstitialWithNothingLoadedEndsWithTheHousePopupThenReloadsAndReplacesTheTopBanner) {
  Build({});
  AddsCalling::Show_Ads();
  const int popupAt = journal->Find("house.popup");
  // Must stop here on -1, because the searches below start from this index to prove the order.
  ASSERT_GE(popupAt, 0);
  EXPECT_GE(journal->Find("house.popupContent", popupAt), 0) << "the first child of the pop-up's first child";
  EXPECT_TRUE(Log::Contains("Unable to show ad. The ad placement zone video is not ready."));
  // After the pop-up: the mediation and the second network load again, then the top banner.
  const int secondLoad = journal->Find("second.interstitial.load", popupAt);
  const int mediationLoad = journal->Find("mediation.interstitial.load", popupAt);
  EXPECT_GE(secondLoad, 0);
  EXPECT_GE(mediationLoad, 0);
  // Searching from the later of the two loads means a banner requested between them does not
  // count.
  const int banner = journal->Find("second.banner.load", std::max(secondLoad, mediationLoad));
  EXPECT_GE(banner, 0) << "the second network's top banner is replaced after the request";

  // That banner fails to load: the first network's slot places the configured banner, here the
  // house banner (neither "Heron" nor "Puffin").
  EXPECT_FALSE(houseBanner->activeSelf());
  game::test::Deliver(*journal);
  EXPECT_TRUE(houseBanner->activeSelf());
  EXPECT_EQ(AddsCalling::Flag("PAK"), 1);

  // The next interstitial hides the placed banner before replacing it.
  AddsCalling::Show_Ads();
  // No Deliver follows this request, so the new banner load has not failed yet and nothing has
  // placed the house banner again.
  EXPECT_EQ(AddsCalling::Flag("PAK"), 0);
  EXPECT_FALSE(houseBanner->activeSelf());
}

TEST_F(AdDispatchTest, ARewardedRequestWithFallbacksOffAndNoRewardedVideoDoesNothingAtAll) {
  // Both videos are loaded, so the silence comes from POP being 0 and not from empty networks.
  Build({"mediation.rewarded", "video.video"});
  AddsCalling::SetFlag("POP", 0);
  AddsCalling::Show_Rewarded_Ads();
  // Asking whether an ad is ready is allowed; whatever else reaches the journal counts as an act.
  std::vector<std::string> acts;
  for (const std::string& c : journal->calls)
    if (c.find(".ready?") == std::string::npos) acts.push_back(c);
  EXPECT_TRUE(acts.empty()) << "no show, no load, no banner: " << (acts.empty() ? "" : acts.front());
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(AdDispatchTest, AnAlternativeStoreBuildUsesOnlyItsOwnNetworkAndTheHouseAdsAndRatesInItsStore) {
  AddIds::LoadJson(nlohmann::json::parse(R"({ "appId": "org.skyreach.city",
      "links": { "store": "https://main.example/app?id=", "altStore": "https://alt.example/app/" } })"), "test");
  // A headless run logs a link instead of opening it, which is what the checks on the log rely on.
  Application::SetHeadless(true);
  // The other networks have ads ready and the alternative store has none, so a request that
  // strayed to them would show up in the journal.
  Build({"first.interstitial", "second.interstitial", "second.rewarded", "mediation.interstitial",
         "mediation.rewarded", "video.video"},
        /*tundra=*/true);
  EXPECT_EQ(AddsCalling::Flag("TundraAds"), 1);
  AddsCalling::Show_Ads();
  AddsCalling::Show_Rewarded_Ads();
  game::test::Deliver(*journal);
  AddsCalling::Show_Ads();
  // rfind with position 0 tests for a prefix: an entry must begin with "altStore." or "house.".
  for (const std::string& c : journal->calls)
    EXPECT_TRUE(c.rfind("altStore.", 0) == 0 || c.rfind("house.", 0) == 0) << c;
  EXPECT_TRUE(popup->activeSelf());
  AddsCalling::Show_Rating();
  EXPECT_TRUE(Log::Contains("open link \"https://alt.example/app/org.skyreach.city\""));
  EXPECT_FALSE(Log::Contains("https://main.example"));
}

// The fake records the flags as they stand when show is called. Both are set to 0 here, so an
// entry with POP=1 and Show_Ads=1 proves they were written before the show.
TEST_F(AdDispatchTest, TheVideoChainWritesTheFallbackFlagsBeforeShowingItsPlacement) {
  Build({"video.video"});
  AddsCalling::SetFlag("Show_Ads", 0);
  AddsCalling::SetFlag("POP", 0);
  AddsCalling::Show_Ads();
  EXPECT_GE(journal->Find("video.video.show POP=1 Show_Ads=1"), 0);
  EXPECT_TRUE(Log::Contains("Showing ad now..."));
  game::test::Deliver(*journal);
  EXPECT_TRUE(Log::Contains("The ad was successfully shown."));
}

TEST_F(AdDispatchTest, RepeatedRequestsNeitherPileUpAdObjectsNorDisposeTheAdOnScreen) {
  Build({"second.interstitial", "second.rewarded", "mediation.interstitial", "video.video"});
  // Deliver runs when i is 0, 3, 6 and so on up to 39, 14 times in 40 rounds, so requests also
  // arrive while earlier loads and shows are pending.
  for (int i = 0; i < 40; ++i) {
    AddsCalling::Show_Ads();
    AddsCalling::Show_Rewarded_Ads();
    if (i % 3 == 0) game::test::Deliver(*journal);  // some shows end, some loads finish, some not
  }
  EXPECT_EQ(journal->disposedWhileShowing, 0);
  // Two formats, interstitial and rewarded, with two objects each give the bound of 4.
  EXPECT_LE(second->liveAdObjects(), 4) << "one held and at most one on screen per format";
  EXPECT_LE(journal->live, 12);
  // Ends the shows still running. An ad on screen outlives its wrapper, so without this the count
  // after the reset could stay above zero.
  game::test::Deliver(*journal);
  world_.reset();  // scene and persistent objects go: every ad object is disposed
  EXPECT_EQ(journal->live, 0);
  EXPECT_TRUE(Log::Contains("InterstitialAdTest was destroyed!"));
}

TEST_F(AdDispatchTest, AnAdOnScreenOutlivesTheSceneWhoseWrapperShowedItAndIsDisposedWhenItEnds) {
  Build({"second.interstitial"});
  AddsCalling::Show_Ads();  // the first network has nothing: the second network's ad shows
  ASSERT_GE(journal->Find("second.interstitial.show POP=1 Show_Ads=1"), 0);
  const int live = journal->live;
  // This also removes the banner and video wrappers on the same entity; `second` and `video` must
  // not be used after the next step.
  world_->world.Destroy(&second->entity());
  world_->Step();  // the scene's wrappers are gone
  EXPECT_EQ(journal->disposedWhileShowing, 0);
  EXPECT_EQ(AdNetworks::keptAds(), 1);
  game::test::Deliver(*journal);  // the ad is closed
  // Deliver only reports the ad as closed; the tick is what lets go of kept ads that have ended.
  AdNetworks::Tick(0);
  EXPECT_EQ(AdNetworks::keptAds(), 0);
  EXPECT_LT(journal->live, live);
}

TEST_F(AdDispatchTest, ASceneWithoutCompleteHouseAdPanelsSkipsTheHouseAdAndCarriesOn) {
  // bigChildren -1 stands for a scene without "Big"; 1 or 2 is the number of children it gets.
  struct Layout { const char* name; int bigChildren; bool grandchild; };
  for (const Layout& l : {Layout{"no Big", -1, false}, Layout{"Big with one child", 1, false},
                          Layout{"pop-up without content", 2, false}}) {
    SCOPED_TRACE(l.name);
    Build({}, false, /*houseAds=*/false);
    std::vector<Entity*> made;
    if (l.bigChildren >= 0) {
      Entity* big = world_->Create("Big");
      for (const char* name : {"First", "Second"})
        if (static_cast<int>(made.size()) < l.bigChildren) made.push_back(Child(big, name, false));
    }
    // Build has already run, so the messages checked below can only come from this layout's
    // requests.
    Log::Clear();
    AddsCalling::Show_Ads();
    AddsCalling::Tundra_Show_Ads();
    game::test::Deliver(*journal);  // the top banner fails: no "Ban" either
    EXPECT_TRUE(Log::Contains("house ad: the scene has no pop-up"));
    EXPECT_FALSE(Log::Contains("add exception"));
    // With two children the pop-up exists but has no content, and even then it must stay off: the
    // panel is shown whole or not at all.
    for (Entity* e : made) EXPECT_FALSE(e->activeSelf());
    EXPECT_GE(journal->Find("second.interstitial.load"), 0) << "the reloads still run";
  }
}

TEST_F(AdDispatchTest, ASecondAddsDestroysItselfWithoutInitialisingTheNetworksAgain) {
  Build({});
  Entity* again = world_->Create("Ads (menu entered again)");
  again->AddComponent<Adds>();
  again->AddComponent<PrimaryAdsScript>();
  world_->Step(2);
  // The first pair stays the instance, and only the components of the second go; its entity
  // remains and can still be queried.
  EXPECT_EQ(Adds::Instance(), adds);
  EXPECT_EQ(PrimaryAdsScript::Instance(), first);
  EXPECT_EQ(again->GetComponent<Adds>(), nullptr);
  EXPECT_EQ(again->GetComponent<PrimaryAdsScript>(), nullptr);
  // Build cleared the journal after the first start-up, so an init found here would come from the
  // second pair.
  EXPECT_EQ(journal->Find("mediation.init"), -1);
  EXPECT_EQ(journal->Find("first.init"), -1);
}

TEST_F(AdDispatchTest, AFailingNetworkNeverStopsARequestOrTheBannerAfterIt) {
  Build({});
  // Set after Build, so start-up runs normally and the first failure happens inside the request.
  // It has to be caught and logged there for the banner step to follow.
  journal->throwing = {"first.interstitial"};
  EXPECT_NO_THROW(AddsCalling::Show_Ads());
  EXPECT_TRUE(Log::Contains("add exception"));
  EXPECT_GE(journal->Find("second.banner.load"), 0);
}

TEST_F(AdDispatchTest, AFailingRewardedVideoAtAMissionEndStillClearsThePendingAdSoTheNextMissionAsksAgain) {
  Build({});
  journal->throwing = {"mediation.rewarded"};
  Entity* managers = world_->Create("GameManager");
  managers->AddComponent<PlayerPrefsManager>();
  managers->AddComponent<GameManager>();
  Entity* hud = world_->Create("HUD");
  auto* ui = hud->AddComponent<GameplayUIHandler>();
  ui->missionCompleteText = world_->Create("Message")->AddComponent<Text>();
  world_->Step();
  // Compared as a difference, so requests counted earlier do not matter.
  const int before = AddsCalling::rewardedRequests();
  ui->TriggerMissionCompleteText(true);
  EXPECT_EQ(AddsCalling::rewardedRequests(), before + 1);
  EXPECT_TRUE(Log::Contains("add exception"));
  // The pending ad is cleared with a delay, not within the call, so the game has to run on before
  // oneTimeadd is checked.
  world_->StepSeconds(1.2f);
  EXPECT_FALSE(ui->oneTimeadd);
  ui->TriggerMissionCompleteText(true);
  EXPECT_EQ(AddsCalling::rewardedRequests(), before + 2);
}

// Puffin picks the alternative store's banner and wins when both flags are set; Heron alone picks
// the mediation's, and neither gives the house banner.
TEST_F(AdDispatchTest, TheTopBannerSlotPlacesTheBannerOfTheConfiguredNetwork) {
  struct Case { int heron, puffin; std::string expected; };
  for (const Case& c : {Case{0, 1, "altStore.banner.show"}, Case{1, 0, "mediation.banner.show"},
                        Case{1, 1, "altStore.banner.show"}, Case{0, 0, "house.banner"}}) {
    SCOPED_TRACE(c.expected);
    Build({});
    AddsCalling::SetFlag("Heron", c.heron);
    AddsCalling::SetFlag("Puffin", c.puffin);
    AddsCalling::Top_Banner();
    std::vector<std::string> placed;
    for (const std::string& call : journal->calls)
      if (call.find("banner.show") != std::string::npos || call == "house.banner")
        placed.push_back(call.substr(0, call.find(" POP")));
    EXPECT_EQ(placed, std::vector<std::string>{c.expected});
    EXPECT_EQ(AddsCalling::Flag("PAK"), 1);
  }
}

TEST_F(AdDispatchTest, StoreAndMoreGamesLinksGoOnlyThroughTheSafeOpenerWithTheAppIdEncoded) {
  // The space and the "&" in the id have to arrive as %20 and %26; a bare "&" would begin a new
  // query parameter and cut the id short.
  AddIds::LoadJson(nlohmann::json::parse(R"({ "appId": "org.sky reach&x",
      "links": { "store": "https://main.example/app?id=", "altStore": "https://alt.example/app/",
                 "moreGames": "file:///etc/passwd" } })"), "test");
  Application::SetHeadless(true);
  Build({});
  AddsCalling::Show_Rating();
  EXPECT_TRUE(Log::Contains("open link \"https://main.example/app?id=org.sky%20reach%26x\": headless run"));
  // Leaves only what More_Games logs, so "refused" cannot come from the rating link.
  Log::Clear();
  AddsCalling::More_Games();
  EXPECT_TRUE(Log::Contains("refused")) << "only http(s) and the configured store schemes open";
  EXPECT_TRUE(Log::Contains("add exception"));
  // The flag is read at the time of the call, so changing it after Build is enough to switch
  // stores.
  AddsCalling::SetFlag("TundraAds", 1);
  AddsCalling::More_Games();  // the alternative store's page instead
  EXPECT_TRUE(Log::Contains("open link \"https://alt.example/app/org.sky%20reach%26x\""));
}

}  // namespace
