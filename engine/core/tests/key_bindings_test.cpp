// The table of keys and actions: defaults, rebinding with a key taken from
// another action, the "press a key" capture and its Escape.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/key_bindings.hpp"

namespace {

using engine::KeyAction;
using engine::KeyBindings;
using engine::KeyCode;
using engine::KeyEffect;
using engine::keys::letter;

// An unknown id gives {-1, -1}. Empty slots read as 0, so a missing action can't pass for one with
// both its keys cleared.
std::array<KeyCode, 2> keys_of(const KeyBindings& b, const std::string& id) {
  const KeyAction* a = b.find(id);
  return a ? a->keys : std::array<KeyCode, 2>{-1, -1};
}

// The default table plus one action added by a game. Neither E nor Return is taken by a built-in
// action, so Door keeps both keys, and most tests below start from this state.
KeyBindings with_door() {
  KeyBindings b;
  b.add({"Door", "Doors", KeyEffect::Tap, "OpenDoor", {letter('e'), engine::keys::kReturn}});
  return b;
}

TEST(KeyBindings, DrivingKeysAndAGamesActionStartOnTheirDefaults) {
  const KeyBindings b = with_door();
  EXPECT_EQ(keys_of(b, "SteerLeft"), (std::array<KeyCode, 2>{engine::keys::kLeft, letter('a')}));
  // Asked for with a capital W here and a small w further down: both must give the same code, or
  // this test and the swap cases could not hold together.
  EXPECT_EQ(keys_of(b, "Accelerate"), (std::array<KeyCode, 2>{engine::keys::kUp, letter('W')}));
  EXPECT_EQ(keys_of(b, "Door"), (std::array<KeyCode, 2>{letter('e'), engine::keys::kReturn}));
  // ASSERT stops the test here if the list has another size, since the next line reads element 0.
  ASSERT_EQ(b.bound_to(engine::keys::kReturn).size(), 1u);
  EXPECT_EQ(b.bound_to(engine::keys::kReturn)[0]->target, "OpenDoor");
  // A game's default already taken keeps its first owner.
  KeyBindings c;
  // W already belongs to Accelerate, so Horn's first slot becomes empty. J stays in the second
  // slot and does not move up: the result is {0, J}.
  c.add({"Horn", "Horn", KeyEffect::Tap, "Horn", {letter('w'), letter('j')}});
  EXPECT_EQ(keys_of(c, "Horn"), (std::array<KeyCode, 2>{0, letter('j')}));
  EXPECT_EQ(c.bound_to(letter('w'))[0]->id, "Accelerate");
}

TEST(KeyBindings, AKeyBoundTwiceMovesAndItsOldPlaceTakesTheReplacedKey) {
  struct Case {
    const char* what;
    std::string id;
    int slot;
    KeyCode key;
    std::array<KeyCode, 2> after;
    // Where no key is taken from anyone, this names a bystander whose keys must stay as they were.
    std::string other;  // the action the key came from
    std::array<KeyCode, 2> other_after;
  };
  const Case cases[] = {
      {"a free key",
       "Door",
       1,
       letter('k'),
       {letter('e'), letter('k')},
       "Accelerate",
       {engine::keys::kUp, letter('w')}},
      {"taken from another action: they swap",
       "Door",
       0,
       letter('w'),
       {letter('w'), engine::keys::kReturn},
       "Accelerate",
       {engine::keys::kUp, letter('e')}},
      {"the action's own other key: its slots swap",
       "Door",
       0,
       engine::keys::kReturn,
       {engine::keys::kReturn, letter('e')},
       "Door",
       {engine::keys::kReturn, letter('e')}},
      {"cleared",
       "Door",
       1,
       engine::keys::kNone,
       {letter('e'), 0},
       "Accelerate",
       {engine::keys::kUp, letter('w')}},
      {"into an empty slot: the other loses it",
       "Handbrake",
       1,
       letter('a'),
       {engine::keys::kSpace, letter('a')},
       "SteerLeft",
       {engine::keys::kLeft, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyBindings b = with_door();
    // Read after Door was added, so only the bind below can account for a higher revision.
    const auto before = b.revision();
    ASSERT_TRUE(b.bind(c.id, c.slot, c.key));
    EXPECT_GT(b.revision(), before);
    EXPECT_EQ(keys_of(b, c.id), c.after);
    EXPECT_EQ(keys_of(b, c.other), c.other_after);
    // No key does two things.
    for (const KeyAction& a : b.actions())
      for (KeyCode k : a.keys)
        if (k != engine::keys::kNone) {
          EXPECT_EQ(b.bound_to(k).size(), 1u) << a.id;
        }
  }
}

TEST(KeyBindings, RefusesEscapeUnknownActionsAndBadSlots) {
  KeyBindings b = with_door();
  EXPECT_FALSE(b.bind("Door", 0, engine::keys::kEscape));
  EXPECT_FALSE(b.bind("Nothing", 0, letter('k')));
  // An action has two slots, 0 and 1, so 2 and -1 are the nearest bad values on either side.
  EXPECT_FALSE(b.bind("Door", 2, letter('k')));
  EXPECT_FALSE(b.bind("Door", -1, letter('k')));
  // A refused bind must leave both keys as they were, not only return false.
  EXPECT_EQ(keys_of(b, "Door"), (std::array<KeyCode, 2>{letter('e'), engine::keys::kReturn}));
}

TEST(KeyBindings, CaptureBindsTheNextKeyAndEscapeKeepsTheOld) {
  KeyBindings b = with_door();
  b.begin_capture("Door", 0);
  EXPECT_TRUE(b.capturing());
  EXPECT_TRUE(b.capturing("Door", 0));
  // Escape ends the wait without being bound, which is why bind refuses it as a key as well.
  b.capture(engine::keys::kEscape);
  EXPECT_FALSE(b.capturing());
  EXPECT_EQ(keys_of(b, "Door")[0], letter('e'));

  b.begin_capture("Door", 0);
  b.capture(letter('g'));
  EXPECT_FALSE(b.capturing());
  EXPECT_EQ(keys_of(b, "Door")[0], letter('g'));
  // A key with no capture waiting binds nothing.
  b.capture(letter('z'));
  EXPECT_TRUE(b.bound_to(letter('z')).empty());
  // Waiting for an unknown action never starts.
  b.begin_capture("Nothing", 0);
  EXPECT_FALSE(b.capturing());

  // The reset also covers actions a game added: Door returns to the keys given to add, and G,
  // captured above, has no owner again.
  b.reset_to_defaults();
  EXPECT_EQ(keys_of(b, "Door")[0], letter('e'));
  EXPECT_TRUE(b.bound_to(letter('g')).empty());
}

TEST(KeyBindings, NamesKeysForThePlayer) {
  KeyBindings b;
  EXPECT_EQ(b.key_name(letter('q')), "Q");
  EXPECT_EQ(b.key_name(engine::keys::kSpace), "Space");
  EXPECT_EQ(b.key_name(engine::keys::kUp), "Up");
  EXPECT_EQ(b.key_name(engine::keys::kNone), "");
  // This namer knows only Q and answers every other key with an empty string, which makes key_name
  // fall back to the engine's own name.
  b.set_key_namer([](KeyCode k) { return k == letter('q') ? std::string("Kyu") : std::string(); });
  EXPECT_EQ(b.key_name(letter('q')), "Kyu");
  EXPECT_EQ(b.key_name(letter('r')), "R") << "the engine's name when the namer has none";
}

}  // namespace
