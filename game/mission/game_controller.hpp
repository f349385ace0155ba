#pragma once
// The gameplay scene's controller, on the scene object named
// "GameController". At scene start it creates the chosen bus at the level's
// start point, points the driving camera, minimap and traffic spawner at it,
// activates the level's route and takes its time limit, and shows the level
// intro. Every frame it runs the mission clock, the fuel burn and the reward
// poll. It also owns the HUD buttons, the parking blackout, the bus health
// and the mission's outcome.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Rigidbody;
}
namespace minimap {
class MapCanvasController;
}
namespace vehicle {
class DrivingCamera;
}
class BusController;
class HowToPlay;
class MissionHandler;

class GameController : public engine::Component {
 public:
  // Shown while an interstitial is asked for on a failure or completion path.
  engine::Ref<engine::GameObject> adspanel;
  // The traffic spawner; it rides on the bus so traffic surrounds it.
  engine::Ref<engine::GameObject> trafficSpwaner;
  // Full-screen black overlay of the parking cut.
  engine::Ref<engine::GameObject> blackImage;
  std::vector<engine::Ref<engine::GameObject>> buses;
  // Level route objects by level index, each with a MissionHandler.
  std::vector<engine::Ref<engine::GameObject>> levels;
  // Bus start pose by level index.
  std::vector<engine::Ref<engine::GameObject>> busStartingPosition;
  // The driving camera rig (it carries the driving-camera behaviour).
  engine::Ref<engine::GameObject> carCamera;
  engine::Ref<engine::GameObject> missionCompleteDialog;
  engine::Ref<engine::GameObject> missionFailedDialog;
  engine::Ref<minimap::MapCanvasController> mapCanvasController;
  engine::Ref<vehicle::DrivingCamera> kivCam;
  bool is_time_start = true;

  // Mission clock: a new origin is taken on the next clock step while set.
  bool pick_current_time = true;
  // Clock origin, whole seconds of game time.
  std::int32_t current_time = 0;
  // Whole minutes left, and the seconds left at the clock origin.
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::string minutes_prefix;
  std::string seconds_prefix;
  engine::Ref<engine::Text> mission_time_text;
  engine::Ref<engine::AudioSource> beepAudioSource;

  // HUD door button; hidden after every press.
  engine::Ref<engine::GameObject> openDoorButton;
  // Route record of the current level.
  engine::Ref<MissionHandler> missionHandler;
  // The bus instance created at start.
  engine::Ref<engine::GameObject> bus;
  // True while the next door press opens the doors.
  bool isDoorOpen = true;
  engine::Ref<BusController> busController;
  // The mission has failed or is halted (an empty tank halts it).
  bool isMissionFailed = false;
  bool isMissionComplete = false;

  float health = 100.0f;
  engine::Ref<engine::Image> healthBar;
  // Door sounds and pedestrian voices.
  engine::Ref<engine::AudioSource> audioSource;
  // 0-4 male voices, 5-9 female voices, 10 doors opening, 11 doors closing.
  std::vector<engine::AudioClip> audioClips;
  bool isHeadLightOn = false;
  // The bus's rigid body; its speed drives the fuel burn.
  engine::Ref<engine::Rigidbody> rigid;

  engine::Ref<engine::Image> fuel_bar;
  float fuel = 100.0f;
  bool isBlinkFuel = true;
  // The empty-tank action is armed.
  bool isFuelEmpty = true;
  std::int32_t fuel_cusmption_rate = 2;
  engine::Ref<engine::AudioSource> fuelFillingAudioSourc;
  engine::AudioClip fuelEnd;
  engine::AudioClip fuelWarning;
  engine::Ref<engine::GameObject> fuelDialog;
  // Level banner; trigger "NextLevel".
  engine::Ref<engine::Animator> levelNumberAnimator;
  engine::Ref<engine::Text> levelNumberText;
  // The low-fuel warning is armed.
  bool is_allow = true;
  // The first-level tutorial; its object's parent is the tutorial container.
  engine::Ref<HowToPlay> howToPlay;
  engine::Ref<engine::GameObject> watchAdToRefillTankDialog;
  engine::Ref<engine::GameObject> repairBusDialog;
  engine::Ref<engine::Text> missionCompleteTimeText;
  std::string tempTime;
  // Level objective, shown at the start of every level but the first.
  engine::Ref<engine::GameObject> objectiveDialog;
  // The failed dialog's line saying why the level failed.
  engine::Ref<engine::Text> missionFailedReasonText;

  void Start() override;
  void Update() override;

  // HUD buttons by name: "OpenDoor", "HeadLights"; anything else is ignored.
  void Buttons(const std::string& name);
  // Black overlay for 2 s (the parking cut).
  void SetScreenBlack();
  void HowToPlayFunction();
  void pausebtnAds();

  // The bus closed its doors at the route's last stop.
  void MissionComplete();
  // The next level was activated in place: restart the clock and banner.
  void SetMissionState();

  // Fuel station: add the bought amount (0 when the player left without
  // buying); leaving with an empty tank fails the mission.
  void FillTank(float tfuel);
  void WatchAdToRefillFuelTank();
  // The dry tank's way out when no video comes: the level fails, out of fuel.
  void GiveUpOnEmptyTank();
  // The bus went into the water: the level is lost there and then (no
  // advert first), unless it was already over.
  void IntoTheWater();
  // Where the level stands, for whoever watches the play from outside:
  // completed, or parked in a stop's bay with the doors still shut (the door
  // button waits for its press).
  bool Completed() const { return isMissionComplete; }
  bool ParkedWithDoorsShut() const;
  // The mission is held only by a dry tank waiting for its refill, not failed.
  bool HaltedByEmptyTank() const { return halted_by_empty_tank_; }
  // The level's intro is up (its objective dialog, or the tutorial until
  // the controls dialog's OK): the clock waits and the bus stands on its
  // brake, so reading it costs the player neither time nor a crash.
  bool IntroShowing() const;
  // Rewarded refill: a full tank when success.
  void Method(bool success);

  void ReduceBusHealth(float healthReduction);
  void RepairBus();
  void RepairBusSuccess(bool success);

  // One random voice: "Male" picks clips 0-4, anything else 5-9 (defined
  // with the bus contacts that call it).
  void PlayPedestrainVoices(const std::string& name);

 private:
  void SetScreenWhite();
  // Mission clock and its time-out.
  void Timer();
  void CalculatePrefix(int temp_seconds);
  void missionads();
  // Fuel.
  void BurnFuel();
  void PlayFuelAudio();
  void PlayFuelEndAudio();
  void fuelAds();
  // The reward flags left by a rewarded video.
  void PollRewards();
  // Shows the failed dialog (both time-out paths and the fuel paths), saying why.
  void FailMission(const std::string& reason);
  // The level fails for want of fuel, behind an interstitial when online.
  void FailOutOfFuel();
  // A refill undoes the halt that the empty tank put on the mission.
  void LiftEmptyTankHalt();
  // Takes the drive from the player while the intro is up, and gives it
  // back once when the intro goes (parking holds the bus on its own terms).
  void HoldForIntro(bool hold);
  // Start-up without a level to run (or without a bus to run it with).
  void LeaveForMenu(const std::string& why);

  // The drive was taken from the player for the intro.
  bool held_for_intro_ = false;
  // The ten-second warning has been given on this level.
  bool time_warning_given_ = false;
  // isMissionFailed was set by the empty tank alone, not by a real failure.
  bool halted_by_empty_tank_ = false;
  // The fuel bar's own colour, as the scene made it.
  glm::vec4 fuel_bar_color_{1.0f};
};
