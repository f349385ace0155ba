/*
 * Gives menu tests a runtime with three registered scenes, two of which build the same menu, and a
 * store whose writes can be counted. Start loads the scene, which calls Build, and then runs one
 * frame, in which MainMenu does its start-up on references Build has already filled in. Each load
 * builds a new scene and points the fixture's members at its objects, so pointers a test kept from
 * before are stale. RunFor then moves time on in fixed frames.
 */
#pragma once
// A menu scene built in code: the widgets MainMenu needs, six garage entries
// and fifteen level buttons, on an in-memory store that records its writes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/menu/main_menu.hpp"
#include "game/state/game_manager.hpp"

namespace menu_test {

// Remembers every write, so a test can tell "stored nothing" from "stored the same".
class RecordingPrefs : public engine::MemoryPrefs {
 public:
  // Records even a write of the same value. A call qualified as MemoryPrefs::set_int skips this
  // override, which is how tests seed values without counting them.
  void set_int(std::string_view key, std::int32_t value) override {
    writes.emplace_back(std::string(key), value);
    MemoryPrefs::set_int(key, value);
  }
  int writes_of(std::string_view key) const {
    int n = 0;
    for (const auto& w : writes) n += w.first == key;
    return n;
  }
  std::vector<std::pair<std::string, std::int32_t>> writes;
};

// The game state is process-wide; every test starts from its initial values.
inline void ResetGameState() {
  GameManager::ResetToInitialValues();
}

// Build reads these while the scene loads, so a test changes them before Start.
struct MenuOptions {
  int buses = 6;
  int levels = 15;
  std::vector<std::int32_t> prices{0, 1000, 3000, 5000, 8000, 12000};
  bool level_lock_children = true;
};

class MenuTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.01;

  MenuTest() {
    auto store = std::make_unique<RecordingPrefs>();
    // Taken before the move; the runtime owns the store, so the pointer holds only until a test
    // gives the runtime another one.
    prefs = store.get();
    rt.set_prefs(std::move(store));
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    ResetGameState();
    rt.register_scene("NewMenu", [this](engine::Scene& s) { Build(s); });
    // An alias of NewMenu: the unlock dialog loads the menu by this name when it is registered.
    rt.register_scene("MainMenu", [this](engine::Scene& s) { Build(s); });
    rt.register_scene("GamePlay", [](engine::Scene&) {});
  }
  // Leaves no changed state behind for tests that do not use the fixture.
  ~MenuTest() override { ResetGameState(); }

  // A store that has seen a menu start before: the marker is set.
  void Initialised(std::int32_t coins = 5000) {
    prefs->MemoryPrefs::set_int("IAmRunningFirstTime", 6676);
    prefs->MemoryPrefs::set_int("UserEarning", coins);
    // Locks each bus except the starter KivBus1, for which no key is set. SelectedBus and
    // LevelLocked keep what they held.
    for (int i = 2; i <= options.buses; ++i)
      prefs->MemoryPrefs::set_int("KivBus" + std::to_string(i), 1);
  }

  // Loads the menu scene and runs its first frame (the start-up).
  void Start() {
    rt.load_scene_now("NewMenu");
    rt.step(kFrame);
  }

  // Steps whole frames until the time is reached. Sums of 0.01 can land a hair below the target,
  // and the 1e-9 keeps that from adding an extra frame.
  void RunFor(double seconds) {
    const double until = rt.time() + seconds;
    while (rt.time() < until - 1e-9) rt.step(kFrame);
  }

  // A null parent means the canvas, so Build creates the canvas before its first call.
  engine::GameObject& Ui(engine::Scene& s, const std::string& name, engine::GameObject* parent,
                         bool active) {
    engine::GameObject& o = s.create(name, parent ? parent : canvas);
    o.add_component<engine::RectTransform>();
    o.set_active(active);
    return o;
  }

