// Input mapping, scripted input, the mixer and text layout.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/runtime.hpp"
#include "engine/core/scene_marks.hpp"
#include "frontend/assets.hpp"
#include "frontend/controls.hpp"
#include "frontend/device_input.hpp"
#include "frontend/font.hpp"
#include "frontend/minimap_view.hpp"
#include "frontend/mixer.hpp"
#include "frontend/overlays.hpp"
#include "frontend/render_quality.hpp"
#include "frontend/script.hpp"
#include "frontend/textures.hpp"
#include "frontend/ui_batch.hpp"
#include "frontend/window.hpp"
#include "frontend/window_stats.hpp"
#include "packages/vehicle/wipers.hpp"

namespace {

using frontend::GamepadState;
using frontend::KeyboardState;

// Steering and pedals merge by different rules. Steer is a contest that the largest magnitude
// wins: a pad at 0.6 beats an eased key steer of -0.3, and an on-screen -0.8 beats 0.1. Throttle
// and brake are carried separately, so the last row ends with both at 1, one from the Up key and
// one from the screen.
TEST(Drive, KeyboardGamepadAndScreenCombine) {
  // One row of inputs followed by the axes they must give. `key_steer` is passed apart from the
  // keys because it is already eased over time, so a row can steer by keyboard without holding a
  // steering key.
  struct Case {
    const char* what;
    KeyboardState keys;
    float key_steer;
    GamepadState pad;
    engine::DriveAxes screen;
    float steer, throttle, brake;
    bool handbrake;
  };
  GamepadState pad_right;
  pad_right.connected = true;
  pad_right.stick_x = 0.6f;
  pad_right.throttle = 0.4f;
  // Copied from the connected pad, stick and throttle included, so the connected flag is the one
  // thing that can make the two pad rows differ.
  GamepadState pad_unplugged = pad_right;
  pad_unplugged.connected = false;
  engine::DriveAxes wheel_left;
  wheel_left.steer = -0.8f;
  wheel_left.brake = 1.0f;
  // These initialisers go by position: up is first, down second and space fifth. Reordering the
  // fields of `KeyboardState` would change what the rows hold without a compile error.
  const KeyboardState up{true, false, false, false, false};
  const KeyboardState down{false, true, false, false, false};
  const KeyboardState space{false, false, false, false, true};
  // clang-format off
  const Case cases[] = {
      {"nothing held",                  {},    0.0f,  {},            {},         0.0f,  0, 0, false},
      {"up drives",                     up,    0.0f,  {},            {},         0.0f,  1, 0, false},
      {"down brakes, backs up at rest", down,  0.0f,  {},            {},         0.0f,  0, 1, false},
      {"space is the handbrake",        space, 0.0f,  {},            {},         0.0f,  0, 1, true},
      {"stronger steer wins",           {},    -0.3f, pad_right,     {},         0.6f,  0.4f, 0, false},
      {"unplugged pad ignored",         {},    -0.3f, pad_unplugged, {},         -0.3f, 0, 0, false},
      {"on-screen wheel and pedal",     up,    0.1f,  {},            wheel_left, -0.8f, 1, 1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto a = frontend::combine_drive(c.keys, c.key_steer, c.pad, c.screen);
    EXPECT_FLOAT_EQ(a.steer, c.steer);
    EXPECT_FLOAT_EQ(a.throttle, c.throttle);
    EXPECT_FLOAT_EQ(a.brake, c.brake);
    EXPECT_EQ(a.handbrake, c.handbrake);
  }
}

// The rate depends on direction. Towards full lock 0.1 s moves the steer by 0.4, which is 4 per
// second; back to centre the same time moves it from 1.0 to 0.2, which is 8 per second.
TEST(Drive, KeyboardSteeringEasesInAndReturnsFaster) {
  float s = 0.0f;
  s = frontend::ease_steer(s, 1.0f, 0.1);
  EXPECT_NEAR(s, 0.4f, 1e-5f);
  // A whole second at 4 per second would overshoot by far, so this pins the stop at the target.
  s = frontend::ease_steer(s, 1.0f, 1.0);
  EXPECT_FLOAT_EQ(s, 1.0f);
  s = frontend::ease_steer(s, 0.0f, 0.1);
  EXPECT_NEAR(s, 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(frontend::dead_zone(0.1f, 0.15f), 0.0f);
  EXPECT_FLOAT_EQ(frontend::dead_zone(-1.0f, 0.15f), -1.0f);
  // What remains outside the dead zone is stretched back to the full range, so there is no jump at
  // its edge: (0.575 - 0.15) / (1 - 0.15) = 0.5.
  EXPECT_NEAR(frontend::dead_zone(0.575f, 0.15f), 0.5f, 1e-5f);
}

// A pointer belongs to the controls from an accepted `pointer_down` until its `pointer_up`, and
// the return values tell the caller whether the touch was theirs. The axes are worked out from the
// pointers held at that moment, so the order of presses and releases below matters.
TEST(OnScreen, ButtonsPedalsAndOwnership) {
  frontend::OnScreenControls c;
  EXPECT_FALSE(c.pointer_down(1, frontend::OnScreenControls::kLeftCentre));  // off: nothing taken
  c.set_mode(frontend::OnScreenMode::Buttons);
  EXPECT_TRUE(c.pointer_down(1, frontend::OnScreenControls::kLeftCentre));
  EXPECT_TRUE(c.pointer_down(2, frontend::OnScreenControls::kGasCentre));
  EXPECT_FALSE(c.pointer_down(3, {640.0f, 360.0f}));  // the middle of the screen is the game's
  EXPECT_FLOAT_EQ(c.axes().steer, -1.0f);
  EXPECT_FLOAT_EQ(c.axes().throttle, 1.0f);
  EXPECT_TRUE(c.pointer_down(4, frontend::OnScreenControls::kRightCentre));
  EXPECT_FLOAT_EQ(c.axes().steer, 0.0f);  // both held cancel
  // Lifting the left finger leaves the right button still held, so the steer goes from cancelled
  // to full right without a new press.
  EXPECT_TRUE(c.pointer_up(1));
  EXPECT_FLOAT_EQ(c.axes().steer, 1.0f);
  // Pointer 3 was refused when it went down, so its release is not the controls' either.
  EXPECT_FALSE(c.pointer_up(3));
  c.set_mode(frontend::OnScreenMode::Wheel);  // a mode change lets go of everything
  EXPECT_FLOAT_EQ(c.axes().throttle, 0.0f);
  // Pointer 2 never sent a release; the mode change alone ended its ownership.
  EXPECT_FALSE(c.owns(2));
}

// Disabled differs from the Off mode: the controls stay visible but refuse driving touches, and
// whatever was held is dropped at once, so no throttle is left on with nobody to release it.
TEST(OnScreen, DisabledControlsLetGoAndLeaveTouchesToTheGame) {
  frontend::OnScreenControls c;
  c.set_mode(frontend::OnScreenMode::Buttons);
  ASSERT_TRUE(c.pointer_down(1, frontend::OnScreenControls::kGasCentre));
  c.set_enabled(false);  // parked: the held pedal lets go
  EXPECT_FALSE(c.owns(1));
  EXPECT_FLOAT_EQ(c.axes().throttle, 0.0f);
  EXPECT_FALSE(c.pointer_down(2, frontend::OnScreenControls::kLeftCentre));
  EXPECT_TRUE(c.visible());
  c.set_enabled(true);
  EXPECT_TRUE(c.pointer_down(3, frontend::OnScreenControls::kLeftCentre));
  EXPECT_FLOAT_EQ(c.axes().steer, -1.0f);
}

// The signal buttons and the horn ignore the enabled flag that gates the pedals and steering.
// Indicators and hazards are queued as presses for the game to collect, while the horn is a state
// that lasts as long as its finger.
TEST(OnScreen, SignalButtonsWorkAParkedBusAndTheHornSoundsWhileHeld) {
  using C = frontend::OnScreenControls;
  using S = C::Signal;
  C c;
  EXPECT_FALSE(c.pointer_down(1, C::kIndicatorLeftCentre));  // off: nothing shows
  c.set_mode(frontend::OnScreenMode::Wheel);
  c.set_enabled(false);  // parked at a stop: it indicates to pull out
  ASSERT_TRUE(c.pointer_down(1, C::kIndicatorLeftCentre));
  // The press was queued when the finger went down, so lifting it before the queue is read loses
  // nothing.
  c.pointer_up(1);
  ASSERT_TRUE(c.pointer_down(2, C::kHazardCentre));
  ASSERT_TRUE(c.pointer_down(3, C::kIndicatorRightCentre));
  // Presses come out in the order they were made, including the one whose finger has already gone.
  EXPECT_EQ(c.take_signal_presses(),
            (std::vector<S>{S::IndicatorLeft, S::Hazard, S::IndicatorRight}));
  EXPECT_TRUE(c.take_signal_presses().empty());  // each press is taken once
  ASSERT_TRUE(c.pointer_down(4, C::kHornCentre));
  c.set_enabled(true);  // the doors closed: a finger on the horn keeps it
  EXPECT_TRUE(c.horn_held());
  // The horn must not turn up among the queued presses, or holding it would also count as a
  // signal.
  EXPECT_TRUE(c.take_signal_presses().empty());
  c.pointer_up(4);
  EXPECT_FALSE(c.horn_held());
  // Above the pedals: a finger on the gas never sounds the horn.
  for (glm::vec2 p :
       {C::kHornCentre, C::kIndicatorLeftCentre, C::kHazardCentre, C::kIndicatorRightCentre})
    EXPECT_GT(p.y - C::kSignalRadius, C::kGasCentre.y + C::kPedalHalf.y);
}

TEST(OnScreen, WheelFollowsTheFingerToItsLockAndSpringsBack) {
  using C = frontend::OnScreenControls;
  C c;
  c.set_mode(frontend::OnScreenMode::Wheel);
  const glm::vec2 centre = C::kWheelCentre;
  const float r = 100.0f;
  // A point on the wheel at an angle measured clockwise from straight up, with y pointing up:
  // `at(0)` is (0, 100) from the centre and `at(90)` is (100, 0).
  auto at = [&](float degrees) {
    const float a = glm::radians(degrees);
    return centre + r * glm::vec2(std::sin(a), std::cos(a));
  };
  ASSERT_TRUE(c.pointer_down(7, at(0)));
  // The first touch is only a grip, and the turn is the angle moved since. 45 degrees round gives
  // a steer of 45 divided by the lock angle.
  c.pointer_move(7, at(45));
  EXPECT_NEAR(c.axes().steer, 45.0f / C::kWheelMaxDegrees, 1e-4f);
  // Round past the lock: it stops there.
  for (float d = 45; d <= 300; d += 15) c.pointer_move(7, at(d));
  // By position alone, 300 degrees clockwise looks the same as 60 the other way. Staying at full
  // right through the 15 degree steps shows that the turn is followed from move to move and held
  // at the lock.
  EXPECT_NEAR(c.axes().steer, 1.0f, 1e-5f);
  c.update(1.0);  // held: stays
  EXPECT_NEAR(c.axes().steer, 1.0f, 1e-5f);
  c.pointer_up(7);
  c.update(0.25);
  // After release the wheel turns back at a steady rate, so a quarter of a second takes a quarter
  // of the return rate off the lock angle.
  EXPECT_NEAR(c.wheel_degrees(), C::kWheelMaxDegrees - 0.25f * C::kWheelReturnDegreesPerSecond,
              1e-3f);
  // Far longer than the return needs: the wheel must stop exactly at centre and not swing past it.
  c.update(5.0);
  EXPECT_FLOAT_EQ(c.axes().steer, 0.0f);
}

// A fixed fit is given only for a map that is neither round nor turning, in a scene that has city
// bounds. Each of the other rows breaks one of those conditions and must give no fit.
TEST(Overview, FixedSquareMapsFitTheCityBoundsAndOthersFollowThePlayer) {
  engine::Runtime rt;
  struct Case {
    const char* name;
    bool circular, rotating, bounds;
    bool fitted;
  };
  const Case cases[] = {
      {"large map", false, false, true, true},
      {"round minimap", true, false, true, false},
      {"turning map", false, true, true, false},
      {"no city bounds", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scene is registered again under the same name on each pass, so that loading it builds
    // the map for the current row.
    rt.register_scene("Overview", [&c](engine::Scene& sc) {
      if (c.bounds) {
        auto& city = sc.create("CityBounds");
        city.add_component<engine::MapBoundsMark>();
        // Placed off the origin so that a fit which ignored the position of the bounds would fail.
        // The scale is read as the size of the city in units, 400 across and 200 deep.
        city.set_position({50.0f, 0.0f, -20.0f});
        city.set_local_scale({400.0f, 1.0f, 200.0f});
      }
      auto& m = sc.create("Map").add_component<minimap::MapCanvasController>();
      m.circular = c.circular;
      m.rotate_with_player = c.rotating;
    });
    engine::Scene& scene = rt.load_scene_now("Overview");
    const auto* map = scene.find("Map")->get_component<minimap::MapCanvasController>();
    const auto fit = frontend::overview_fit(scene, *map, {700.0f, 700.0f});
    ASSERT_EQ(fit.has_value(), c.fitted);
    if (!fit) continue;
    EXPECT_EQ(fit->centre, glm::vec3(50.0f, 0.0f, -20.0f));
    // The wide side decides: 400 units across 700 pixels, less the margin.
    EXPECT_LT(fit->pixels_per_unit * 400.0f, 700.0f);
    // Without a margin the scale would be 700 / 400 = 1.75 pixels per unit. The two bounds accept
    // a total margin of up to 50 pixels.
    EXPECT_GT(fit->pixels_per_unit * 400.0f, 650.0f);
  }
}

// A marker is pulled in by the 20 passed for its icon, leaving 100 - 20 = 80 from the centre of a
// 200 wide map. A round map limits the distance from the centre; a square one limits x and y
// separately, so (100, 10) keeps its 10.
TEST(Overview, RimMarkersStayWhollyOnTheMap) {
  minimap::MapCanvasController map;  // a plain value: no scene needed for its fields
  map.map_size = {200.0f, 200.0f};
  struct Case {
    bool circular;
    glm::vec2 at, expected;
  };
  const Case cases[] = {
      {true, {-100.0f, 0.0f}, {-80.0f, 0.0f}},  // on the rim: pulled in by the icon
      {true, {30.0f, 40.0f}, {30.0f, 40.0f}},   // well inside: left alone
      {false, {100.0f, -100.0f}, {80.0f, -80.0f}},
      {false, {100.0f, 10.0f}, {80.0f, 10.0f}},
  };
  for (const Case& c : cases) {
    map.circular = c.circular;
    const glm::vec2 got = frontend::rim_marker_position(map, c.at, 20.0f);
    EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
  }
}

// Steps come back sorted by tick, whatever order they were written in, and the empty step between
// two semicolons is skipped. The drive step is written first but has tick 40, so it ends up last.
TEST(Script, ParsesEveryActionAndRejectsBadSteps) {
  std::string error;
  auto steps = frontend::parse_script(
      "40:drive:0.5,1,0;10:tap:Play;12:back;;30:click:640,360;31:key:door", &error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 5u);
  EXPECT_EQ((*steps)[0].tick, 10);
  EXPECT_EQ((*steps)[0].name, "Play");
  EXPECT_EQ((*steps)[1].kind, frontend::ScriptStep::Kind::Back);
  EXPECT_EQ((*steps)[2].point, glm::vec2(640, 360));
  EXPECT_EQ((*steps)[3].name, "door");
  EXPECT_FLOAT_EQ((*steps)[4].drive.steer, 0.5f);
  EXPECT_FLOAT_EQ((*steps)[4].drive.throttle, 1.0f);
  // In turn: no tick, a tick that is not a number, a negative tick, a tap without a name, a drive
  // with two values where three are needed, an unknown action, and a click with one coordinate.
  for (const char* bad :
       {"tap:Play", "x:tap:Play", "-1:back", "5:tap", "5:drive:1,2", "5:fly", "5:click:1"}) {
    SCOPED_TRACE(bad);
    // Cleared so that a message left by the previous bad script cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(frontend::parse_script(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

// A clip of `n` samples, each 0.5, that lasts `n / rate` seconds: 30 samples at 100 Hz last 0.3 s.
// The constant level lets the tests compare loudness at any frame.
std::shared_ptr<frontend::Clip> ramp(int n, int rate) {
  auto c = std::make_shared<frontend::Clip>();
  c->rate = rate;
  for (int i = 0; i < n; ++i) c->samples.push_back(0.5f);
  return c;
}

TEST(Mixer, VoicesEndLoopAndStop) {
  frontend::Mixer m(100);
  // Two floats a frame, left then right, so frame `i` starts at `out[2 * i]`.
  std::vector<float> out(2 * 50);
  const auto once = m.play(ramp(30, 100), 1.0f, 1.0f, false);
  const auto looped = m.play(ramp(10, 100), 1.0f, 1.0f, true);
  ASSERT_NE(once, 0u);
  // Id 0 means no voice was started, which is what a null clip and a clip without samples both
  // get.
  EXPECT_EQ(m.play(nullptr, 1, 1, false), 0u);
  EXPECT_EQ(m.play(std::make_shared<frontend::Clip>(), 1, 1, false), 0u);
  m.mix(out.data(), 50);
  EXPECT_FALSE(m.playing(once));  // 30 samples in a 50-frame block
  EXPECT_TRUE(m.playing(looped));
  // Frame 40: only the loop sounds; frame 10: both, louder.
  EXPECT_GT(out[2 * 10], out[2 * 40]);
  EXPECT_GT(out[2 * 40], 0.0f);
  m.stop(looped);
  // The buffer still holds the last block, so silence here also shows that `mix` overwrites its
  // output rather than adding to it.
  m.mix(out.data(), 50);
  EXPECT_EQ(m.voice_count(), 0);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.0f);
}

// The clip's rate, the mixer's rate and the pitch together set how fast a voice is used up. At 100
// Hz into 200 Hz it moves half a sample a frame, so the first 100 frames use 50 samples.
TEST(Mixer, PanPitchAndResampling) {
  frontend::Mixer m(200);
  std::vector<float> out(2 * 100);
  const auto id = m.play(ramp(100, 100), 1.0f, 1.0f, false);
  m.set(id, 1.0f, 1.0f, 1.0f, false);  // hard right
  m.mix(out.data(), 100);
  EXPECT_NEAR(out[0], 0.0f, 1e-4f);
  EXPECT_GT(out[1], 0.3f);
  // A 100 Hz clip of 100 samples lasts 200 frames at 200 Hz: still playing.
  EXPECT_TRUE(m.playing(id));
  // Now 4 x 0.5 = 2 samples a frame, so the 50 left over are gone after about 25 of the next 100
  // frames.
  m.set(id, 1.0f, 4.0f, 0.0f, false);  // 4x pitch: the rest is over quickly
  m.mix(out.data(), 100);
  EXPECT_FALSE(m.playing(id));
}

TEST(Mixer, EngineNoteFollowsItsVolume) {
  frontend::Mixer m(8000);
  std::vector<float> out(2 * 8000);
  // No engine note sounds until `set_engine` is called.
  m.mix(out.data(), 8000);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.0f);
  m.set_engine(0.5f, 0.4f);
  m.mix(out.data(), 8000);
  float energy = 0.0f;
  // Sums the squares of the left channel over the second half of the block. A mean above 1e-4
  // means a level above about 0.01.
  for (int i = 4000; i < 8000; ++i) energy += out[2 * i] * out[2 * i];
  EXPECT_GT(energy / 4000.0f, 1e-4f);
}

// The smaller ratio sets the scale: 1920 / 1280 = 1.5 against 1200 / 720 = 1.67. The canvas is
// then 1080 pixels high, and the 120 left over are split into bars of 60 above and below.
TEST(Canvas, FitsUniformlyAndMapsBothWays) {
  const auto m = frontend::CanvasMapping::fit({1280, 720}, {1920, 1200});
  EXPECT_FLOAT_EQ(m.scale, 1.5f);
  EXPECT_EQ(m.offset, glm::vec2(0, 60));
  EXPECT_EQ(m.to_pixels({0, 0}), glm::vec2(0, 60));
  EXPECT_EQ(m.to_canvas(m.to_pixels({640, 360})), glm::vec2(640, 360));
  EXPECT_EQ(frontend::pack_color({1, 0, 0, 1}), 0xff0000ffu);
}

TEST(Overlay, HexColoursAndTheCloseControl) {
  // Two hex digits a channel, each divided by 255: 80 is 128, so green is 128 / 255.
  EXPECT_EQ(frontend::parse_hex_color("FF8000"), glm::vec3(1.0f, 128.0f / 255.0f, 0.0f));
  EXPECT_FALSE(frontend::parse_hex_color("#FF8000"));
  EXPECT_FALSE(frontend::parse_hex_color("GG0000"));
  adservices::AdCard card;
  // The same point is tried with the flag off and on: a card that cannot be closed yet has no
  // close control to hit.
  card.closable = false;
  EXPECT_FALSE(frontend::AdCardLayout::close_hit(card, frontend::AdCardLayout::kCloseCentre));
  card.closable = true;
  EXPECT_TRUE(frontend::AdCardLayout::close_hit(card, frontend::AdCardLayout::kCloseCentre));
  EXPECT_FALSE(frontend::AdCardLayout::close_hit(card, {640, 360}));
}

// The wipers are drawn over the picture only while the driver's-seat view
// says they are in view, and where the sweep has got to.
TEST(Overlay, WipersShowFromTheDriversSeatAtTheirAngle) {
  engine::Runtime rt;
  rt.register_scene("Road", [](engine::Scene&) {});
  engine::Scene& scene = rt.load_scene_now("Road");
  vehicle::Wipers* wipers = nullptr;
  {
    // The guard covers only the adding of the bus, and the braces end it before the first step.
    auto guard = scene.building();
    wipers = &scene.create("Bus").add_component<vehicle::Wipers>();
  }
  frontend::Atlas atlas;
  frontend::Font font;
  frontend::SpriteSheet sheet;
  frontend::UiBatch batch(atlas, font, sheet);
  const glm::vec2 size(1280.0f, 720.0f);
  // The highest y among the vertices drawn, with y up, or -1 if nothing was drawn. The batch is
  // cleared first so that earlier drawings do not count.
  auto highest = [&] {
    batch.clear();
    frontend::draw_wipers(scene, batch, size);
    float top = -1.0f;
    for (const auto& v : batch.vertices()) top = std::max(top, v.position.y);
    return top;
  };
  wipers->rain = 1.0f;
  rt.step(1.0 / 60.0);
  EXPECT_LT(highest(), 0.0f) << "nothing drawn from the chase camera";
  wipers->in_view = true;
  const float early = highest();
  // The wipers move with the runtime's steps, not with drawing, so 25 more steps (about 0.4 s)
  // carry the blade up its sweep.
  for (int i = 0; i < 25; ++i) rt.step(1.0 / 60.0);
  // Checks the angle first, so that a failure of the height below points to the drawing and not to
  // the timing of the sweep.
  ASSERT_GT(wipers->angle_deg(), 45.0f);
  const float raised = highest();
  EXPECT_LT(early, 0.15f * size.y) << "parked low along the bottom edge";
  EXPECT_GT(raised, 0.4f * size.y) << "swung up across the screen";
}

// The `rewarded` flag outranks the kind: a plain video with it set gets the same words as a
// rewarded video.
TEST(Overlay, CardCaptionsAreThePlayersWordsNotTheServiceIds) {
  using K = adservices::AdKind;
  struct Case {
    K kind;
    bool rewarded;
    std::string title, caption;
  };
  const Case cases[] = {
      {K::Interstitial, false, "Advertisement", "Advertisement"},
      {K::Video, false, "Video advert", "Video"},
      {K::RewardedVideo, true, "Rewarded video", "Watch to the end to earn your reward"},
      {K::Video, true, "Rewarded video", "Watch to the end to earn your reward"},
  };
  for (const Case& c : cases) {
    adservices::AdCard card;
    card.kind = c.kind;
    card.rewarded = c.rewarded;
    // A service id set in each row, which must not leak into the words shown to the player.
    card.source = "rewardedVideo";
    const frontend::AdCardCaption words = frontend::ad_card_caption(card);
    EXPECT_EQ(words.title, c.title);
    EXPECT_EQ(words.caption, c.caption);
  }
}

// Loads the regular and bold faces into an atlas before each test. A machine without the regular
// font skips these tests instead of failing them.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string assets = frontend::find_assets_dir("");
    const std::string path = frontend::find_font(assets, "DejaVuSans.ttf");
    if (path.empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
    std::string error;
    ASSERT_TRUE(
        font_.load(path, frontend::find_font(assets, "DejaVuSans-Bold.ttf"), atlas_, &error))
        << error;
  }
  // Declared before the font so that it is destroyed after it, as the font is loaded into this
  // atlas.
  frontend::Atlas atlas_;
  frontend::Font font_;
};

TEST_F(FontTest, WidthsScaleWithSizeAndBoldIsWider) {
  const float w20 = font_.line_width("Mission complete", 20.0f, false);
  const float w40 = font_.line_width("Mission complete", 40.0f, false);
  EXPECT_GT(w20, 100.0f);
  EXPECT_NEAR(w40 / w20, 2.0f, 0.15f);  // two bakes, so only about
  EXPECT_GT(font_.line_width("Mission complete", 40.0f, true), w40);
  EXPECT_FLOAT_EQ(font_.line_width("", 40.0f, false), 0.0f);
}

TEST_F(FontTest, WrapsAtSpacesAndNewlinesButKeepsLongWordsWhole) {
  const float word = font_.line_width("passengers", 30.0f, false);
  // Room for two words and the space between them but not for a third, so the break must fall at
  // the second space.
  auto lines = font_.wrap("passengers passengers passengers", 30.0f, false, word * 2.2f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "passengers passengers");
  lines = font_.wrap("a\nb", 30.0f, false, 0.0f);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  // Far too narrow for the word, which overflows on a line of its own instead of being cut.
  lines = font_.wrap("Unbreakable", 30.0f, false, 10.0f);
  EXPECT_EQ(lines, std::vector<std::string>{"Unbreakable"});
}

TEST_F(FontTest, LayoutAlignsInsideTheRectAndCentresVertically) {
  for (auto [align, expect_left] :
       {std::pair{frontend::TextAlign::Left, true}, std::pair{frontend::TextAlign::Right, false}}) {
    std::vector<frontend::GlyphQuad> q;
    // The rectangle is given by its corners, (100, 100) to (500, 200), so its middle height is
    // 150. The tolerances allow for ink that does not fill a glyph's advance or the line's height
    // exactly.
    font_.layout("Go", 40.0f, false, {100, 100}, {500, 200}, align, q);
    ASSERT_EQ(q.size(), 2u);
    if (expect_left)
      EXPECT_NEAR(q.front().min.x, 100.0f, 6.0f);
    else
      EXPECT_NEAR(q.back().max.x, 500.0f, 6.0f);
    const float mid = (q.front().min.y + q.front().max.y) * 0.5f;
    EXPECT_NEAR(mid, 150.0f, 10.0f);
  }
  std::vector<frontend::GlyphQuad> q;
  font_.layout("a b", 40.0f, false, {0, 0}, {400, 100}, frontend::TextAlign::Center, q);
  EXPECT_EQ(q.size(), 2u);  // no quad for the space
}

// A truncated sequence or a byte that can never start one becomes a single question mark, and
// decoding goes on with the next byte.
TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  EXPECT_EQ(frontend::decode_utf8("a\xc3\xa9"), (std::vector<char32_t>{U'a', U'\u00e9'}));
  EXPECT_EQ(frontend::decode_utf8("\xe2\x82\xac"), std::vector<char32_t>{U'\u20ac'});
  EXPECT_EQ(frontend::decode_utf8("\xc3"), std::vector<char32_t>{U'?'});
  // The literal is in two pieces because a hex escape takes as many hex digits as follow it, and
  // `b` is one.
  EXPECT_EQ(frontend::decode_utf8("\xff"
                                  "b"),
            (std::vector<char32_t>{U'?', U'b'}));
}

}  // namespace

namespace {

// Reads the atlas pixels back cell by cell, counting those whose alpha (the fourth byte of each
// pixel) is above 128. Each cell needs more than 200 of them, so a shape that draws nothing is
// caught by name.
TEST(Sprites, EveryShapeGetsItsOwnCellWithSomethingDrawnAndAliasesResolve) {
  frontend::Atlas atlas;
  frontend::SpriteSheet sheet;
  sheet.build(atlas);
  ASSERT_GE(sheet.sprites().size(), 30u);
  for (const frontend::Sprite& s : sheet.sprites()) {
    SCOPED_TRACE(s.name);
    int covered = 0;
    const int x0 = static_cast<int>(s.uv_min.x * frontend::Atlas::kWidth);
    const int y0 = static_cast<int>(s.uv_min.y * frontend::Atlas::kHeight);
    for (int y = y0; y < y0 + frontend::SpriteSheet::kCell - 2; ++y)
      for (int x = x0; x < x0 + frontend::SpriteSheet::kCell - 2; ++x)
        covered +=
            atlas.rgba[static_cast<std::size_t>((y * frontend::Atlas::kWidth + x) * 4 + 3)] > 128;
    EXPECT_GT(covered, 200);
    // Nothing overlaps the font rows or the white texel.
    EXPECT_GE(y0, frontend::Atlas::kSpriteY);
    EXPECT_LT(s.uv_max.y, atlas.white_uv().y);
  }
  for (const std::string& name : frontend::SpriteSheet::names())
    EXPECT_TRUE(sheet.find(name)) << name;
  // Two spellings, differing in case and in the final s, must find the same sprite.
  EXPECT_EQ(sheet.find("HeadLights"), sheet.find("headlight"));
  EXPECT_FALSE(sheet.find("no such sprite"));
}

// Median and percentile are actual frame times picked by rank: of 1 to 100 ms the median is the
// 50th, 50, not 50.5. The rate comes from the mean instead, so one 80 ms stall among 99 frames of
// 5 ms leaves the 99th at 5 but lowers the rate to 100 frames in 575 ms. With no frames, each
// figure is 0.
TEST(WindowStats, FrameTimesMedianPercentileAndRate) {
  struct Case {
    const char* what;
    std::vector<double> ms;
    double median, p99, fps;
  };
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  std::vector<double> one_stall(99, 5.0);
  one_stall.push_back(80.0);
  std::vector<double> two_stalls(98, 5.0);
  two_stalls.push_back(80.0);
  two_stalls.push_back(90.0);
  // clang-format off
  const Case cases[] = {
      {"none",                         {},            0.0,  0.0,  0.0},
      {"one frame",                    {4.0},         4.0,  4.0,  250.0},
      {"unsorted, odd count",          {9, 1, 5},     5.0,  9.0,  200.0},
      {"1 to 100 ms",                  hundred,       50.0, 99.0, 1000.0 / 50.5},
      {"one stall in a hundred hides", one_stall,     5.0,  5.0,  100000.0 / 575.0},
      {"two stalls in a hundred show", two_stalls,    5.0,  80.0, 100000.0 / 660.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frontend::FrameTimes t;
    for (double ms : c.ms) t.add(ms);
    EXPECT_EQ(t.count(), static_cast<int>(c.ms.size()));
    EXPECT_DOUBLE_EQ(t.median(), c.median);
    EXPECT_DOUBLE_EQ(t.percentile(99.0), c.p99);
    EXPECT_NEAR(t.fps(), c.fps, 1e-9);
  }
}

// Each unbroken run of play drops its first `kWarmUpFrames` frames, and a single frame outside
// play starts the warm-up over.
TEST(WindowStats, OnlyFramesOfPlayAfterTheirWarmUpAreMeasured) {
  frontend::WindowStats stats;
  stats.opened();
  int frame = 0;
  auto draw = [&](int n, bool playing) {
    for (int i = 0; i < n; ++i) stats.frame_drawn(++frame, playing);
  };
  const int warm = frontend::WindowStats::kWarmUpFrames;
  draw(200, false);       // the menu
  draw(warm + 50, true);  // driving
  draw(1, false);         // a dialog over the street
  draw(warm - 1, true);   // back to driving: still warming up
  EXPECT_EQ(stats.play_frames().count(), 50);
  // The first of these 11 completes the warm-up and the other 10 are counted, which takes 50 to
  // 60.
  draw(11, true);
  EXPECT_EQ(stats.play_frames().count(), 60);
}

}  // namespace

// The picture quality where the frame is set up: a nearer reach moves the
// far plane and brings the fog in, never pushes it out; shadows can go.
TEST(RenderQuality, DrawDistanceAndShadows) {
  frontend::View view;
  view.near_clip = 0.5f;
  view.far_clip = 500.0f;
  // Built with the same clip distances as the fields above, so that both describe one camera.
  view.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 500.0f);
  engine::RenderSettings look;
  look.fog = false;
  // In clip space a point is within the far plane while z is at most w, so comparing the two shows
  // whether the projection itself moved and not just the `far_clip` field.
  const glm::vec4 at_150 = view.projection * glm::vec4(0, 0, -150.0f, 1);
  EXPECT_LT(at_150.z, at_150.w) << "inside the far plane at first";
  frontend::limit_draw_distance(view, look, 100.0f);
  EXPECT_FLOAT_EQ(view.far_clip, 100.0f);
  const glm::vec4 moved = view.projection * glm::vec4(0, 0, -150.0f, 1);
  EXPECT_GT(moved.z, moved.w) << "beyond the new far plane";
  const glm::vec4 near = view.projection * glm::vec4(0, 0, -50.0f, 1);
  EXPECT_LT(near.z, near.w);
  // The fog was off; a shorter reach turns it on and ends it by the new far plane, so that things
  // fade out before they are cut off.
  EXPECT_TRUE(look.fog);
  EXPECT_LE(look.fog_end, 100.0f);
  EXPECT_LT(look.fog_start, look.fog_end);
  frontend::limit_draw_distance(view, look, 0.0f);  // as far as the camera sees
  frontend::limit_draw_distance(view, look, 300.0f);
  EXPECT_FLOAT_EQ(view.far_clip, 100.0f) << "never farther than the camera";

