/*
 * Checks a refuelling visit from opening to Fill or Cancel. Activating the dialog loads a working
 * balance from the saved coins and slows time; Plus and Minus change only that balance and the
 * pending fuel, Fill commits them to the prefs and the controller's tank, and hiding drops what is
 * pending. The tests drive it through Open and Press and read the labels, the prefs, the time
 * scale and the sound.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "game/dialogs/fuel_dialog_script.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"

namespace dialog_test {
namespace {

class FuelDialogTest : public DialogTest {
 protected:
  FuelDialogTest() {
    engine::Scene& s = *rt.scene();
    auto guard = s.building();
    // Created inactive so that Open, not construction, triggers the opening logic.
    dialog_object = &Ui("FuelDialog", nullptr, false);
    dialog = &dialog_object->add_component<FuelDialogScript>();
    balance = &Ui("Balance", dialog_object).add_component<engine::Text>();
    filling = &Ui("Filling", dialog_object).add_component<engine::Text>();
    // The refuel sound plays on after the dialog hides, so its source lives outside.
    source = &s.create("FuelAudio").add_component<engine::AudioSource>();
    // Set to looping on purpose, so a test can see the dialog turn it off.
    source->loop = true;
    rewarded = &Ui("VeltoRewardedAdDialog", nullptr, false);
    dialog->userEarningText = balance;
    dialog->fuelFillingText = filling;
    dialog->audioSource = source;
    dialog->fuelRefill = {"refuel"};
    dialog->veltoRewardedAdDialog = rewarded;
    dialog->gameController = controller;
  }

  // The coins must be saved before activation, since the dialog takes its balance when it opens.
  // Calling this on a dialog that is already open would not reopen it.
  void Open(std::int32_t saved) {
    rt.prefs().set_int("UserEarning", saved);
    dialog_object->set_active(true);
  }
  void Press(const std::string& button, int times = 1) {
    for (int i = 0; i < times; ++i) dialog->Buttons(button);
  }

  engine::GameObject* dialog_object = nullptr;
  FuelDialogScript* dialog = nullptr;
  engine::Text* balance = nullptr;
  engine::Text* filling = nullptr;
  engine::AudioSource* source = nullptr;
  engine::GameObject* rewarded = nullptr;
};

TEST_F(FuelDialogTest, OpeningHoldsBackTheReserveAndSlowsTheWorld) {
  struct Case {
    bool from_station;
    std::int32_t saved;
    std::string label;
  };
  // Away from a station 50 coins are held back: 149 shows 99, and 10 shows -40 rather than being
  // clamped to zero. At a station the full 149 is shown.
  for (const Case& c : {Case{false, 149, "$99"}, Case{false, 2000, "$1950"},
                        Case{true, 149, "$149"}, Case{false, 10, "$-40"}}) {
    SCOPED_TRACE(c.saved);
    GameManager::Instance().fromFuelStation = c.from_station;
    Open(c.saved);
    EXPECT_EQ(balance->text, c.label);
    EXPECT_EQ(filling->text, "0");
    EXPECT_DOUBLE_EQ(rt.time_scale(), 0.01);
    EXPECT_FALSE(source->loop);
    EXPECT_EQ(source->clip.name, "refuel");
    // Hiding must restore normal speed and clear the pending purchase, or the next case would
    // start from leftovers.
    dialog_object->set_active(false);
    EXPECT_DOUBLE_EQ(rt.time_scale(), 1.0);
    EXPECT_EQ(dialog->earning, 0);
    EXPECT_EQ(dialog->fuelAmount, 0);
  }
}

TEST_F(FuelDialogTest, PlusAndMinusWorkOnTheWorkingBalance) {
  struct Case {
    std::int32_t saved;
    std::vector<std::string> presses;
    std::string balance, filling;
    float fuel;
  };
  // One Plus costs 100 and adds 5 fuel. Saved 149 leaves 99, too little for a step, while 150
  // leaves exactly 100 and allows one. From 1000 the balance runs 950, 850, 750 and back to 850
  // after Minus. The labels are compared as exact text, including where the dollar sign appears; a
  // Minus with nothing pending changes no amount.
  const Case cases[] = {
      {149, {"Plus"}, "$99", "Max 0", 0},
      {150, {"Plus"}, "$0", "100", 5},
      {150, {"Plus", "Plus"}, "$0", "Max 100", 5},
      {1000, {"Plus", "Plus", "Minus"}, "850", "100", 5},
      {1000, {"Minus"}, "$950", "0", 0},
      {1000, {"Plus", "Minus", "Minus"}, "950", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Open(c.saved);
    for (const auto& p : c.presses) Press(p);
    EXPECT_EQ(balance->text, c.balance);
    EXPECT_EQ(filling->text, c.filling);
    EXPECT_FLOAT_EQ(dialog->tempFuel, c.fuel);
    EXPECT_EQ(rt.prefs().get_int("UserEarning"), c.saved) << "nothing is charged before Fill";
    dialog_object->set_active(false);
  }
}

TEST_F(FuelDialogTest, AVisitBuysAtMostTwentySteps) {
  // Enough coins that the step limit, not the balance, stops the purchase: 20 steps cost 2000 and
  // give 100 fuel, leaving 100000 - 50 - 2000 = 97950.
  Open(100000);
  Press("Plus", 20);
  EXPECT_EQ(filling->text, "2000");
  EXPECT_FLOAT_EQ(dialog->tempFuel, 100);
  Press("Plus");
  EXPECT_EQ(filling->text, "Max 2000");
  EXPECT_EQ(balance->text, "$97950");
}

TEST_F(FuelDialogTest, FillChargesThePriceAndFillsTheTank) {
  Open(150);
  const float before = controller->fuel;
  Press("Plus");
  Press("Fill");
  EXPECT_FALSE(dialog_object->active_self());
  EXPECT_FLOAT_EQ(controller->fuel, before + 5);
  // The held-back 50 is not spent: 150 saved minus one step of 100.
  EXPECT_EQ(rt.prefs().get_int("UserEarning"), 50);
  EXPECT_DOUBLE_EQ(rt.time_scale(), 1.0);
  // The dialog is hidden by now, yet the sound must have started once and still be playing.
  EXPECT_EQ(rt.scene()->service<engine::AudioService>().count("refuel"), 1);
  EXPECT_TRUE(source->is_playing());
}

TEST_F(FuelDialogTest, EmptyFillIsRefusedAndCancelChargesNothing) {
  Open(1000);
  // With nothing pending, Fill must keep the dialog open and the world slowed.
  Press("Fill");
  EXPECT_EQ(filling->text, "Amount is too Low");
  EXPECT_TRUE(dialog_object->active_self());
  EXPECT_DOUBLE_EQ(rt.time_scale(), 0.01);

  controller->fuel = 40;
  // Three steps are pending when Cancel comes, so a leak into the tank or the prefs would show.
  Press("Plus", 3);
  Press("Cancel");
  EXPECT_FALSE(dialog_object->active_self());
  EXPECT_FLOAT_EQ(controller->fuel, 40) << "a cancelled visit refills nothing";
  EXPECT_EQ(rt.prefs().get_int("UserEarning"), 1000);
  EXPECT_DOUBLE_EQ(rt.time_scale(), 1.0);

  // The next visit starts with nothing pending.
  Open(1000);
  EXPECT_EQ(dialog->fuelAmount, 0);
  EXPECT_FLOAT_EQ(dialog->tempFuel, 0);
  Press("Fill");
  EXPECT_EQ(filling->text, "Amount is too Low");
}

TEST_F(FuelDialogTest, FreeCashOpensTheRewardedDialogOverTheStation) {
  // 150 coins leave a working balance of 100, enough for one step only.
  Open(150);
  Press("FreeCash");
  EXPECT_TRUE(rewarded->active_self());
  EXPECT_TRUE(dialog_object->active_self());
  // Coins that arrive meanwhile count from the next visit on.
  rt.prefs().set_int("UserEarning", 2150);
  // The second Plus still hits the limit although 2150 coins are now saved, because the open
  // dialog keeps its own balance. Reopening reads the prefs again: 2150 - 50 = 2100.
  Press("Plus", 2);
  EXPECT_EQ(filling->text, "Max 100");
  dialog_object->set_active(false);
  dialog_object->set_active(true);
  EXPECT_EQ(balance->text, "$2100");
}

TEST_F(FuelDialogTest, UnknownButtonsDoNothing) {
  Open(1000);
  for (const char* name : {"", "plus", "Max", "OK"}) Press(name);
  EXPECT_EQ(balance->text, "$950");
  EXPECT_EQ(filling->text, "0");
  EXPECT_TRUE(dialog_object->active_self());
}

}  // namespace
}  // namespace dialog_test