  void Build(engine::Scene& s) {
    canvas = &s.create("Canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectTransform>().stretch();
    engine::GameObject& host = s.create("MainMenu");
    // The component is added before its widgets exist; its references are assigned at the end of
    // Build, ahead of the first frame.
    menu = &host.add_component<MainMenu>();
    audio = &host.add_component<engine::AudioSource>();

    menu_buttons = &Ui(s, "MenuButtons", nullptr, true);
    main_background = &Ui(s, "MainBackGround", nullptr, true);
    bus_selection = &Ui(s, "BusSelection", nullptr, false);
    level_selection = &Ui(s, "LevelSelection", nullptr, false);
    buy_button = &Ui(s, "BuyBusButton", bus_selection, false);
    select_button = &Ui(s, "SelectBusButton", bus_selection, true);
    locked_label = &Ui(s, "LockedLabel", bus_selection, false);
    black = &Ui(s, "BlackImage", nullptr, false);
    black->add_component<engine::Image>().color = {0, 0, 0, 0};
    loading = &Ui(s, "LoadingScreen", nullptr, false);
    loading->add_component<engine::Image>().color.a = 0;
    exit_background = &Ui(s, "ExitBackground", nullptr, false);
    exit_dialog = &Ui(s, "ExitDialog", nullptr, false);
    // The small size of the closed dialog, which opening grows to 1.
    exit_dialog->set_local_scale(glm::vec3(0.3f));
    earning = &Ui(s, "UserEarningText", nullptr, true).add_component<engine::Text>();
    price = &Ui(s, "BusPrizeText", bus_selection, true).add_component<engine::Text>();
    rewarded = &Ui(s, "VeltoRewardedAdDialog", nullptr, false);
    no_cash = &Ui(s, "InSufficientCashDialog", nullptr, false);

    // Drops the pointers into the scene built before this one.
    buses.clear();
    for (int i = 0; i < options.buses; ++i) {
      engine::GameObject& bus = s.create("KivBus" + std::to_string(i + 1));
      bus.set_active(false);
      buses.push_back(&bus);
      menu->menu_buses.push_back(bus.ref());
    }
    levels.clear();
    for (int i = 0; i < options.levels; ++i) {
      engine::GameObject& level = Ui(s, "Level" + std::to_string(i + 1), level_selection, true);
      // The resting size; a tapped level grows to 0.95 and comes back to this when another is
      // tapped.
      level.set_local_scale(glm::vec3(0.8f));
      auto& button = level.add_component<engine::Button>();
      button.on_click = [this, i] { menu->LevelSelection(i); };
      level.add_component<engine::Image>();
      // All but the first start disabled, so an enabled button shows that the menu opened it.
      if (i > 0) {
        button.set_enabled(false);
        if (options.level_lock_children) Ui(s, "Locked", &level, true);
      }
      levels.push_back(&level);
      menu->game_levels.push_back(level.ref());
    }

    menu->level_selection = level_selection;
    menu->bus_selection = bus_selection;
    menu->buy_bus_button = buy_button;
    menu->black_image = black;
    menu->menu_buttons = menu_buttons;
    menu->locked_label = locked_label;
    menu->select_bus_button = select_button;
    menu->loading_screen = loading;
    menu->exit_dialog = exit_dialog;
    menu->earning_text = earning;
    menu->bus_prize_text = price;
    menu->exitBackground = exit_background;
    menu->bus_prizes = options.prices;
    menu->audio_source = audio;
    menu->mainBackGround = main_background;
    menu->defualtClip = {"click"};
    menu->backClip = {"back"};
    menu->unlockBusClip = {"unlock"};
    menu->veltoRewadedAdDialog = rewarded;
    menu->inSufficientCashDialog = no_cash;
  }

  int Played(const std::string& clip) const {
    return rt.scene()->service<engine::AudioService>().count(clip);
  }
  // Index of the first bus shown, or -1 when none is.
  int ActiveBus() const {
    for (std::size_t i = 0; i < buses.size(); ++i)
      if (buses[i]->active_self()) return static_cast<int>(i);
    return -1;
  }

  engine::Runtime rt;
  RecordingPrefs* prefs = nullptr;
  MenuOptions options;

  // The objects below belong to the scene, and the pointers are null until Build has run.
  engine::GameObject* canvas = nullptr;
  MainMenu* menu = nullptr;
  engine::AudioSource* audio = nullptr;
  engine::GameObject* menu_buttons = nullptr;
  engine::GameObject* main_background = nullptr;
  engine::GameObject* bus_selection = nullptr;
  engine::GameObject* level_selection = nullptr;
  engine::GameObject* buy_button = nullptr;
  engine::GameObject* select_button = nullptr;
  engine::GameObject* locked_label = nullptr;
  engine::GameObject* black = nullptr;
  engine::GameObject* loading = nullptr;
  engine::GameObject* exit_background = nullptr;
  engine::GameObject* exit_dialog = nullptr;
  engine::Text* earning = nullptr;
  engine::Text* price = nullptr;
  engine::GameObject* rewarded = nullptr;
  engine::GameObject* no_cash = nullptr;
  std::vector<engine::GameObject*> buses;
  std::vector<engine::GameObject*> levels;
};

}  // namespace menu_test
