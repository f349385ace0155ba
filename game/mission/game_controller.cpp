#include "game/mission/game_controller.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/tween/tween.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/ads/velto_rewarded_ad.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/mission/mission_rules.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/controls.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr double kBlackout = 2.0;
constexpr double kAdvertPause = 2.0;
constexpr double kClockBlink = 1.0;
constexpr double kFuelBlink = 0.55;
constexpr double kHealthBlink = 0.35;

using mission_rules::kFullHealth;
using mission_rules::kFullTank;

constexpr const char* kOutOfTime = "Out of time";
constexpr const char* kOutOfFuel = "Out of fuel";
constexpr const char* kIntoTheWater = "Into the water";

// Positions in audioClips, so the list needs at least 12 entries for both door sounds to play.
constexpr std::size_t kDoorOpenClip = 10;
constexpr std::size_t kDoorCloseClip = 11;

// The key decides what counts as the same warning, so code that runs every frame can call this
// without filling the log.
void warn(const std::string& key, const std::string& line) {
  engine::warn_once("GameController." + key, line);
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->set_active(active);
}

template <class T>
T* At(const std::vector<engine::Ref<T>>& items, std::int32_t index) {
  // The sign is tested before the cast, since -1 as size_t would be a huge number. A null result
  // means either an index out of range or an empty reference.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return items[static_cast<std::size_t>(index)].get();
}

// Game time in whole seconds, truncated toward zero.
std::int32_t WholeSeconds() {
  return static_cast<std::int32_t>(std::trunc(engine::time()));
}

AdsManager* Ads(const char* what) {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) warn(std::string("ads.") + what, std::string("no advertising facade for ") + what);
  return ads;
}

}  // namespace

// --- scene start ---------------------------------------------------------------

void GameController::Start() {
  engine::set_time_scale(1.0);
  GameManager& game = GameManager::Instance();
  const std::int32_t level = game.mission_no;

  // Everything the level needs is looked up before anything is built, so a
  // scene that cannot run this level is left untouched and goes back to the
  // menu instead of running a level without a route or a bus.
  engine::GameObject* level_object = At(levels, level);
  MissionHandler* route = level_object ? level_object->get_component<MissionHandler>() : nullptr;
  engine::GameObject* start = At(busStartingPosition, level);
  const std::string bus_path = "Buses/" + game.bus_name;
  const engine::Template* bus_template = engine::runtime().find_template(bus_path);
  if (!route) {
    LeaveForMenu("no level " + std::to_string(level) + " with a route record to run");
    return;
  }
  if (!start) {
    LeaveForMenu("no bus start position for level " + std::to_string(level));
    return;
  }
  if (!bus_template) {
    LeaveForMenu("no bus template " + bus_path);
    return;
  }

  // Refills give the bar back this colour after the low-fuel red.
  if (engine::Image* bar = fuel_bar.get()) fuel_bar_color_ = bar->color;

  engine::GameObject& instance =
      engine::runtime().instantiate(*bus_template, start->position(), start->rotation());
  bus = instance.ref();
  rigid = instance.get_component<engine::Rigidbody>();
  busController = instance.get_component<BusController>();
  if (!rigid) warn("rigid", "bus " + instance.name() + " has no rigid body; it burns no fuel");
  if (!busController) warn("busController", "bus " + instance.name() + " has no BusController");

  if (vehicle::DrivingCamera* camera = kivCam.get()) {
    camera->target = bus;
  } else {
    warn("kivCam", "no driving camera to follow the bus");
  }
  if (minimap::MapCanvasController* map = mapCanvasController.get()) {
    map->player_transform = bus;
  } else {
    warn("mapCanvasController", "no minimap to track the bus");
  }
  if (engine::GameObject* spawner = trafficSpwaner.get()) {
    spawner->set_position(instance.position());
    spawner->set_parent(&instance);
  }

  // Activation runs the route set-up of a level object that was never active.
  level_object->set_active(true);
  missionHandler = route;
  minutes = route->missionMinutes;
  seconds = route->missionSeconds;

  if (engine::application().is_android()) {
    vehicle::ControlsSettings::instance().mode = vehicle::ControlsMode::Mobile;
  }

  if (level == 0) {
    engine::GameObject* tutorial = howToPlay ? howToPlay->game_object().parent() : nullptr;
    if (tutorial) {
      tutorial->set_active(true);
    } else {
      warn("howToPlay", "level 0 has no tutorial container to show");
    }
  } else {
    SetActive(objectiveDialog, true);
  }
  // Before the first physics step: a throttle held from the menu must not
  // move the bus under the intro.
  HoldForIntro(IntroShowing());
  if (engine::Text* banner = levelNumberText.get()) {
    banner->text = "Level - " + std::to_string(level + 1);
  }
  if (level > 0) {
    if (engine::Animator* anim = levelNumberAnimator.get()) anim->set_trigger("NextLevel");
  }
}

