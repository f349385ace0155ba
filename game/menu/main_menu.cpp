/*
 * Runs the menu from the main screen through the garage and level selection to loading the drive.
 * Most screen changes go through FadeThroughBlack, which darkens an overlay and schedules the real
 * switch; the switch then schedules the overlay's removal. Saved prefs hold the coins, the
 * unlocked levels and one key per bus, named after its object: 1 is locked, 0 or absent is owned.
 * GameManager takes the chosen bus and level before the scene loads. bus_index is the shared
 * cursor into both menu_buses and bus_prizes, so those lists must keep the same order.
 */
#include "game/menu/main_menu.hpp"

#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/tween/tween.hpp"
#include "game/menu/links.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

// Times in seconds. The overlay is fully black at 0.25, the screens switch at 0.5 just as
// brightening starts, and the brightening ends 0.75 later, at 1.25, when SetBlackScreen hides the
// overlay.
constexpr double kDarken = 0.25;
constexpr double kSwitchAt = 0.5;
constexpr double kBrighten = 0.75;

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->set_active(active);
}

namespace keys = saved_progress;

std::int32_t Saved(std::string_view key) {
  return engine::prefs().get_int(key);
}
void Save(std::string_view key, std::int32_t value) {
  engine::prefs().set_int(key, value);
}

}  // namespace

// --- start-up ----------------------------------------------------------------

void MainMenu::Start() {
  // Going home from the pause dialog leaves the world nearly frozen.
  engine::set_time_scale(1.0);
  // Comes before ShowEarning so that the label shows the balance after the floor is applied.
  keys::ApplyCoinFloor(engine::prefs());
  engine::application().set_sleep_timeout(engine::Application::kNeverSleep);
  if (Saved(keys::kFirstRunMarker) == 0) IsRunningFirstTime();
  ShowEarning();
  ShowUnlockedLevels();

  GameManager& game = GameManager::Instance();
  // Opens the garage on the bus named by unlockBusIndex, as if the play button had been pressed.
  // This class clears the flag only in SelectBusButton, once the player chooses a bus.
  if (game.isToBusUnLock) {
    bus_index = game.unlockBusIndex;
    if (CurrentBus() == nullptr) bus_index = 0;
    PlayGameButton();
  } else {
    bus_index = Saved(keys::kSelectedBus);
    // A stored index the garage no longer has falls back to the starter bus.
    if (CurrentBus() == nullptr) bus_index = 0;
  }
  // Must follow the choice of bus_index, which ShowBusSelection reads to decide between the select
  // button and the locked label.
  if (game.isForGarage) IsForGrage();
}

void MainMenu::IsRunningFirstTime() {
  // One write, the marker last: a run killed half-way through must not leave
  // the marker without the bus keys, whose absence reads as "owned".
  std::vector<engine::PrefsWrite> writes{{keys::kUserEarning, keys::kCoinFloor},
                                         {keys::kLevelLocked, 0}};
  // Starts at 1: the starter bus gets no lock key and so reads as owned, while the others begin
  // locked.
  for (std::size_t i = 1; i < menu_buses.size(); ++i)
    if (engine::GameObject* bus = menu_buses[i].get()) writes.push_back({bus->name(), 1});
  writes.push_back({keys::kFirstRunMarker, keys::kFirstRunMarkerValue});
  engine::prefs().set_ints(writes);
  GameManager& game = GameManager::Instance();
  game.mission_no = 0;
  game.bus_number = 0;
  game.current_bus_index = 0;
}

// --- frame: the back key goes back one screen, and asks before quitting ------------

void MainMenu::Update() {
  if (!engine::input().back_key_down()) return;
  // These screens close first, one per press in list order, before the exit dialog or the screens
  // beneath are considered.
  for (const auto& screen : over)
    if (engine::GameObject* o = screen.get(); o && o->active_self()) {
      PlayClip(backClip);
      o->set_active(false);
      return;
    }
  engine::GameObject* panel = exit_dialog.get();
  // A second press answers the question the first one asked.
  if (panel && panel->active_self()) {
    engine::tweens().scale(*panel, glm::vec3(0.3f), 0.25);
    // The shrink takes 0.25 s, so hiding waits 0.3 s; hiding at once would cut the animation off.
    schedule("SetNoExitButton", 0.3, [this] { SetNoExitButton(); });
    return;
  }
  // Mid-fade the screens are changing hands already.
  for (const char* step : {"ShowBusSelection", "SetMainScreen", "ShowLevelSelection",
                           "SetBackBusSelection", "LoadGamePlayScene"})
    if (is_scheduled(step)) return;
  const auto shown = [](const engine::Ref<engine::GameObject>& o) {
    const engine::GameObject* g = o.get();
    return g && g->active_self();
  };
  if (shown(level_selection)) return BackToBusSelection();
  if (shown(bus_selection)) return BackToMainScreen();
  SetActive(exitBackground, true);
  if (panel) {
    panel->set_active(true);
    engine::tweens().scale(*panel, glm::vec3(1.0f), 0.25);
  }
}

