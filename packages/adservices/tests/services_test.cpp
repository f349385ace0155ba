// The local advertising services: loads take time and can fail, shown ads
// are cards with a countdown and a close control, and every result reaches
// its handler later, from the pump.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adservices_sample_ids.hpp"
#include "engine/core/runtime.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/adservices/video_service.hpp"

namespace {

using adservices::AdKind;
using adservices::Outcome;
using adservices::ShowResult;
using adservices::VideoService;

constexpr double kStep = 0.25;  // exact in binary: no drift in the sums

// The hub is process-wide, so it is reset on both sides of each test; otherwise a card, a queued
// result or a setting would leak into the next one.
class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() { adservices::reset(); }
  ~ServicesTest() override { adservices::reset(); }

  // Every duration is a multiple of kStep, so each deadline falls exactly on a pump. A fill rate
  // of 1 takes chance out of Auto, and a test that wants failures lowers it afterwards.
  static adservices::Settings with(Outcome outcome) {
    adservices::Settings s = adservices::Settings::defaults();
    s.outcome = outcome;
    s.fill_rate = 1.0;
    s.load_seconds = 1.0;
    s.init_seconds = 0.5;
    s.retry_seconds = 4.0;
    s.interstitial_seconds = 4.0;
    s.video_seconds = 6.0;
    s.close_after_seconds = 2.0;
    s.fail_after_seconds = 1.0;
    return s;
  }
  static void pump(double seconds) {
    // Drives the hub directly, without an engine runtime. The small tolerance guards the step
    // count: 0.75 s gives three pumps, not four.
    for (double t = 0.0; t < seconds - 1e-9; t += kStep) adservices::detail::Hub::get().pump(kStep);
  }
  // Initialises the video service and waits until its placements are in.
  static void ready_videos() {
    // Start-up (0.5 s) and a load (1 s) end at 1.5 s, so two seconds leave a margin. Under
    // NotReady the same wait ends with the loads failed and a retry pending.
    VideoService::initialize("1234567", false);
    pump(2.0);
  }
};

TEST_F(ServicesTest, OutcomeNamesRoundTrip) {
  for (Outcome o :
       {Outcome::Auto, Outcome::Finished, Outcome::Failed, Outcome::Skipped, Outcome::NotReady})
    EXPECT_EQ(adservices::parse_outcome(adservices::to_string(o)), o);
  EXPECT_EQ(adservices::parse_outcome("finished"), Outcome::Finished);
  EXPECT_EQ(adservices::parse_outcome("notready"), Outcome::NotReady);
  // Names are matched with their case, so a capital letter is enough to be refused.
  EXPECT_FALSE(adservices::parse_outcome("Finished").has_value());
  EXPECT_FALSE(adservices::parse_outcome("").has_value());
}

// An interstitial load: the answer comes only after the load time, from the
// pump, and says why it failed.
TEST_F(ServicesTest, InterstitialLoadAnswersLaterWithFillOrReason) {
  struct Case {
    Outcome outcome;
    double fill_rate;
    std::string unit;
    std::optional<std::string> failure;  // nothing: it fills
  };
  const std::vector<Case> cases = {
      {Outcome::Finished, 0.0, "unit", std::nullopt},  // forced outcomes always fill
      {Outcome::Auto, 1.0, "unit", std::nullopt},
      {Outcome::Auto, 0.0, "unit", std::string(adservices::kNoFill)},
      {Outcome::NotReady, 1.0, "unit", std::string(adservices::kNoFill)},
      {Outcome::Finished, 1.0, "", std::string(adservices::kInvalidUnitId)},
  };
  for (const Case& c : cases) {
    // Cases share the one hub, so each starts from a clean clock and queue.
    adservices::reset();
    auto s = with(c.outcome);
    // Set after with(), which would otherwise leave the rate at 1 and hide the no-fill case.
    s.fill_rate = c.fill_rate;
    adservices::configure(s);
    adservices::InterstitialAd ad(c.unit);
    int loaded = 0;
    std::vector<std::string> failures;
    ad.on_loaded.connect([&] { ++loaded; });
    ad.on_failed_to_load.connect([&](const std::string& m) { failures.push_back(m); });
    ad.load({});
    // Adding both counts catches either event arriving too early, whichever answer the case
    // expects.
    EXPECT_EQ(loaded + failures.size(), 0u) << "never inside the call";
    // Three steps bring the clock to 0.75 s, one short of the 1 s load time; the fourth lands on
    // it exactly, and a result due at the current time is delivered.
    pump(0.75);
    EXPECT_EQ(loaded + failures.size(), 0u) << "not before the load time";
    pump(0.25);
    if (c.failure) {
      EXPECT_EQ(failures, std::vector<std::string>{*c.failure}) << c.unit;
      EXPECT_FALSE(ad.is_loaded());
    } else {
      EXPECT_EQ(loaded, 1);
      EXPECT_TRUE(ad.is_loaded());
    }
  }
}