void GameController::LeaveForMenu(const std::string& why) {
  engine::log("GamePlay: " + why + "; back to the menu");
  // Nothing to count down or burn until the menu is loaded.
  set_enabled(false);
  engine::load_scene("NewMenu");
}

// --- frame loop ------------------------------------------------------------------

void GameController::Update() {
  // An empty tank holds the failure flag only to halt the countdown; it does
  // not keep a completed mission running.
  const bool failed = isMissionFailed && !halted_by_empty_tank_;
  HoldForIntro(IntroShowing());
  if (isMissionComplete && !failed) return;
  Timer();
  BurnFuel();
  PollRewards();
}

void GameController::PollRewards() {
  // The rewarded dialog that asked for this video reads its answer itself.
  if (const auto* polls = scene().find_service<RewardPollService>();
      polls && polls->awaiting_answer())
    return;
  engine::PrefsStore& prefs = engine::prefs();
  const std::int32_t outcome = prefs.get_int(saved_progress::kRewardVideo);
  if (outcome == 1) {
    prefs.set_int(saved_progress::kRewardVideo, 0);
    if (prefs.get_int(saved_progress::kFillFuel) == 1) {
      Method(true);
      prefs.set_int(saved_progress::kFillFuel, 0);
    }
    if (prefs.get_int(saved_progress::kRepairBus) == 1) {
      RepairBusSuccess(true);
      prefs.set_int(saved_progress::kRepairBus, 0);
    }
  } else if (outcome == 2) {
    // Nothing was watched: the purposes stay armed for the next video.
    prefs.set_int(saved_progress::kRewardVideo, 0);
  }
}

// --- HUD ---------------------------------------------------------------------------

void GameController::Buttons(const std::string& name) {
  if (name == "OpenDoor") {
    BusController* bus_component = busController.get();
    if (!bus_component) {
      warn("door", "door button pressed without a bus");
      return;
    }
    std::size_t clip = kDoorOpenClip;
    // The flag tells what the next press does: true opens the door and clears it, false closes the
    // door and sets it.
    if (isDoorOpen) {
      isDoorOpen = false;
      bus_component->OpenDoor();
    } else {
      // May complete the mission.
      bus_component->CloseDoor();
      clip = kDoorCloseClip;
      isDoorOpen = true;
    }
    SetActive(openDoorButton, false);
    engine::AudioSource* source = audioSource.get();
    if (clip < audioClips.size() && source) {
      source->clip = audioClips[clip];
      source->play();
    } else {
      warn("doorClip" + std::to_string(clip),
           "no door sound " + std::to_string(clip) + " or no source to play it");
    }
    if (GameManager::Instance().mission_no == 0) HowToPlayFunction();
  } else if (name == "HeadLights") {
    BusController* bus_component = busController.get();
    engine::GameObject* lights = bus_component ? bus_component->headsLight.get() : nullptr;
    if (!lights) {
      warn("headsLight", "headlight button pressed without a headlight object");
      return;
    }
    isHeadLightOn = !isHeadLightOn;
    lights->set_active(isHeadLightOn);
  }
}

bool GameController::IntroShowing() const {
  const engine::GameObject* objective = objectiveDialog.get();
  if (objective && objective->active_in_hierarchy()) return true;
  const HowToPlay* tutorial = howToPlay.get();
  return tutorial && tutorial->IntroShowing();
}

void GameController::HoldForIntro(bool hold) {
  if (!hold && !held_for_intro_) return;
  engine::GameObject* instance = bus.get();
  auto* drive = instance ? instance->get_component<vehicle::VehicleController>() : nullptr;
  if (drive) drive->player_control = !hold;
  held_for_intro_ = hold;
}

