// The advertising facade and the rewarded-video hand-over, run on the local
// services in small scenes built here.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "adservices_sample_ids.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/ads/add_ids.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/ads/call_ads.hpp"
#include "game/ads/velto_rewarded_ad.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/adservices/video_service.hpp"

namespace {

using adservices::Outcome;
using engine::GameObject;
using engine::Scene;

// Frame length of every test. The service times set in configure() are whole multiples of it, so
// an ad event falls due after a countable number of steps: a 0.3 s load takes about three.
constexpr double kFrame = 0.1;

// The gameplay controller's reward poll as that scene runs it: refuel and
// repair when their purpose key is armed, and leave an answer alone while a
// rewarded dialog waits for the one it asked for.
struct ControllerPoll : engine::Component {
  int refuels = 0;
  int repairs = 0;
  void Update() override {
    // The service exists only once a rewarded dialog has been enabled, because its OnEnable
    // creates it; in a scene without an open dialog the pointer can be null and the poll simply
    // goes on.
    if (const auto* polls = scene().find_service<RewardPollService>();
        polls && polls->awaiting_answer())
      return;
    auto& p = engine::prefs();
    const int r = p.get_int("rewardvdo");
    if (r == 1) {
      // The answer is consumed before the purpose keys are read, so one video is answered once. If
      // both keys are armed, the single video pays both; if neither is, the 1 is cleared and pays
      // nothing.
      p.set_int("rewardvdo", 0);
      if (p.get_int("fillfuel") == 1) {
        ++refuels;
        p.set_int("fillfuel", 0);
      }
      if (p.get_int("repairbus") == 1) {
        ++repairs;
        p.set_int("repairbus", 0);
      }
    } else if (r == 2) {
      // Only the answer is cleared. "fillfuel" or "repairbus" stays armed after a failed video,
      // which is why the failed and not-ready rows below expect a 1 left in the purpose key.
      p.set_int("rewardvdo", 0);
    }
  }
};

// The tests fill this by position, as in {true, true, false, false, true} for a controller that
// comes last, so a new field belongs at the end and the order must not change.
struct Layout {
  bool controller = false;  // a gameplay controller polls too (created first)
  bool dialog_open = false;
  bool autoload_banner = false;
  bool test_ads = false;
  // The controller comes after the dialog, so the dialog updates first.
  bool controller_last = false;
};

class AdsTest : public ::testing::Test {
 protected:
  // The services are process-wide and outlive a test, so they are reset before anything else.
  // Registering the scene only stores the builder; build() runs at each load, so a test may still
  // call configure() and choose its layout first.
  AdsTest() {
    adservices::reset();
    rt.log().set_echo(false);
    rt.register_scene("S", [this](Scene& s) { build(s); });
    configure(Outcome::Finished);
  }
  // The body of a destructor runs before the members go, so the services are reset while the
  // runtime and its scene are still alive.
  ~AdsTest() override { adservices::reset(); }

  // With these times the start-up ads are ready about 0.4 s after a load (0.1 s to initialise, 0.3
  // s to load), so run(1.0) is ample. A rewarded video ends after 2 s and a failing one after 0.5
  // s, which the later runs of 3 or 4 s outlast.
  static void configure(Outcome outcome) {
    auto s = adservices::Settings::defaults();
    s.outcome = outcome;
    s.fill_rate = 1.0;
    s.init_seconds = 0.1;
    s.load_seconds = 0.3;
    s.interstitial_seconds = 1.0;
    s.video_seconds = 2.0;
    s.close_after_seconds = 1.0;
    s.fail_after_seconds = 0.5;
    adservices::configure(s);
  }

  void load(const Layout& layout) {
    // Must be stored before the load, since build() reads layout_ while load_scene_now is running.
    layout_ = layout;
    rt.load_scene_now("S");
  }