TEST_F(ServicesTest, FillRateIsHonouredAndSeeded) {
  // Each call configures anew and so reseeds the generator, which makes the two runs with seed 7
  // comparable.
  auto fills_of = [](std::uint32_t seed) {
    auto s = with(Outcome::Auto);
    s.fill_rate = 0.3;
    s.seed = seed;
    adservices::configure(s);
    std::vector<bool> out;
    for (int i = 0; i < 400; ++i) out.push_back(adservices::detail::Hub::get().fills());
    return out;
  };
  const auto a = fills_of(7);
  // The expected count is 400 x 0.3 = 120 with a standard deviation of about 9, so the bounds of
  // 80 and 160 lie more than four deviations away. A range is used because the standard library
  // may turn the same seed into different real numbers on another platform.
  const long n = std::count(a.begin(), a.end(), true);
  EXPECT_GT(n, 80);
  EXPECT_LT(n, 160);
  EXPECT_EQ(fills_of(7), a) << "the same seed draws the same fills";
}

// The course of a shown rewarded video for every outcome, and what the
// player's close control does.
TEST_F(ServicesTest, RewardedVideoCardEndsByOutcomeAndClose) {
  struct Case {
    const char* name;
    Outcome outcome;
    std::optional<double> close_at;  // the player presses close then
    double card_gone_by;             // seconds after the show
    ShowResult result;
  };
  const std::vector<Case> cases = {
      {"watched to the end, closed by the player", Outcome::Auto, 6.5, 6.5, ShowResult::Finished},
      {"closed early by the player", Outcome::Auto, 3.0, 3.0, ShowResult::Skipped},
      {"forced finish closes itself", Outcome::Finished, std::nullopt, 6.0, ShowResult::Finished},
      {"forced failure breaks off", Outcome::Failed, std::nullopt, 1.0, ShowResult::Failed},
      {"forced skip at the close control", Outcome::Skipped, std::nullopt, 2.0,
       ShowResult::Skipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adservices::reset();
    adservices::configure(with(c.outcome));
    ready_videos();
    ASSERT_TRUE(VideoService::is_ready(adservices::sample::kRewardedPlacement));
    // The callback captures this list by reference, and it is fresh for each case, so a result can
    // only come from the show below.
    std::vector<ShowResult> results;
    adservices::ShowOptions options;
    options.result_callback = [&](ShowResult r) { results.push_back(r); };
    VideoService::show(adservices::sample::kRewardedPlacement, options);

    auto card = adservices::showing();
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->kind, AdKind::Video);
    EXPECT_TRUE(card->rewarded);
    EXPECT_DOUBLE_EQ(card->seconds_left, 6.0);
    EXPECT_FALSE(card->closable);
    EXPECT_FALSE(adservices::close_ad()) << "no close control yet";
    // The shown video is used up, and the card slot is taken as well.
    EXPECT_FALSE(VideoService::is_ready(adservices::sample::kRewardedPlacement));

    double t = 0.0;
    // Checks before every step that the card is still up, so it may end neither early nor late.
    // For the forced finish it must be there at 5.75 s and gone at 6 s.
    while (t < c.card_gone_by - 1e-9) {
      ASSERT_TRUE(adservices::showing().has_value()) << "at " << t;
      if (c.close_at && t + 1e-9 >= *c.close_at) break;
      pump(kStep);
      t += kStep;
    }
    if (c.close_at) {
      EXPECT_TRUE(adservices::showing()->closable);
      EXPECT_TRUE(adservices::close_ad());
    }
    EXPECT_FALSE(adservices::showing().has_value());
    // A card the player closed answers with the next pump, never inside
    // close_ad(); one that closed itself answered in the pump that closed it.
    EXPECT_EQ(results.size(), c.close_at ? 0u : 1u);
    // Delivers the answer to a player's close. For a card that closed itself, it shows that no
    // second result follows.
    pump(kStep);
    EXPECT_EQ(results, std::vector<ShowResult>{c.result});
  }
}