// --- fades and screens ---------------------------------------------------------

void MainMenu::FadeThroughBlack(const char* step_name, void (MainMenu::*step)()) {
  // step_name is also what Update looks for with is_scheduled. A new fade step must join the list
  // there, or the back key could start a second change during the fade.
  if (engine::GameObject* overlay = black_image.get()) {
    overlay->set_active(true);
    engine::tweens().alpha(*overlay, 1.0f, kDarken);
    engine::tweens().alpha(*overlay, 0.0f, kBrighten).delay(kSwitchAt);
  }
  // Scheduled even when there is no overlay, so the screens still change, only without the fade.
  schedule(step_name, kSwitchAt, [this, step] { (this->*step)(); });
}

void MainMenu::SetBlackScreen() {
  SetActive(black_image, false);
}

void MainMenu::PlayGameButton() {
  ShowEarning();
  PlayClip(defualtClip);
  FadeThroughBlack("ShowBusSelection", &MainMenu::ShowBusSelection);
}

void MainMenu::ShowBusSelection() {
  if (CurrentBusKey() != 0) {
    SetActive(select_bus_button, false);
    SetActive(locked_label, true);
  } else {
    SetActive(select_bus_button, true);
  }
  SetActive(menu_buttons, false);
  SetActive(bus_selection, true);
  SetActive(mainBackGround, false);
  schedule("SetBlackScreen", kBrighten, [this] { SetBlackScreen(); });
  // After a fade the bus appears 0.15 s behind its screen, while the overlay is still brightening.
  schedule("NowShowBus", 0.15, [this] { NowShowBus(); });
}

void MainMenu::NowShowBus() {
  if (engine::GameObject* bus = CurrentBus()) bus->set_active(true);
}

void MainMenu::IsForGrage() {
  // Cleared before the garage opens, so the next visit to the menu does not jump here again. The
  // screen is then switched directly, without a fade.
  GameManager::Instance().isForGarage = false;
  ShowEarning();
  ShowBusSelection();
}

void MainMenu::BackToMainScreen() {
  PlayClip(backClip);
  FadeThroughBlack("SetMainScreen", &MainMenu::SetMainScreen);
  // The bus and the locked label go as the fade starts; the panels themselves change half a second
  // later in SetMainScreen.
  if (engine::GameObject* bus = CurrentBus()) bus->set_active(false);
  SetActive(locked_label, false);
}

void MainMenu::SetMainScreen() {
  SetActive(menu_buttons, true);
  SetActive(bus_selection, false);
  SetActive(mainBackGround, true);
  schedule("SetBlackScreen", kBrighten, [this] { SetBlackScreen(); });
}

void MainMenu::ShowLevelSelection() {
  SetActive(bus_selection, false);
  SetActive(level_selection, true);
  schedule("SetBlackScreen", kBrighten, [this] { SetBlackScreen(); });
}

void MainMenu::BackToBusSelection() {
  PlayClip(backClip);
  FadeThroughBlack("SetBackBusSelection", &MainMenu::SetBackBusSelection);
}

void MainMenu::SetBackBusSelection() {
  if (CurrentBusKey() == 0) SetActive(select_bus_button, true);
  SetActive(level_selection, false);
  SetActive(bus_selection, true);
  // Brings back the bus that SelectBusButton hid on the way to the levels.
  if (engine::GameObject* bus = CurrentBus()) bus->set_active(true);
  schedule("SetBlackScreen", kBrighten, [this] { SetBlackScreen(); });
}

void MainMenu::LoadGame() {
  GameManager& game = GameManager::Instance();
  // "Next" on the last level used to leave the index one past the end; the
  // play button then starts the last level instead of a level that is not there.
  if (game.mission_no >= game.totalMissions) game.mission_no = game.totalMissions - 1;
  // This check must come second: with totalMissions at 0 the line above yields -1, which is raised
  // to 0 here.
  if (game.mission_no < 0) game.mission_no = 0;
  engine::log("loading level " + std::to_string(game.mission_no) + " with " + game.bus_name);
  PlayClip(defualtClip);
  SetActive(level_selection, false);
  if (engine::GameObject* screen = loading_screen.get()) {
    screen->set_active(true);
    engine::tweens().alpha(*screen, 1.0f, 0.35);
  }
  // Leaves the loading screen time to finish its 0.35 s fade-in before the scene changes.
  schedule("LoadGamePlayScene", 0.5, [this] { LoadGamePlayScene(); });
}

