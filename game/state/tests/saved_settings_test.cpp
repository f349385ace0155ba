// The player's settings in the preferences store: they come back from the
// file after a restart, absent ones are the defaults, damaged ones are
// brought into range, the progress keys are left alone, and applying them
// reaches the runtime and the vehicle package.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/core/prefs_store.hpp"
#include "engine/core/runtime.hpp"
#include "engine/prefs/sqlite_prefs.hpp"
#include "game/state/saved_progress.hpp"
#include "game/state/saved_settings.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

namespace fs = std::filesystem;
using saved_settings::Quality;
using saved_settings::Settings;
using saved_settings::SpeedUnit;

// Gives a test a directory of its own, named after the process id so that test processes running
// side by side do not share a store. It is cleared before the test as well as after, in case an
// earlier run with the same id was cut short.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kerbside-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Opens the same file at each call, so a second call in one test sees what the first store left
  // on disk.
  std::unique_ptr<engine::SqlitePrefs> open() {
    auto opened = engine::SqlitePrefs::open(dir_ / "prefs.sqlite3", {});
    EXPECT_TRUE(opened.store) << opened.error;
    // The store is a member of the result, which a return does not move by itself, and a
    // unique_ptr cannot be copied.
    return std::move(opened.store);
  }
  fs::path dir_;
};

// Saves from one set of objects and loads into fresh ones, so that a value can come back by way of
// the file alone. Every setting here differs from its default; one that was not saved or not
// loaded would show up as the default and fail the comparison.
TEST_F(SettingsStore, SettingsAndKeysComeBackAfterARestart) {
  Settings s;
  s.master_volume = 35;
  s.effects_volume = 0;
  s.voices_volume = 60;
  s.engine_volume = 90;
  s.quality = Quality::Low;
  s.speed_units = SpeedUnit::Mph;
  s.steering_sensitivity = 140;
  engine::KeyBindings keys;
  keys.add({"Door", "Doors", engine::KeyEffect::Tap, "OpenDoor", {engine::keys::letter('e')}});
  ASSERT_TRUE(keys.bind("Accelerate", 0, engine::keys::letter('k')));
  ASSERT_TRUE(keys.bind("Door", 1, engine::keys::letter('w')));  // taken from Accelerate
  // A slot with no key must come back empty, not as the action's default key.
  ASSERT_TRUE(keys.bind("Handbrake", 0, engine::keys::kNone));
  {
    // The inner scope destroys this store before the file is opened again, which stands for the
    // restart.
    auto store = open();
    store->set_int(saved_progress::kUserEarning, 1234);
    saved_settings::Save(*store, s);
    saved_settings::SaveKeys(*store, keys);
    EXPECT_EQ(store->get_int(saved_settings::kMasterVolume), 35);
    // The key is spelled out here, not built with KeyStoreKey, so a change to the stored format
    // fails the test.
    EXPECT_EQ(store->get_int("KeyDoor2"), engine::keys::letter('w'));
  }
  auto store = open();
  EXPECT_EQ(saved_settings::Load(*store), s);
  engine::KeyBindings loaded;
  // Door has to be added here as well: LoadKeys walks the actions the bindings already hold and
  // would pass over stored keys of an unknown one.
  loaded.add({"Door", "Doors", engine::KeyEffect::Tap, "OpenDoor", {engine::keys::letter('e')}});
  saved_settings::LoadKeys(*store, loaded);
  for (const engine::KeyAction& a : keys.actions()) {
    SCOPED_TRACE(a.id);
    ASSERT_NE(loaded.find(a.id), nullptr);
    EXPECT_EQ(loaded.find(a.id)->keys, a.keys);
  }
  // The progress keys are the progress's alone.
  EXPECT_EQ(store->get_int(saved_progress::kUserEarning), 1234);
  for (const char* progress : {saved_progress::kLevelLocked, saved_progress::kSelectedBus,
                               saved_progress::kControllerType, saved_progress::kFirstRunMarker})
    EXPECT_FALSE(store->has_key(progress)) << progress;
}

TEST(SavedSettings, AbsentSettingsAreTheDefaultsAndDamagedOnesAreBroughtIntoRange) {
  engine::MemoryPrefs empty;
  EXPECT_EQ(saved_settings::Load(empty), Settings{});
  engine::KeyBindings untouched;
  saved_settings::LoadKeys(empty, untouched);
  EXPECT_EQ(untouched.find("Accelerate")->keys, untouched.find("Accelerate")->defaults);

  struct Case {
    const char* key;
    std::int32_t stored;
    int Settings::*field;
    int expected;
  };
  // Values past either end land on the nearer limit, while a stored engine volume of 0 lies in
  // range and must not be taken for an absent one.
  const Case cases[] = {
      {saved_settings::kMasterVolume, 250, &Settings::master_volume, 100},
      {saved_settings::kVoicesVolume, -5, &Settings::voices_volume, 0},
      {saved_settings::kEngineVolume, 0, &Settings::engine_volume, 0},
      {saved_settings::kSteeringSensitivity, 5, &Settings::steering_sensitivity,
       saved_settings::kMinSteering},
      {saved_settings::kSteeringSensitivity, 1000, &Settings::steering_sensitivity,
       saved_settings::kMaxSteering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    // A new store for each case keeps the other settings absent, so no earlier case can affect
    // this one.
    engine::MemoryPrefs prefs;
    prefs.set_int(c.key, c.stored);
    EXPECT_EQ(saved_settings::Load(prefs).*c.field, c.expected);
  }
  engine::MemoryPrefs odd;
  // Quality and units are choices, not amounts: neither 7 nor 3 names one, so the defaults come
  // back.
  odd.set_int(saved_settings::kGraphicsQuality, 7);
  odd.set_int(saved_settings::kSpeedUnits, 3);
  EXPECT_EQ(saved_settings::Load(odd).quality, Quality::High);
  EXPECT_EQ(saved_settings::Load(odd).speed_units, SpeedUnit::Kmh);
}

// Group gains are products with the master: effects stay at 100 percent and give 0.5 x 1.0 = 0.5,
// voices give 0.5 x 0.2 = 0.1, and an engine volume of 0 silences the engine whatever the master
// is.
TEST(SavedSettings, ApplyingReachesTheMixThePictureAndTheSteering) {
  engine::Runtime rt;
  Settings s;
  s.master_volume = 50;
  s.voices_volume = 20;
  s.engine_volume = 0;
  s.quality = Quality::Low;
  s.steering_sensitivity = 150;
  saved_settings::Apply(s, rt);
  EXPECT_FLOAT_EQ(rt.audio_mix().gain(engine::AudioGroup::Effects), 0.5f);
  EXPECT_FLOAT_EQ(rt.audio_mix().gain(engine::AudioGroup::Voices), 0.1f);
  EXPECT_FLOAT_EQ(rt.audio_mix().engine_gain(), 0.0f);
  EXPECT_FALSE(rt.render_quality().shadows);
  EXPECT_GT(rt.render_quality().draw_distance, 0.0f) << "a limit on the view's reach";
  EXPECT_LT(rt.render_quality().resolution_scale, 1.0f);
  EXPECT_FLOAT_EQ(vehicle::ControlsSettings::instance().steering_sensitivity, 1.5f);
  // The steering setting outlives this test's runtime, so it is put back for tests that run later
  // in the same process.
  vehicle::ControlsSettings::instance().reset();
}

}  // namespace