TEST_F(ServicesTest, CardCountsDownAndOffersCloseAfterItsDelay) {
  adservices::configure(with(Outcome::Auto));
  ready_videos();
  VideoService::show();
  pump(1.0);
  // One second of the 6 s video has passed, which leaves 5, and the close control is due only at 2
  // s.
  EXPECT_DOUBLE_EQ(adservices::showing()->seconds_left, 5.0);
  EXPECT_FALSE(adservices::showing()->closable);
  pump(1.0);
  // At exactly 2 s the control appears, since the delay is compared with "at least".
  EXPECT_TRUE(adservices::showing()->closable);
  // The clock is now 12 s past the show, twice the duration. The countdown stops at 0 instead of
  // going negative, and Auto without auto_close keeps the card up.
  pump(10.0);
  ASSERT_TRUE(adservices::showing().has_value()) << "a played-through ad waits for the player";
  EXPECT_DOUBLE_EQ(adservices::showing()->seconds_left, 0.0);
}

TEST_F(ServicesTest, AutoCloseEndsAPlayedThroughAdWithoutThePlayer) {
  auto s = with(Outcome::Auto);
  // Plain Auto would leave the card waiting for a close that nobody presses here.
  s.auto_close = true;
  adservices::configure(s);
  ready_videos();
  std::vector<ShowResult> results;
  VideoService::show(adservices::sample::kRewardedPlacement,
                     {[&](ShowResult r) { results.push_back(r); }, {}, false});
  // The video plays through at 6 s and the card closes in that same pump; the remaining step is
  // margin.
  pump(6.25);
  EXPECT_FALSE(adservices::showing().has_value());
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
}

TEST_F(ServicesTest, VideoServiceInitialisesOnceAndLoadsItsPlacements) {
  adservices::configure(with(Outcome::Finished));
  EXPECT_FALSE(VideoService::is_initialized());
  EXPECT_FALSE(VideoService::is_ready());
  VideoService::initialize("1234567", true);
  // The second call is counted, but neither its id nor its test mode replaces the first.
  VideoService::initialize("7654321", false);
  EXPECT_TRUE(VideoService::is_initialized());
  EXPECT_EQ(VideoService::game_id(), "1234567");
  EXPECT_TRUE(VideoService::test_mode());
  EXPECT_EQ(VideoService::initialize_calls(), 2);
  // Start-up ends at 0.5 s and only then do the loads begin, so they finish at 1.5 s. This stops
  // one step before that.
  pump(1.25);
  EXPECT_FALSE(VideoService::is_ready()) << "start-up plus a load take 1.5 s";
  pump(0.25);
  EXPECT_TRUE(VideoService::is_ready());
  EXPECT_TRUE(VideoService::is_ready(adservices::sample::kRewardedPlacement));
  // An unknown placement is simply not ready, even when all the configured ones are.
  EXPECT_FALSE(VideoService::is_ready("noSuchPlacement"));
}

TEST_F(ServicesTest, ShowingWhatIsNotReadyReportsFailedLater) {
  adservices::configure(with(Outcome::Finished));
  ready_videos();
  std::vector<ShowResult> results;
  VideoService::show("noSuchPlacement", {[&](ShowResult r) { results.push_back(r); }, {}, false});
  // The failure goes through the queue too, so a caller never has its callback run inside show().
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(adservices::showing().has_value());
  pump(kStep);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
}

TEST_F(ServicesTest, OneCardAtATime) {
  adservices::configure(with(Outcome::Auto));
  ready_videos();
  VideoService::show();
  EXPECT_FALSE(VideoService::is_ready(adservices::sample::kRewardedPlacement))
      << "nothing else can show while a card is up";
  std::vector<ShowResult> results;
  // The refused show fails its own callback only; the card already up keeps running, as its source
  // below confirms.
  VideoService::show(adservices::sample::kRewardedPlacement,
                     {[&](ShowResult r) { results.push_back(r); }, {}, false});
  pump(kStep);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
  EXPECT_EQ(adservices::showing()->source, adservices::sample::kDefaultPlacement);
}