  void build(Scene& s) {
    // The other pointers are set again by every build, but the controller exists only in some
    // layouts. Without this line it would still point into the previous scene, and the test's null
    // check would let it through.
    controller = nullptr;
    auto add_controller = [&] {
      controller = &s.create("GameController").add_component<ControllerPoll>();
    };
    // Creation order decides update order. Created here, the controller polls before the dialog;
    // created at the end of the build, it polls after it. Both orders must give the same payouts.
    if (layout_.controller && !layout_.controller_last) add_controller();
    ads = &s.create("AdsManager").add_component<AdsManager>();
    // These fields have to be set while the scene is still being built: the facade starts up when
    // it wakes and does so once, so an id set later would not reach the services.
    ads->AutoloadBanner = layout_.autoload_banner;
    ads->CorviTestAds = layout_.test_ads;
    ads->CorviAppID = "app-configured";
    ads->BannerIDAndroid = "banner-configured";
    ads->IntestetialIDAndroid = "interstitial-configured";
    ads->RewardedvideoIDAndroid = "rewarded-configured";
    ads->VeltoID = "1234567";
    // The object name matters. The dialog's poll looks the label up by this name, while
    // OnAdCompleted goes through the userEarningText reference; one label serves both paths here.
    label = &s.create("UserEarningText").add_component<engine::Text>();
    GameObject& canvas = s.create("Canvas");
    canvas.add_component<engine::Canvas>();
    GameObject& d = s.create("VeltoRewardedAdDialog", &canvas);
    dialog = &d.add_component<VeltoRewardedAd>();
    // The buttons capture this local by value. Capturing the fixture instead would make them
    // follow the dialog member, which the next build points at another scene's dialog.
    VeltoRewardedAd* own = dialog;
    s.create("WatchVideo", &d).add_component<engine::Button>().on_click = [own] {
      own->ShowRewardedAd();
    };
    s.create("CloseRewarded", &d).add_component<engine::Button>().on_click = [own] {
      own->Close();
    };
    notAvailable = &s.create("AddNotAvailable", &d);
    // Both notices start hidden, so finding one active later proves that the dialog showed it.
    notAvailable->set_active(false);
    done = &s.create("RewardDone", &d);
    done->set_active(false);
    dialog->addNotAvailableDialog = notAvailable;
    dialog->rewardDoneDialog = done;
    dialog->userEarningText = label;
    d.set_active(layout_.dialog_open);
    if (layout_.controller && layout_.controller_last) add_controller();
  }