  frontend::DrawList list;
  // Shadows are recognised by the texture layer in `params.x`. The crate uses layer 0 and sits
  // between two shadows, so removal is tested at both ends of the list.
  frontend::Instance shadow{}, crate{};
  shadow.params.x = static_cast<float>(frontend::texture_layer("shadow"));
  crate.params.x = 0.0f;
  list.transparent[0] = {shadow, crate, shadow};
  frontend::drop_shadows(list);
  ASSERT_EQ(list.transparent[0].size(), 1u);
  EXPECT_EQ(list.transparent[0][0].params.x, 0.0f);
  EXPECT_EQ(frontend::ScaledTarget::scaled_size({1280, 720}, 0.5f), glm::ivec2(640, 360));
  // The scale is held between a quarter and one: 0 gives 1280 / 4 = 320, and 3 gives the full
  // size.
  EXPECT_EQ(frontend::ScaledTarget::scaled_size({1280, 720}, 0.0f), glm::ivec2(320, 180));
  EXPECT_EQ(frontend::ScaledTarget::scaled_size({1280, 720}, 3.0f), glm::ivec2(1280, 720));
}

// The product is held to the steering range, so -0.8 x 1.5 = -1.2 becomes -1. A negative
// sensitivity counts as 0 and does not reverse the steering.
TEST(Drive, SteeringSensitivityScalesTheDevicesSteer) {
  EXPECT_FLOAT_EQ(frontend::scale_steer(0.4f, 1.0f), 0.4f);
  EXPECT_FLOAT_EQ(frontend::scale_steer(0.4f, 0.5f), 0.2f);
  EXPECT_FLOAT_EQ(frontend::scale_steer(-0.8f, 1.5f), -1.0f);
  EXPECT_FLOAT_EQ(frontend::scale_steer(0.4f, -2.0f), 0.0f);
}

// The keys do what the table says: a held action presses its input key
// every tick while held, a pressed one taps once, a driving one drives.
TEST(DeviceKeys, TheBindingsTableSaysWhatEachKeyDoes) {
  engine::KeyBindings bindings;
  bindings.add({"Horn", "Horn", engine::KeyEffect::Hold, "horn", {engine::keys::letter('b')}});
  bindings.add({"Door", "Doors", engine::KeyEffect::Tap, "OpenDoor", {engine::keys::letter('e')}});
  frontend::WindowOptions options;
  frontend::DeviceInput devices(options);
  engine::Input input;
  // One tick as the game sees it: `feed` passes on the devices' state, then `sample` makes it what
  // the input reports. The checks must come after both.
  auto tick = [&] {
    devices.feed(1.0 / 60.0, input, std::nullopt);
    input.sample();
  };
  devices.key(SDLK_b, true, bindings);
  for (int i = 0; i < 3; ++i) {
    tick();
    EXPECT_TRUE(input.key_down("horn")) << "tick " << i;
  }
  devices.key(SDLK_b, false, bindings);
  tick();
  EXPECT_FALSE(input.key_down("horn"));

  // The tap is put into the input here but is reported by the next tick, and the tick after that
  // no longer has it.
  devices.key_pressed(SDLK_e, bindings, input);
  tick();
  EXPECT_EQ(input.taps(), std::vector<std::string>{"OpenDoor"});
  tick();
  EXPECT_TRUE(input.taps().empty());

  // Replaces the first key of an action the table already had, since this test added only the horn
  // and the door.
  ASSERT_TRUE(bindings.bind("Accelerate", 0, engine::keys::letter('k')));
  devices.key(SDLK_UP, true, bindings);
  tick();
  EXPECT_EQ(input.drive().throttle, 0.0f) << "Up is no longer bound";
  devices.key(SDLK_k, true, bindings);
  tick();
  EXPECT_EQ(input.drive().throttle, 1.0f);
  // Up and K are both still down, and this lets go of them without any key-up event.
  devices.release_keys();
  tick();
  EXPECT_EQ(input.drive().throttle, 0.0f);
}