TEST_F(ServicesTest, PlacementReloadsAfterAShowAndRetriesAfterNoFill) {
  // The first load fails at 1.5 s on the hub clock, and ready_videos() returns at 2 s. The retry
  // is therefore due at 5.5 s and its load ends at 6.5 s.
  adservices::configure(with(Outcome::NotReady));
  ready_videos();
  EXPECT_FALSE(VideoService::is_ready());
  // Fills become possible; the retry comes 4 s after the failed load.
  adservices::configure(with(Outcome::Finished));
  // The clock reaches 5 s, half a second before the retry.
  pump(3.0);
  EXPECT_FALSE(VideoService::is_ready());
  // The clock reaches 7.5 s, one second after the retried load has filled.
  pump(2.5);
  ASSERT_TRUE(VideoService::is_ready());
  VideoService::show();
  pump(6.0);  // played through and closed
  EXPECT_FALSE(VideoService::is_ready());
  // A load takes 1 s, so one begun when the card went is in by now.
  pump(1.5);
  EXPECT_TRUE(VideoService::is_ready()) << "the next video loads after a show";
}

TEST_F(ServicesTest, EmptyGameIdNeverBecomesReady) {
  adservices::configure(with(Outcome::Finished));
  VideoService::initialize("", false);
  // Far longer than start-up, a load and several 4 s retries together, so a service that was
  // merely slow would have become ready.
  pump(30.0);
  EXPECT_FALSE(VideoService::is_ready());
}

TEST_F(ServicesTest, ResultCallbackOfAGoneOwnerIsDropped) {
  adservices::configure(with(Outcome::Finished));
  ready_videos();
  int calls = 0;
  auto owner = std::make_shared<char>(0);
  adservices::ShowOptions options{[&](ShowResult) { ++calls; }, owner, true};
  VideoService::show(adservices::sample::kRewardedPlacement, options);
  // The owner goes while the card is still up and the options are still in scope, so the test
  // holds only if they refer to it weakly.
  owner.reset();
  // Runs past the 6 s end of the video, when the callback would have been due.
  pump(7.0);
  EXPECT_EQ(calls, 0);
}

TEST_F(ServicesTest, EventsOfAGoneOwnerAreNeverCalled) {
  adservices::Event<int> event;
  std::vector<std::string> heard;
  auto owner = std::make_shared<char>(0);
  event.connect([&](int v) { heard.push_back("free " + std::to_string(v)); });
  event.connect([&](int v) { heard.push_back("owned " + std::to_string(v)); }, owner);
  event.emit(1);
  owner.reset();
  // The expired handler is pruned before the calls, while the one without an owner still hears the
  // event.
  event.emit(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"free 1", "owned 1", "free 2"}));
  EXPECT_EQ(event.size(), 1u);
}

TEST_F(ServicesTest, DestroyedBannerDropsItsPendingLoadAndLeavesTheScreen) {
  adservices::configure(with(Outcome::Finished));
  int loaded = 0;
  // Held by pointer so that one banner can be deleted while its load is still queued.
  auto kept = std::make_unique<adservices::BannerView>("keep", adservices::AdSize::banner(),
                                                       adservices::AdPosition::TopLeft);
  auto gone = std::make_unique<adservices::BannerView>("gone", adservices::AdSize::banner(),
                                                       adservices::AdPosition::Top);
  kept->on_loaded.connect([&] { ++loaded; });
  gone->on_loaded.connect([&] { ++loaded; });
  kept->load({});
  gone->load({});
  // Destroyed and then freed before the load time. The result is still due at 1 s and must not
  // reach the dead object.
  gone->destroy();
  gone.reset();
  pump(1.0);
  // Both banners count into the same variable, so 1 means that only the kept one reported.
  EXPECT_EQ(loaded, 1);
  auto shown = adservices::banners();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].unit_id, "keep");
  EXPECT_EQ(shown[0].size, adservices::AdSize::banner());
  EXPECT_EQ(shown[0].position, adservices::AdPosition::TopLeft);
  // Hiding keeps the loaded state, so show() brings the banner back without another load.
  kept->hide();
  EXPECT_TRUE(adservices::banners().empty());
  kept->show();
  // Shown again first, so that its absence afterwards is due to destroy() and not to the earlier
  // hide().
  kept->destroy();
  EXPECT_TRUE(adservices::banners().empty());
}