bool GameController::ParkedWithDoorsShut() const {
  const engine::GameObject* door = openDoorButton.get();
  return door && door->active_in_hierarchy() && isDoorOpen;
}

void GameController::SetScreenBlack() {
  SetActive(blackImage, true);
  schedule("SetScreenWhite", kBlackout, [this] { SetScreenWhite(); });
}

void GameController::SetScreenWhite() {
  SetActive(blackImage, false);
}

void GameController::HowToPlayFunction() {
  if (HowToPlay* tutorial = howToPlay.get()) {
    tutorial->Next();
  } else {
    warn("howToPlay.Next", "no tutorial to advance");
  }
}

void GameController::pausebtnAds() {
  if (AdsManager* ads = Ads("pause")) ads->ShowveltoAds();
  engine::log("pause btn ads");
}

// --- mission clock and outcome -------------------------------------------------------

void GameController::Timer() {
  // A lost level's clock stands still: it counting on under the failed
  // dialog would say the level is still on.
  if (isMissionFailed && !halted_by_empty_tank_) return;
  const std::int32_t now = WholeSeconds();
  // Under the intro the origin moves with the time, so the clock shows the
  // level's full limit and starts counting from the moment the intro goes.
  if (IntroShowing()) pick_current_time = true;
  if (pick_current_time) {
    current_time = now;
    pick_current_time = false;
  }
  const mission_rules::ClockTick tick =
      mission_rules::TickClock({minutes, seconds, current_time}, now);
  if (tick.running) {
    minutes = tick.clock.minutes;
    seconds = tick.clock.seconds;
    current_time = tick.clock.origin;
    const std::int32_t s = tick.shown;
    CalculatePrefix(s);
    engine::Text* label = mission_time_text.get();
    if (label) {
      label->text = engine::concat(minutes_prefix, std::to_string(minutes), ":", seconds_prefix,
                                   std::to_string(s));
    }
    if (mission_rules::TimeWarning(minutes, s) && !time_warning_given_) {
      time_warning_given_ = true;
      // A blink left from the previous level keeps running; one is enough.
      if (label && engine::tweens().count(label->game_object()) == 0) {
        engine::tweens().alpha(label->game_object(), 0.0f, kClockBlink).ping_pong();
      }
      if (label) label->color = kRed;
    }
    return;
  }
  // The last second has run out: the clock says so, rather than keep the
  // 00:01 it showed while that second was still running.
  if (engine::Text* label = mission_time_text.get()) label->text = "00:00";
  if (isMissionFailed) return;
  if (engine::application().online()) {
    // The failure waits for the advert; later frames leave it pending.
    if (is_scheduled("missionads")) return;
    SetActive(adspanel, true);
    if (AdsManager* ads = Ads("time-out")) ads->ShowInterstitial();
    schedule("missionads", kAdvertPause, [this] { missionads(); });
  } else {
    FailMission(kOutOfTime);
  }
}

void GameController::IntoTheWater() {
  // A lost level stays lost for its first reason; the dialog shows again.
  if (isMissionFailed && !halted_by_empty_tank_) {
    SetActive(missionFailedDialog, true);
    return;
  }
  if (isMissionComplete) return;  // parked and paid: nothing left to lose
  FailMission(kIntoTheWater);
}

void GameController::CalculatePrefix(int temp_seconds) {
  seconds_prefix = mission_rules::TwoDigitPrefix(temp_seconds);
  minutes_prefix = mission_rules::TwoDigitPrefix(minutes);
}

void GameController::missionads() {
  SetActive(adspanel, false);
  FailMission(kOutOfTime);
}

void GameController::FailMission(const std::string& reason) {
  engine::log("level failed");
  isMissionFailed = true;
  halted_by_empty_tank_ = false;
  if (engine::Text* why = missionFailedReasonText.get()) why->text = reason;
  SetActive(missionFailedDialog, true);
}