void MainMenu::LoadGamePlayScene() {
  engine::load_scene("GamePlay");
}

// --- exit dialog ----------------------------------------------------------------

void MainMenu::NoExitButton() {
  PlayClip(defualtClip);
  if (engine::GameObject* panel = exit_dialog.get()) {
    engine::tweens().scale(*panel, glm::vec3(0.3f), 0.25);
  }
  // Same closing sequence as a second press of the back key in Update, so keep the two timings
  // alike.
  schedule("SetNoExitButton", 0.3, [this] { SetNoExitButton(); });
}

void MainMenu::SetNoExitButton() {
  SetActive(exitBackground, false);
  SetActive(exit_dialog, false);
}

void MainMenu::YesExitButton() {
  PlayClip(backClip);
  engine::application().quit();
}

// --- links and free coins ---------------------------------------------------------

namespace {
void OpenLink(const std::string& url) {
  // A refused link is only logged, and the warning is keyed by its address, so different links
  // each get their own.
  if (!engine::application().open_url(url))
    engine::warn_once("link " + url, "refused to open link: " + url);
}
}  // namespace

void MainMenu::RateUsButton() {
  PlayClip(defualtClip);
  OpenLink(links::store_page());
}

void MainMenu::MoreApps() {
  PlayClip(defualtClip);
  OpenLink(links::developer_page());
}

void MainMenu::PrivacyPolicy() {
  PlayClip(defualtClip);
  OpenLink(links::privacy_policy_page());
}

void MainMenu::FreeCashButton() {
  SetActive(veltoRewadedAdDialog, true);
}

// --- garage ------------------------------------------------------------------------

void MainMenu::IsLocked() {
  // Returns nothing, despite the name: it sets the buttons, price and locked label from the
  // current bus's key. A key other than 0 or 1 leaves them as they were.
  const std::int32_t key = CurrentBusKey();
  if (key == 0) {
    SetActive(select_bus_button, true);
    SetActive(buy_bus_button, false);
    if (engine::Text* t = bus_prize_text.get()) t->text.clear();
    SetActive(locked_label, false);
  } else if (key == 1) {
    if (engine::Text* t = bus_prize_text.get()) {
      // The price list may be shorter than the bus list; a bus without a price gets an empty text.
      const auto price = CurrentPrice();
      t->text = price ? std::to_string(*price) + "$" : std::string();
    }
    SetActive(select_bus_button, false);
    SetActive(buy_bus_button, true);
    SetActive(locked_label, true);
  }
}

void MainMenu::NextBus() {
  PlayClip(defualtClip);
  if (bus_index + 1 < static_cast<std::int32_t>(menu_buses.size())) {
    // The old bus must be hidden before the index moves, because CurrentBus looks it up through
    // bus_index. At the last bus nothing moves: the list does not wrap round.
    if (engine::GameObject* bus = CurrentBus()) bus->set_active(false);
    ++bus_index;
    IsLocked();
    if (engine::GameObject* bus = CurrentBus()) bus->set_active(true);
  }
  if (bus_index == 0)
    if (engine::Text* t = bus_prize_text.get()) t->text.clear();
}

void MainMenu::LastBus() {
  PlayClip(defualtClip);
  // Stops at the starter bus in the same way, without wrapping to the end.
  if (bus_index >= 1) {
    if (engine::GameObject* bus = CurrentBus()) bus->set_active(false);
    --bus_index;
    IsLocked();
    if (engine::GameObject* bus = CurrentBus()) bus->set_active(true);
  }
  if (bus_index == 0)
    if (engine::Text* t = bus_prize_text.get()) t->text.clear();
}

void MainMenu::BuyBusButton() {
  const std::int32_t coins = Saved(keys::kUserEarning);
  engine::GameObject* bus = CurrentBus();
  const auto price = CurrentPrice();
  if (bus == nullptr || !price) {
    engine::warn_once("garage price " + std::to_string(bus_index),
                      "garage has no bus or price at index " + std::to_string(bus_index));
  }
  // Strictly more coins than the price; the starter bus is never sold.
  if (bus == nullptr || !price || coins <= *price || bus_index == 0) {
    // With 500 coins and a price of 500 this opens too. A missing bus or price also ends here,
    // after the warning, so the code below can use both freely.
    SetActive(inSufficientCashDialog, true);
    return;
  }
  // 0 marks the bus as owned. The key is the object's name, so renaming a bus object would lose
  // its saved state.
  Save(bus->name(), 0);
  // Widened to 64 bits before the minus sign, so negating the price cannot overflow.
  keys::AddCoins(engine::prefs(), -std::int64_t{*price});
  ShowEarning();
  SetActive(locked_label, false);
  SetActive(select_bus_button, true);
  SetActive(buy_bus_button, false);
  PlayClip(unlockBusClip);
}