TEST_F(ServicesTest, ReplacedInterstitialStillReportsItsShow) {
  adservices::configure(with(Outcome::Finished));
  std::vector<std::string> heard;
  auto ad = std::make_unique<adservices::InterstitialAd>("unit");
  ad->on_opening.connect([&] { heard.push_back("opening"); });
  ad->on_closed.connect([&] { heard.push_back("closed"); });
  adservices::AdRequest request;
  // Listing the simulator device is what marks the card as a test ad below.
  request.test_devices = {adservices::sample::kSimulatorDevice};
  request.extras["color_bg"] = "9B30FF";
  ad->load(request);
  pump(1.0);
  ASSERT_TRUE(ad->show());
  EXPECT_FALSE(ad->is_loaded()) << "an interstitial shows once";
  EXPECT_FALSE(ad->show());
  auto card = adservices::showing();
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->kind, AdKind::Interstitial);
  EXPECT_TRUE(card->test) << "asked from the simulator";
  EXPECT_EQ(card->background, "9B30FF");
  // No pump has run since show(), so neither event has been delivered yet. Both must still reach
  // the handlers after the object is destroyed and freed.
  ad->destroy();
  ad.reset();
  // The 4 s interstitial closes itself under Finished; the extra step is margin.
  pump(4.25);
  EXPECT_EQ(heard, (std::vector<std::string>{"opening", "closed"}));
}

TEST_F(ServicesTest, DisplayRewardedVideoPaysOnlyWhenPlayedThrough) {
  struct Case {
    Outcome outcome;
    std::vector<std::string> events;
  };
  // Under with(), a skip ends the card at 2 s and a failure at 1 s, both before the 6 s needed for
  // the reward. In the finished case the reward comes before "closed", because playing through is
  // queued ahead of the card's end.
  const std::vector<Case> cases = {
      {Outcome::Finished, {"loaded", "opening", "started", "rewarded 10 coins", "closed"}},
      {Outcome::Skipped, {"loaded", "opening", "started", "closed"}},
      {Outcome::Failed, {"loaded", "opening", "started", "closed"}},
  };
  for (const Case& c : cases) {
    // The video object is one for the process. Resetting also drops its handlers, which would
    // otherwise still point at the previous case's list.
    adservices::reset();
    adservices::configure(with(c.outcome));
    auto& video = adservices::RewardBasedVideoAd::instance();
    std::vector<std::string> heard;
    video.on_loaded.connect([&] { heard.push_back("loaded"); });
    video.on_opening.connect([&] { heard.push_back("opening"); });
    video.on_started.connect([&] { heard.push_back("started"); });
    video.on_rewarded.connect([&](const adservices::Reward& r) {
      // Cast to int because std::to_string of a double would give "10.000000".
      heard.push_back("rewarded " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
    });
    video.on_closed.connect([&] { heard.push_back("closed"); });
    video.load({}, "unit");
    video.load({}, "unit");
    EXPECT_EQ(video.loads_started(), 1) << "a load under way absorbs the second";
    pump(1.0);
    ASSERT_TRUE(video.show());
    // One second more than the video lasts, so every outcome has ended and a reload, had one begun
    // at the end, would at least be under way.
    pump(7.0);
    EXPECT_FALSE(video.is_loaded()) << "nothing reloads by itself";
    EXPECT_EQ(heard, c.events) << adservices::to_string(c.outcome);
  }
}

// In the game the frame loop drives the services: they run on unscaled
// frame time, so a slowed game does not stretch an ad.
TEST_F(ServicesTest, FrameLoopPumpsThemInRealTime) {
  engine::Runtime rt;
  rt.log().set_echo(false);
  rt.register_scene("S", [](engine::Scene&) {});
  // The scene must be running before the service is used, since the pump is attached only to an
  // active scene.
  rt.load_scene_now("S");
  adservices::configure(with(Outcome::Finished));
  VideoService::initialize("1234567", false);
  EXPECT_NE(rt.scene()->find_service<adservices::ServicePump>(), nullptr)
      << "using a service puts its pump into the running scene";
  // At this scale fifteen steps of 0.1 s are only 0.015 s of game time, so the services can become
  // ready only by counting unscaled time.
  rt.set_time_scale(0.01);
  // Fourteen steps make 1.4 s, just short of the 1.5 s for start-up and load; the fifteenth
  // reaches it.
  for (int i = 0; i < 14; ++i) rt.step(0.1);
  EXPECT_FALSE(VideoService::is_ready());
  rt.step(0.1);
  EXPECT_TRUE(VideoService::is_ready());
}

}  // namespace