void GameController::MissionComplete() {
  isMissionComplete = true;
  if (MissionHandler* route = missionHandler.get()) {
    saved_progress::AddCoins(engine::prefs(), route->fair);
  } else {
    warn("fair", "mission complete without a route record; no fare paid");
  }
  engine::Text* label = mission_time_text.get();
  if (GameManager::Instance().isHowToPlay) {
    if (HowToPlay* tutorial = howToPlay.get()) {
      tutorial->TutorialComplete();
    } else {
      warn("TutorialComplete", "tutorial completed without a tutorial component");
    }
  } else {
    SetActive(missionCompleteDialog, true);
    if (engine::Text* time_left = missionCompleteTimeText.get()) {
      time_left->text = label ? label->text : std::string();
    }
  }
  // The clock stops where the bus finished: the time left stays in its box,
  // the same as the complete dialog reports it.
}

void GameController::SetMissionState() {
  auto label_text = [this] {
    engine::Text* label = mission_time_text.get();
    return label ? label->text : std::string();
  };
  engine::log("Then\t" + label_text());
  GameManager& game = GameManager::Instance();
  // mission_no must already name the level about to run, as it is only read here. The complete and
  // failed flags, fuel and health are left as they are.
  if (game.mission_no < game.totalMissions) {
    engine::GameObject* level_object = At(levels, game.mission_no);
    MissionHandler* route = level_object ? level_object->get_component<MissionHandler>() : nullptr;
    // Without a next route the clock keeps the limit of the level just run.
    if (route) {
      missionHandler = route;
    } else {
      warn("SetMissionState" + std::to_string(game.mission_no),
           "no route record for level " + std::to_string(game.mission_no));
    }
  }
  if (MissionHandler* route = missionHandler.get()) {
    minutes = route->missionMinutes;
    seconds = route->missionSeconds;
  }
  minutes_prefix.clear();
  // Makes Timer take its next frame as the new starting point; with the old one, the time used in
  // the last level would be taken off this limit.
  pick_current_time = true;
  seconds_prefix.clear();
  time_warning_given_ = false;
  engine::log("Now\t" + label_text());
  if (engine::Text* banner = levelNumberText.get()) {
    banner->text = "Level - " + std::to_string(game.mission_no + 1);
  }
  if (engine::Animator* anim = levelNumberAnimator.get()) anim->set_trigger("NextLevel");
}

// --- fuel ----------------------------------------------------------------------------

void GameController::BurnFuel() {
  engine::Rigidbody* body = rigid.get();
  // The speed the player sees the bus move at. Paused, the world barely
  // creeps while the body keeps the velocity it had, which would otherwise
  // burn on as if the bus were driven.
  const float v = body ? body->speed() * static_cast<float>(engine::time_scale()) : 0.0f;
  engine::Image* bar = fuel_bar.get();
  if (fuel > 0.0f) {
    if (const auto burn = mission_rules::FrameBurn(v, fuel_cusmption_rate)) {
      fuel = fuel - *burn;
      if (bar) bar->set_fill_amount(mission_rules::TankFill(fuel));
    }
    if (mission_rules::LowFuel(fuel) && is_allow) {
      is_allow = false;
      PlayFuelAudio();
      isBlinkFuel = false;
      if (bar) {
        bar->color = kRed;
        engine::tweens().alpha(bar->game_object(), 0.0f, kFuelBlink).ping_pong();
      }
    }
  } else if (isFuelEmpty) {
    GameManager::Instance().fromFuelStation = false;
    isFuelEmpty = false;
    PlayFuelEndAudio();
  }
}

void GameController::PlayFuelAudio() {
  engine::AudioSource* source = fuelFillingAudioSourc.get();
  if (!source) {
    warn("fuelWarning", "no fuel audio source for the low-fuel warning");
    return;
  }
  if (!source->loop) source->loop = true;
  source->clip = fuelWarning;
  source->play();
}

// Also sets the failure flag and offers the refill, and does so even when there is no source for
// the sound.
void GameController::PlayFuelEndAudio() {
  if (engine::AudioSource* source = fuelFillingAudioSourc.get()) {
    source->loop = false;
    source->clip = fuelEnd;
    source->play();
  } else {
    warn("fuelEnd", "no fuel audio source for the empty-tank sound");
  }
  // A dry tank halts the countdown while the refill is offered; a refill
  // lifts the halt again. A mission that has really failed stays failed.
  if (!isMissionFailed) halted_by_empty_tank_ = true;
  isMissionFailed = true;
  SetActive(watchAdToRefillTankDialog, true);
}