  void run(double seconds) {
    // The half rounds to the nearest frame, because 0.1 has no exact binary form: 0.3 / 0.1 comes
    // out just below 3 and would be cut to 2 frames, but with the half added it gives 3.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }
  int pref(const char* key) const { return engine::prefs().get_int(key); }

  engine::Runtime rt;
  Layout layout_;
  ControllerPoll* controller = nullptr;
  AdsManager* ads = nullptr;
  engine::Text* label = nullptr;
  VeltoRewardedAd* dialog = nullptr;
  GameObject* notAvailable = nullptr;
  GameObject* done = nullptr;
};

// The whole hand-over, from the offer to the reward, for each offer and each
// outcome of the video.
TEST_F(AdsTest, RewardProtocolPaysWhatWasOffered) {
  enum class Offer { Coins, Refuel, Repair };
  // Rows are filled by position and stop at the last value that differs from its default. "refuel,
  // watched" ends in false, 0, 1: no repair armed before, no coins, one refuel.
  struct Case {
    const char* name;
    Offer offer;
    Outcome outcome;
    Layout layout;
    bool repair_armed_before = false;
    // expected
    int coins = 0;
    int refuels = 0;
    int repairs = 0;
    bool notice = false;
    int fillfuel = 0;
    int repairbus = 0;
  };
  const Layout menu{false, true};
  const Layout station_with_dialog{true, true};
  const Layout dialog_first{true, true, false, false, true};
  const Layout gameplay{true, false};
  // Two rows show how ownership is settled. With an old repair armed, the coin video still pays
  // 2000 and leaves "repairbus" at 1, because the controller stands back while the dialog awaits
  // its own answer. For the refuel with a repair armed earlier, no dialog is waiting, so the
  // controller takes the answer and pays both.
  const std::vector<Case> cases = {
      {"menu, coins, watched", Offer::Coins, Outcome::Finished, menu, false, 2000},
      {"station, coins, watched", Offer::Coins, Outcome::Finished, station_with_dialog, false,
       2000},
      {"station, coins, failed", Offer::Coins, Outcome::Failed, station_with_dialog, false, 0, 0, 0,
       true},
      {"station, coins, not ready", Offer::Coins, Outcome::NotReady, station_with_dialog, false, 0,
       0, 0, true},
      {"station, coins, skipped", Offer::Coins, Outcome::Skipped, station_with_dialog},
      {"station, coins, watched, old repair armed", Offer::Coins, Outcome::Finished,
       station_with_dialog, true, 2000, 0, 0, false, 0, 1},
      {"refuel, watched", Offer::Refuel, Outcome::Finished, gameplay, false, 0, 1},
      {"refuel, watched, dialog open", Offer::Refuel, Outcome::Finished, station_with_dialog, false,
       0, 1},
      {"refuel, watched, dialog open and first", Offer::Refuel, Outcome::Finished, dialog_first,
       false, 0, 1},
      {"repair, failed, dialog open and first", Offer::Repair, Outcome::Failed, dialog_first, false,
       0, 0, 0, false, 0, 1},
      {"coins, watched, dialog first", Offer::Coins, Outcome::Finished, dialog_first, false, 2000},
      {"refuel, not ready, dialog open", Offer::Refuel, Outcome::NotReady, station_with_dialog,
       false, 0, 0, 0, false, 1},
      {"repair, failed", Offer::Repair, Outcome::Failed, gameplay, false, 0, 0, 0, false, 0, 1},
      {"repair, skipped", Offer::Repair, Outcome::Skipped, gameplay, false, 0, 0, 0, false, 0, 1},
      {"refuel, watched, repair armed earlier", Offer::Refuel, Outcome::Finished, gameplay, true, 0,
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the services and the preferences are put back by hand for
    // each. This has to come before the load, since an open dialog polls from its first frame and
    // would pay for a 1 left by the previous row.
    adservices::reset();
    configure(c.outcome);
    rt.prefs().set_int("UserEarning", 1000);
    for (const char* key : {"rewardvdo", "fillfuel", "repairbus"}) rt.prefs().set_int(key, 0);
    load(c.layout);
    run(1.0);  // the services come up
    if (c.repair_armed_before) rt.prefs().set_int("repairbus", 1);
    switch (c.offer) {
      case Offer::Coins:
        rt.input().tap("WatchVideo");
        break;
      case Offer::Refuel:
        // Armed before the video is asked for, as the answer may be written during the call
        // itself. An open dialog that is not waiting recognises a result meant for the controller
        // only by this key.
        rt.prefs().set_int("fillfuel", 1);
        ads->ShowVeltoRewardedvideo();
        break;
      case Offer::Repair:
        rt.prefs().set_int("repairbus", 1);
        ads->ShowVeltoRewardedvideo();
        break;
    }
    run(4.0);
    EXPECT_EQ(pref("UserEarning"), 1000 + c.coins);
    // The label is refreshed only when coins are paid, so its text says nothing in the other rows.
    if (c.coins) {
      EXPECT_EQ(label->text, std::to_string(1000 + c.coins));
    }
    EXPECT_EQ(done->active_self(), c.coins > 0);
    EXPECT_EQ(notAvailable->active_self(), c.notice);
    // Zero for every outcome: a 1 or a 2 has been consumed by whichever poll owned it, and a skip
    // wrote nothing.
    EXPECT_EQ(pref("rewardvdo"), 0);
    EXPECT_EQ(pref("fillfuel"), c.fillfuel);
    EXPECT_EQ(pref("repairbus"), c.repairbus);
    if (controller) {
      EXPECT_EQ(controller->refuels, c.refuels);
      EXPECT_EQ(controller->repairs, c.repairs);
    }
  }
}

TEST_F(AdsTest, FacadeWritesTheVideoOutcome) {
  struct Case {
    Outcome outcome;
    int before;
    int after;
    const char* line;
  };
  // The skipped row starts from 7, a value the facade does not write, so finding 7 again shows
  // that the key was left alone; starting from 0 could not tell that from a written 0.
  const std::vector<Case> cases = {
      {Outcome::Finished, 0, 1, "rewardready"},
      {Outcome::Failed, 0, 2, "rewardready"},
      {Outcome::Skipped, 7, 7, "rewardready"},  // a skip writes nothing
      {Outcome::NotReady, 0, 2, "rewardnotready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(adservices::to_string(c.outcome)));
    adservices::reset();
    configure(c.outcome);
    // The default layout has neither a controller nor an open dialog, so nobody consumes the
    // answer and the raw value can be checked.
    load({});
    run(1.0);
    rt.log().clear();
    rt.prefs().set_int("rewardvdo", c.before);
    ads->ShowVeltoRewardedvideo();
    EXPECT_TRUE(rt.log().contains(c.line));
    // With no video ready the 2 is there before any frame has run. The dialog depends on this to
    // show its notice in the frame of the tap.
    if (c.outcome == Outcome::NotReady) {
      EXPECT_EQ(pref("rewardvdo"), 2) << "at once";
      EXPECT_FALSE(adservices::showing().has_value());
    }
    run(3.0);
    EXPECT_EQ(pref("rewardvdo"), c.after);
  }
}

// The tap arrives in the frame's input step, after the dialog's
// start-of-frame read; the notice still comes in that frame, whichever poll
// updates first.
TEST_F(AdsTest, NotReadyNoticeComesInTheFrameOfTheTap) {
  for (const Layout layout :
       {Layout{false, true}, Layout{true, true}, Layout{true, true, false, false, true}}) {
    SCOPED_TRACE(std::string(layout.controller ? "controller " : "") +
                 (layout.controller_last ? "last" : "first"));
    adservices::reset();
    configure(Outcome::NotReady);
    load(layout);
    run(1.0);
    rt.log().clear();
    // The tap is only queued here and reaches the button in the next step, hence the check that
    // the notice is still hidden.
    rt.input().tap("WatchVideo");
    EXPECT_FALSE(notAvailable->active_self());
    rt.step(kFrame);
    EXPECT_TRUE(rt.log().contains("rewarded btn click"));
    EXPECT_TRUE(notAvailable->active_self());
    // Already consumed in the same frame. Even when the controller updates first, it sees that a
    // dialog is awaiting its answer and leaves the 2 for the dialog.
    EXPECT_EQ(pref("rewardvdo"), 0);
  }
}

TEST_F(AdsTest, LeftOverWatchedVideoIsPaidOnce) {
  rt.prefs().set_int("UserEarning", 1000);
  rt.prefs().set_int("rewardvdo", 1);
  load({false, true});
  // The first poll pays 2000 and sets the key back to idle, so the other nineteen or so frames
  // find nothing: 3000, not 5000 or more.
  run(2.0);
  EXPECT_EQ(pref("UserEarning"), 3000);
  EXPECT_EQ(pref("rewardvdo"), 0);
}

TEST_F(AdsTest, LeftOverWatchedVideoOfAnArmedRefuelWaitsForTheControllerOnlyWhereThereIsOne) {
  struct Case {
    bool controller;
    int coins_after;
    int rewardvdo_after;
  };
  // In the menu nobody else would pay it: a full tank at the next level
  // start would swallow the reward, so the dialog pays coins.
  for (const Case c : {Case{false, 3000, 0}, Case{true, 1000, 0}}) {
    SCOPED_TRACE(c.controller);
    rt.prefs().set_int("UserEarning", 1000);
    rt.prefs().set_int("rewardvdo", 1);
    rt.prefs().set_int("fillfuel", 1);
    Layout layout;
    layout.controller = c.controller;
    layout.dialog_open = true;
    layout.controller_last = true;  // the dialog looks first
    load(layout);
    run(1.0);
    EXPECT_EQ(pref("UserEarning"), c.coins_after);
    // Zero in both rows, because somebody takes the result either way; the balance tells who. With
    // a controller the dialog sees "fillfuel" armed and returns, and the controller refuels in its
    // own update.
    EXPECT_EQ(pref("rewardvdo"), c.rewardvdo_after);
  }
}

TEST_F(AdsTest, DialogCloseAndDirectResults) {
  rt.prefs().set_int("UserEarning", 500);
  load({false, true});
  dialog->OnAdCompleted();
  EXPECT_EQ(pref("UserEarning"), 2500);
  EXPECT_EQ(label->text, "2500");
  EXPECT_TRUE(done->active_self());
  // OnAdCompleted showed only the reward notice, so the other is switched on by hand to prove that
  // closing hides both.
  notAvailable->set_active(true);
  rt.input().tap("CloseRewarded");
  rt.step(kFrame);
  EXPECT_FALSE(done->active_self());
  EXPECT_FALSE(notAvailable->active_self());
  EXPECT_FALSE(dialog->game_object().active_self());
  // Close switched the dialog off, so it has to be on again for the failure to have anything to
  // close. OnAdFailed acts at once and needs no frame.
  dialog->game_object().set_active(true);
  dialog->OnAdFailed();
  EXPECT_FALSE(dialog->game_object().active_self());
}

TEST_F(AdsTest, CoinRewardSaturatesInsteadOfWrapping) {
  // Only 647 below the largest 32-bit signed value, so adding 2000 would overflow; the balance
  // must stop at 2147483647.
  rt.prefs().set_int("UserEarning", 2147483000);
  load({false, true});
  dialog->OnAdCompleted();
  EXPECT_EQ(pref("UserEarning"), 2147483647);
}

TEST_F(AdsTest, EveryShowReplacesTheInterstitial) {
  configure(Outcome::Auto);
  load({});
  run(0.5);
  const adservices::InterstitialAd* first = ads->interstitial.get();
  ASSERT_TRUE(first->is_loaded());
  // One call both shows the loaded ad and requests its successor. The checks that follow run
  // before any frame, so the second ad is still loading while the first is on screen.
  ads->ShowInterstitial();
  ASSERT_TRUE(adservices::showing().has_value());
  EXPECT_EQ(adservices::showing()->kind, adservices::AdKind::Interstitial);
  const adservices::InterstitialAd* second = ads->interstitial.get();
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->is_loading());
  run(1.0);
  EXPECT_TRUE(adservices::close_ad());
  // In quick succession: the fresh one has not loaded, nothing shows, and
  // yet another is requested.
  ads->interstitial.reset();
  ads->RequestInterstitial();
  ads->ShowInterstitial();
  ads->ShowInterstitial();
  EXPECT_FALSE(adservices::showing().has_value());
  EXPECT_TRUE(ads->interstitial->is_loading());
  run(0.5);
  EXPECT_TRUE(ads->interstitial->is_loaded());
  // Both lines come from the ad shown in the first half, since the quick calls above put nothing
  // on screen.
  EXPECT_TRUE(rt.log().contains("HandleInterstitialOpened event received"));
  EXPECT_TRUE(rt.log().contains("HandleInterstitialClosed event received"));
}

TEST_F(AdsTest, TestModeUsesOnlyTheSampleIds) {
  struct Case {
    bool test_ads;
    std::string app, banner, interstitial, rewarded;
  };
  const std::vector<Case> cases = {
      {true, adservices::sample::kAppId, adservices::sample::kBannerId,
       adservices::sample::kInterstitialId, adservices::sample::kRewardedVideoId},
      {false, "app-configured", "banner-configured", "interstitial-configured",
       "rewarded-configured"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test_ads ? "test ads" : "configured ids");
    // The application id is held by the service for the whole process, so the first row's id must
    // be cleared before the second is checked.
    adservices::reset();
    configure(Outcome::Finished);
    load({false, false, true, c.test_ads});
    run(3.5);  // the banner comes 3 s after start-up
    EXPECT_EQ(adservices::DisplayService::app_id(), c.app);
    ASSERT_TRUE(ads->bannerView);
    EXPECT_EQ(ads->bannerView->unit_id(), c.banner);
    EXPECT_EQ(ads->interstitial->unit_id(), c.interstitial);
    EXPECT_EQ(ads->rewardBasedVideo->unit_id(), c.rewarded);
    auto banners = adservices::banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].position, adservices::AdPosition::TopLeft);
    EXPECT_TRUE(banners[0].test) << "every request lists the simulator";
  }
}

TEST_F(AdsTest, StartUpRunsOnceThoughTheHooksCallItTwice) {
  load({false, false, true});
  EXPECT_EQ(AdsManager::Instance(), ads) << "the singleton is there before the first frame";
  // Long enough for the first frame's start hook and for the delayed banner. A second start-up
  // would show here as a count of two.
  run(4.0);
  EXPECT_EQ(adservices::DisplayService::initialize_calls(), 1);
  EXPECT_EQ(adservices::VideoService::initialize_calls(), 1);
  EXPECT_EQ(ads->rewardBasedVideo->loads_started(), 1);
  EXPECT_EQ(rt.log().count("HandleRewardBasedVideoLoaded event received"), 1);
  EXPECT_EQ(rt.log().count("HandleAdLoaded event received"), 1) << "one banner";
  EXPECT_EQ(rt.log().count("HandleInterstitialLoaded event received"), 1);
}

// The facade of the next scene takes over; the gone one hears nothing more
// and leaves no banner behind.
TEST_F(AdsTest, SceneLoadHandsTheServicesToTheNextFacade) {
  load({false, false, true});
  run(3.5);
  ASSERT_EQ(adservices::banners().size(), 1u);
  // This video belongs to the process-wide object, not to the facade, so it goes on playing
  // through the scene load below.
  ads->ShowRewardBasedVideo();
  ASSERT_TRUE(adservices::showing().has_value());
  load({});
  EXPECT_TRUE(adservices::banners().empty());
  EXPECT_EQ(AdsManager::Instance(), ads);
  // Cleared after the load, so the counts cover only what is heard from now on. One line each
  // means that only the new facade listens; two would mean that the old one was still attached.
  rt.log().clear();
  run(3.0);  // the old scene's video ends now
  EXPECT_EQ(rt.log().count("HandleRewardBasedVideoRewarded event received for 10 coins"), 1);
  EXPECT_EQ(rt.log().count("HandleRewardBasedVideoClosed event received"), 1);
  EXPECT_EQ(adservices::DisplayService::initialize_calls(), 2) << "one per facade";
  EXPECT_EQ(adservices::VideoService::initialize_calls(), 1) << "once per process";
}

TEST_F(AdsTest, WatchedVideoCountsEvenIfItsSceneIsGone) {
  load({});
  run(1.0);
  ads->ShowVeltoRewardedvideo();
  ASSERT_TRUE(adservices::showing().has_value());
  // The scene changes in the middle of the video, and the new one has no poller either, so the 1
  // written by the static callback is still there to read.
  load({});
  run(3.0);
  EXPECT_EQ(pref("rewardvdo"), 1);
}

TEST_F(AdsTest, ShowRewardBasedVideoWhenNothingLoaded) {
  configure(Outcome::NotReady);
  load({});
  // Gives the rewarded load time to fail first, so the show finds nothing loaded and only logs.
  run(1.0);
  ads->ShowRewardBasedVideo();
  EXPECT_TRUE(rt.log().contains("Reward based video ad is not ready yet"));
  EXPECT_TRUE(
      rt.log().contains("HandleRewardBasedVideoFailedToLoad event received with message: No fill"));
  EXPECT_FALSE(adservices::showing().has_value());
}

TEST_F(AdsTest, PlainVideoShowsTheDefaultPlacementAndPaysNothing) {
  load({});
  rt.log().clear();
  CallAds& call = ads->game_object().add_component<CallAds>();
  call.Showvelto();  // not ready yet: the service is asked to start
  EXPECT_TRUE(rt.log().contains("hello"));
  EXPECT_FALSE(adservices::showing().has_value());
  run(1.0);
  call.Showvelto();
  ASSERT_TRUE(adservices::showing().has_value());
  EXPECT_EQ(adservices::showing()->source, adservices::VideoService::default_placement());
  run(3.0);
  // Nothing in this layout polls the key, so a 0 means that it was not written, not that it was
  // consumed.
  EXPECT_EQ(pref("rewardvdo"), 0);
}

TEST_F(AdsTest, CallAdsWithoutAFacadeDoesNothing) {
  rt.register_scene("Bare", [](Scene&) {});
  rt.load_scene_now("Bare");
  ASSERT_EQ(AdsManager::Instance(), nullptr);
  GameObject* o;
  {
    auto guard = rt.scene()->building();
    o = &rt.scene()->create("Buttons");
  }
  CallAds& call = o->add_component<CallAds>();
  call.ShowIntestetial();
  call.ShowBaner();
  call.HideBaner();
  call.Showvelto();
  EXPECT_FALSE(adservices::showing().has_value());
}

TEST_F(AdsTest, BannerComesAndGoesOnDemand) {
  // Without autoload, the only banners counted are those the test asks for.
  load({});
  CallAds& call = ads->game_object().add_component<CallAds>();
  call.ShowBaner();
  run(0.5);
  EXPECT_EQ(adservices::banners().size(), 1u);
  call.ShowBaner();  // replaces, never stacks
  run(0.5);
  EXPECT_EQ(adservices::banners().size(), 1u);
  call.HideBaner();
  // Checked without running a frame: hiding removes the banner at once, and the facade gives up
  // its view as well.
  EXPECT_TRUE(adservices::banners().empty());
  EXPECT_EQ(ads->bannerView, nullptr);
}

TEST(AddIdsTest, RecordHoldsIdsOfTheFormsTheNetworksExpect) {
  struct Case {
    const char* name;
    std::string value;
    const char* alphabet;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"VeltoIDAndroid", AddIds::VeltoIDAndroid, "0123456789", 7},
      {"VeltoIDIOS", AddIds::VeltoIDIOS, "0123456789", 7},
      {"PartnerAppIDAndroid", std::string(AddIds::PartnerAppIDAndroid), "0123456789abcdefABCDEF",
       24},
      {"PartnerAppSignatureAndroid", std::string(AddIds::PartnerAppSignatureAndroid),
       "0123456789abcdefABCDEF", 40},
      {"PartnerAppIDIOS", std::string(AddIds::PartnerAppIDIOS), "0123456789abcdefABCDEF", 24},
      {"PartnerAppSignatureIOS", std::string(AddIds::PartnerAppSignatureIOS),
       "0123456789abcdefABCDEF", 40},
  };
  // Length and alphabet are checked together: find_first_not_of returns npos only if every
  // character is allowed, so a stray blank or quote fails even when the length happens to fit.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.size(), c.length) << c.name;
    EXPECT_EQ(c.value.find_first_not_of(c.alphabet), std::string::npos) << c.name;
  }
  // Names have no fixed form, so all that is asked of them is that they are not empty.
  EXPECT_FALSE(AddIds::AppName.empty());
  EXPECT_FALSE(AddIds::PackageName.empty());
}

}  // namespace