void MainMenu::SelectBusButton() {
  GameManager& game = GameManager::Instance();
  game.isToBusUnLock = false;
  PlayClip(defualtClip);
  engine::GameObject* bus = CurrentBus();
  if (bus == nullptr) {
    engine::warn_once("garage empty", "garage has no bus at index " + std::to_string(bus_index));
    return;
  }
  if (Saved(bus->name()) == 1) {
    const auto price = CurrentPrice();
    if (!price) {
      engine::warn_once("garage price " + std::to_string(bus_index),
                        "garage has no bus or price at index " + std::to_string(bus_index));
      return;
    }
    keys::AddCoins(engine::prefs(), -std::int64_t{*price});
    ShowEarning();
    Save(bus->name(), 0);
  }
  game.bus_number = bus_index;
  game.bus_name = bus->name();
  // Start reads this back, so the garage reopens on the bus last chosen.
  Save(keys::kSelectedBus, bus_index);
  SetActive(locked_label, false);
  FadeThroughBlack("ShowLevelSelection", &MainMenu::ShowLevelSelection);
  // Hidden at once, while the garage panel stays until ShowLevelSelection runs half a second
  // later.
  bus->set_active(false);
}

// --- level selection ------------------------------------------------------------------

void MainMenu::ShowUnlockedLevels() {
  // Holds the highest open index, despite the key's name: 2 opens tiles 1 and 2. Tile 0 is not
  // touched, and a stored value beyond the list stops at the last tile.
  const std::int32_t unlocked = Saved(keys::kLevelLocked);
  for (std::int32_t i = 1; i <= unlocked && i < static_cast<std::int32_t>(game_levels.size());
       ++i) {
    engine::GameObject* level = game_levels[i].get();
    if (level == nullptr) continue;
    if (engine::GameObject* lock = level->find_child("Locked")) {
      lock->set_active(false);
    } else {
      engine::warn_once("level lock " + std::to_string(i),
                        "level button " + level->name() + " has no Locked child");
    }
    // Runs even when the Locked child is missing, so an unlocked level can still be played.
    if (auto* button = level->get_component<engine::Button>()) button->set_enabled(true);
  }
}

void MainMenu::LevelSelection(int level_number) {
  // The previous choice shrinks back to 0.8 before the new one grows to 0.95, so the larger tile
  // marks the selection.
  if (engine::GameObject* last = lastSelectedObj.get())
    engine::tweens().scale(*last, glm::vec3(0.8f, 0.8f, 0.0f), 0.2);
  // The argument gives only the level, so the tile to enlarge comes from the event system. With no
  // selected object the reference is emptied, but the level still counts as chosen.
  engine::GameObject* tapped = scene().service<engine::EventSystem>().current_selected_object();
  lastSelectedObj = tapped != nullptr ? tapped->ref() : engine::Ref<engine::GameObject>{};
  if (tapped != nullptr) {
    engine::tweens().scale(*tapped, glm::vec3(0.95f, 0.95f, 0.0f), 0.2);
  }
  // Only stores the choice; LoadGame later brings it into range and starts the level.
  GameManager::Instance().mission_no = level_number;
  PlayClip(defualtClip);
}

// --- helpers ----------------------------------------------------------------------------

void MainMenu::PlayClip(const engine::AudioClip& clip) {
  if (engine::AudioSource* source = audio_source.get()) {
    // All menu sounds share this one source, so each new clip replaces the one before.
    source->clip = clip;
    source->play();
  }
}

void MainMenu::ShowEarning() {
  if (engine::Text* t = earning_text.get()) t->text = std::to_string(Saved(keys::kUserEarning));
}

engine::GameObject* MainMenu::CurrentBus() const {
  // Callers rely on null for an index outside the list, as when a saved choice no longer exists.
  if (bus_index < 0 || bus_index >= static_cast<std::int32_t>(menu_buses.size())) return nullptr;
  return menu_buses[bus_index].get();
}

std::int32_t MainMenu::CurrentBusKey() const {
  engine::GameObject* bus = CurrentBus();
  // No bus gives 0, the same as an owned one, so code that needs a real bus must check CurrentBus
  // as well.
  return bus != nullptr ? Saved(bus->name()) : 0;
}

std::optional<std::int32_t> MainMenu::CurrentPrice() const {
  // Checked against the price list's own length, since a valid bus index may still have no price.
  if (bus_index < 0 || bus_index >= static_cast<std::int32_t>(bus_prizes.size()))
    return std::nullopt;
  return bus_prizes[bus_index];
}