void GameController::LiftEmptyTankHalt() {
  // After a real failure this flag is false, so refilling leaves isMissionFailed set.
  if (!halted_by_empty_tank_) return;
  halted_by_empty_tank_ = false;
  isMissionFailed = false;
}

void GameController::FillTank(float tfuel) {
  isBlinkFuel = true;
  fuel = fuel + tfuel;
  engine::Image* bar = fuel_bar.get();
  if (bar) {
    bar->color = fuel_bar_color_;
    engine::tweens().cancel(bar->game_object());
    bar->set_fill_amount(mission_rules::TankFill(fuel));
  }
  is_allow = true;
  if (fuel <= 0.0f) {
    // Left the station dry: this is a failure now, not a halt.
    FailOutOfFuel();
  } else {
    isFuelEmpty = true;
    LiftEmptyTankHalt();
    // Fuel bought: the offer of a video for a dry tank has had its day.
    SetActive(watchAdToRefillTankDialog, false);
  }
}

void GameController::FailOutOfFuel() {
  halted_by_empty_tank_ = false;
  // One failure, however many ways the player asked for it.
  if (is_scheduled("fuelAds")) return;
  if (engine::application().online()) {
    if (AdsManager* ads = Ads("empty tank")) ads->ShowInterstitial();
    SetActive(adspanel, true);
    schedule("fuelAds", kAdvertPause, [this] { fuelAds(); });
  } else {
    FailMission(kOutOfFuel);
  }
}

void GameController::GiveUpOnEmptyTank() {
  SetActive(watchAdToRefillTankDialog, false);
  // Only a tank still dry and waiting on its refill; anything else has
  // already ended or moved on.
  if (!halted_by_empty_tank_) return;
  FailOutOfFuel();
}

void GameController::fuelAds() {
  SetActive(adspanel, false);
  FailMission(kOutOfFuel);
}

void GameController::WatchAdToRefillFuelTank() {
  // Stored before the video is asked for; PollRewards needs it to know that the reward is fuel and
  // then calls Method.
  engine::prefs().set_int(saved_progress::kFillFuel, 1);
  if (AdsManager* ads = Ads("refill")) ads->ShowVeltoRewardedvideo();
}

void GameController::Method(bool success) {
  if (success) {
    fuel = kFullTank;
    if (engine::Image* bar = fuel_bar.get()) {
      bar->color = fuel_bar_color_;
      bar->set_fill_amount(mission_rules::TankFill(fuel));
      engine::tweens().cancel(bar->game_object());
    }
    is_allow = true;
    isFuelEmpty = true;
    LiftEmptyTankHalt();
  }
  SetActive(watchAdToRefillTankDialog, false);
}

// --- health ----------------------------------------------------------------------------

void GameController::ReduceBusHealth(float healthReduction) {
  health = health - healthReduction;
  engine::Image* bar = healthBar.get();
  if (bar) bar->set_fill_amount(health / kFullHealth);
  engine::log("Reduction");
  // The thresholds read the bar as it shows: the fill clamped to 0..1.
  const float fill = mission_rules::HealthFill(health);
  // One blink at a time: stacked blinks on one bar fight over its alpha.
  if (fill <= mission_rules::kDamagedFill && bar &&
      engine::tweens().count(bar->game_object()) == 0) {
    engine::tweens().alpha(bar->game_object(), 0.0f, kHealthBlink).ping_pong();
  }
  if (fill <= 0.0f) SetActive(repairBusDialog, true);
}

void GameController::RepairBus() {
  engine::prefs().set_int(saved_progress::kRepairBus, 1);
  if (AdsManager* ads = Ads("repair")) ads->ShowVeltoRewardedvideo();
}

void GameController::RepairBusSuccess(bool success) {
  if (success) {
    health = kFullHealth;
    if (engine::Image* bar = healthBar.get()) {
      bar->set_fill_amount(1.0f);
      engine::tweens().cancel(bar->game_object());
      // The blink may stop at any alpha and the bar's colour is not set here as it is for fuel, so
      // alpha is restored explicitly.
      engine::TweenService::set_alpha(bar->game_object(), 1.0f);
    }
  }
  SetActive(repairBusDialog, false);
}
