// The game's own screens in a real window: the kerbside program renders
// each one to a PNG, and the test checks regions that only that screen
// paints (its buttons' colours, the HUD, the dialog's panel). Run under the
// display wrapper; skipped when the program lacks the options it needs.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace {

std::string program() {
  const char* p = std::getenv("KERBSIDE_PROGRAM");
  return p ? p : "";
}

std::string run_output(const std::string& command) {
  std::string out;
  if (std::FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

bool offers(const std::string& option) {
  // Appended, not joined with +: GCC 12 warns falsely (-Wrestrict) on a
  // literal joined to a temporary string.
  std::string cmd = "'";
  cmd += program();
  cmd += "' --help 2>&1";
  static const std::string help = run_output(cmd);
  return help.find(option) != std::string::npos;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Mean colour of a rectangle in 1280x720 pixels, y from the top.
  glm::vec3 mean(int x0, int y0, int x1, int y1) const {
    glm::dvec3 sum(0.0);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        sum += glm::dvec3(p[0], p[1], p[2]);
      }
    return n ? glm::vec3(sum / static_cast<double>(n)) : glm::vec3(0.0f);
  }
  // How many distinct coarse colours a region holds (a flat fill has one).
  int variety(int x0, int y0, int x1, int y1) const {
    std::vector<bool> seen(4096, false);
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        const int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
        if (!seen[static_cast<std::size_t>(key)]) {
          seen[static_cast<std::size_t>(key)] = true;
          ++count;
        }
      }
    return count;
  }
  float share_near(int x0, int y0, int x1, int y1, glm::vec3 c, float tolerance) const {
    int hit = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        hit += glm::length(glm::vec3(p[0], p[1], p[2]) - c) < tolerance;
      }
    return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
  }
  // The first and last column of a region holding a pixel near `c`
  // ({-1, -1} when none does): where a line of text starts and ends.
  glm::ivec2 columns_near(int x0, int y0, int x1, int y1, glm::vec3 c, float tolerance) const {
    glm::ivec2 span{-1, -1};
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        if (glm::length(glm::vec3(p[0], p[1], p[2]) - c) < tolerance) {
          if (span.x < 0) span.x = x;
          span.y = x;
          break;
        }
      }
    return span;
  }
  // Share of pixels on a thin, light, upright line: brighter than the pixels
  // three to either side (a rain streak against the street).
  float thin_light_share(int x0, int y0, int x1, int y1) const {
    auto level = [&](int x, int y) {
      const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
      return p[0] + p[1] + p[2];
    };
    int hit = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const int c = level(x, y);
        hit += c - level(x - 3, y) > 24 && c - level(x + 3, y) > 24;
      }
    return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
  }
};

const glm::vec3 kOrange{240, 160, 30}, kWhite{255, 255, 255};
// The way to go in the world: the arrow over the bus, the lit bay.
const glm::vec3 kGuideGreen{89, 255, 77};

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (program().empty() || !std::filesystem::exists(program()))
      GTEST_SKIP() << "no kerbside program";
    for (const char* o : {"--screenshot", "--frames", "--scene", "--level", "--script"})
      if (!offers(o)) GTEST_SKIP() << "kerbside has no " << o << " option yet";
  }
  // Runs the program with `args` and reads the screenshot back.
  Shot shoot(const std::string& name, const std::string& args) {
    const char* keep = std::getenv("KERBSIDE_SHOTS");
    const std::filesystem::path dir =
        keep && *keep ? keep : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(dir);
    const std::string png = (dir / ("screen_" + name + ".png")).string();
    std::filesystem::remove(png);
    std::string cmd = "'";
    cmd += program();
    cmd += "' --quiet --offline --screenshot '" + png + "' " + args + " 2>&1";
    const std::string out = run_output(cmd);
    Shot s;
    int channels = 0;
    unsigned char* px = stbi_load(png.c_str(), &s.width, &s.height, &channels, 4);
    if (!px) {
      ADD_FAILURE() << "no screenshot from: " << cmd << "\n" << out;
      return s;
    }
    s.rgba.assign(px, px + static_cast<std::size_t>(s.width * s.height * 4));
    stbi_image_free(px);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    return s;
  }
};

TEST_F(Screens, MenuGarageAndLevelScreen) {
  // The menu: the title in white at the top, the orange Play button.
  Shot s = shoot("menu", "--frames 30");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(380, 100, 900, 175, kWhite, 40.0f), 0.2f) << "title";
  EXPECT_GT(s.share_near(490, 290, 790, 370, kOrange, 50.0f), 0.6f) << "Play button";

  // The garage: a bus on show right of the stats panel, the orange Select
  // button under it, the stats panel on the left with green bars.
  s = shoot("garage", "--frames 100 --script 10:tap:PlayButton");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(680, 610, 900, 670, kOrange, 50.0f), 0.6f) << "Select button";
  EXPECT_LT(s.share_near(490, 290, 790, 370, kOrange, 50.0f), 0.1f)
      << "the menu's Play button is gone";
  const glm::vec3 bars = s.mean(175, 472, 270, 488);
  EXPECT_GT(bars.g, bars.r + 60.0f) << "stat bars";
  // The starter bus on the turntable in its yellow livery, under a white roof.
  const glm::vec3 flank = s.mean(690, 310, 780, 340);
  EXPECT_GT(flank.r, flank.b + 45.0f) << "the starter bus's yellow flank";
  EXPECT_GT(flank.g, flank.b + 35.0f);

  // The level screen: level 1 open (light blue), level 2 locked (dark).
  s = shoot("levels", "--frames 200 --script '10:tap:PlayButton;100:tap:SelectButton'");
  ASSERT_FALSE(s.rgba.empty());
  const glm::vec3 one = s.mean(140, 195, 180, 209), two = s.mean(360, 195, 400, 209);
  EXPECT_GT(one.b, 180.0f);
  EXPECT_LT(two.b, one.b - 60.0f);
  EXPECT_GT(s.share_near(820, 630, 1060, 690, kOrange, 50.0f), 0.6f) << "Play button";
  // The title's white letters centred on the frame.
  const glm::ivec2 title = s.columns_near(200, 90, 1080, 140, kWhite, 30.0f);
  EXPECT_NEAR((title.x + title.y) / 2, 640, 12) << "title from x " << title.x << " to " << title.y;
  // Level 6 rains: its cloud beside the number, where the dry level 7 has
  // only the tile's blue.
  const glm::vec3 rain = s.mean(234, 323, 252, 341), dry = s.mean(454, 323, 472, 341);
  EXPECT_GT(rain.r, dry.r + 20.0f) << "the rain mark";
}

TEST_F(Screens, TheGarageShowsEachBusInItsOwnLivery) {
  // The next bus along is the blue and white city bus, not the yellow one.
  const Shot s =
      shoot("garage_next", "--frames 140 --script '10:tap:PlayButton;60:tap:NextBusButton'");
  ASSERT_FALSE(s.rgba.empty());
  const glm::vec3 flank = s.mean(690, 310, 780, 340);
  EXPECT_GT(flank.b, flank.r + 40.0f) << "the second bus's blue flank";
  // Its price is more than the first run's coins: the Buy button is grey,
  // not the blue of one that would sell.
  const glm::vec3 buy = s.mean(680, 610, 900, 670);
  EXPECT_LT(buy.b - buy.r, 30.0f) << "a Buy button that looks ready to sell";
}

TEST_F(Screens, DrivingWithTheHud) {
  const Shot s =
      shoot("driving",
            "--scene GamePlay --level 2 --frames 240 --script '2:tap:ObjectiveOk;5:drive:0,1,0'");
  ASSERT_FALSE(s.rgba.empty());
  // The clock panel (dark, white digits), the yellow fuel bar, the green
  // health bar, the round minimap, and a city behind.
  EXPECT_GT(s.share_near(40, 106, 190, 151, kWhite, 60.0f), 0.05f) << "clock digits";
  const glm::vec3 fuel = s.mean(80, 191, 200, 211), health = s.mean(80, 238, 200, 258);
  EXPECT_GT(fuel.r, fuel.b + 80.0f);
  EXPECT_GT(health.g, health.r + 60.0f);
  EXPECT_GT(s.variety(50, 308, 170, 428), 12) << "the minimap's picture of the streets";
  const glm::vec3 sky = s.mean(560, 100, 720, 110);
  EXPECT_GT(sky.b, sky.r) << "daylight sky above the street";
  // The green chevron over the bus, between its roof and the route panel.
  EXPECT_GT(s.share_near(575, 212, 705, 302, kGuideGreen, 60.0f), 0.15f) << "the guide arrow";
}

TEST_F(Screens, TheCockpitFrameShowsTheDashboardAndBothMirrors) {
  if (!offers("--camera")) GTEST_SKIP() << "kerbside has no --camera option yet";
  const Shot s = shoot("cockpit",
                       "--camera cockpit --scene GamePlay --level 2 --frames 200 --script "
                       "'2:tap:ObjectiveOk;5:drive:0,1,0'");
  ASSERT_FALSE(s.rgba.empty());
  // The windscreen's header across the top, dark where the chase view
  // shows sky and buildings.
  const glm::vec3 header = s.mean(300, 20, 450, 60);
  EXPECT_LT(header.r + header.g + header.b, 3 * 45.0f) << "the windscreen's header";
  // The dashboard's dark panel at the bottom middle, the speed on it in
  // white and the yellow fuel gauge.
  EXPECT_GT(s.share_near(380, 591, 900, 597, {19, 20, 24}, 20.0f), 0.8f) << "dashboard panel";
  EXPECT_GT(s.share_near(540, 600, 700, 640, kWhite, 60.0f), 0.05f) << "the speed";
  const glm::vec3 fuel = s.mean(405, 688, 555, 698);
  EXPECT_GT(fuel.r, fuel.b + 80.0f) << "the fuel gauge";
  // Both mirrors: a dark housing round a rendered picture of the road behind.
  for (int x : {300, 780}) {
    EXPECT_GT(s.share_near(x + 1, 350, x + 6, 430, {13, 13, 15}, 12.0f), 0.8f)
        << "mirror housing at x " << x;
    EXPECT_GT(s.variety(x + 10, 346, x + 190, 434), 12) << "mirror picture at x " << x;
  }
}

TEST_F(Screens, TheNightLevelLightsWindowsAndShopsUnderADarkSky) {
  const Shot s =
      shoot("night_street", "--scene GamePlay --level 13 --frames 60 --script '2:tap:ObjectiveOk'");
  ASSERT_FALSE(s.rgba.empty());
  // The buildings beside the street: warm lit windows and shop fronts
  // among the dark walls.
  EXPECT_GT(s.share_near(800, 120, 1280, 620, {230, 205, 140}, 75.0f), 0.05f) << "lit windows";
  const glm::vec3 sky = s.mean(420, 100, 540, 200);
  EXPECT_LT(sky.r + sky.g + sky.b, 3 * 70.0f) << "a dark night sky";
  EXPECT_GT(s.share_near(575, 212, 705, 302, kGuideGreen, 60.0f), 0.15f)
      << "the guide arrow, as bright by night";
}

TEST_F(Screens, TheNextStopsBayLightsUpAsTheBusComesNear) {
  // Level 11's first stop is straight down the street from the start: some
  // 30 m short of it the bay's green gate stands over the road beyond the
  // bus, and the arrow has handed over to it.
  const Shot s = shoot("bay_near",
                       "--scene GamePlay --level 11 --frames 420 --script "
                       "'2:tap:ObjectiveOk;5:drive:0,1,0;300:drive:0,0,1'");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(605, 240, 675, 325, kGuideGreen, 60.0f), 0.1f) << "the lit bay's gate";
  EXPECT_LT(s.share_near(570, 205, 710, 240, kGuideGreen, 60.0f), 0.02f)
      << "the arrow over the bus so near the stop";
}

TEST_F(Screens, ARainyLevelRainsUnderAGreySky) {
  const Shot s =
      shoot("rain_street", "--scene GamePlay --level 6 --frames 60 --script '2:tap:ObjectiveOk'");
  ASSERT_FALSE(s.rgba.empty());
  // Light streaks falling between the camera and the bus, seen against the
  // dark glass of its back (a dry street shows none there).
  EXPECT_GT(s.thin_light_share(565, 480, 715, 600), 0.001f) << "rain streaks";
  const glm::vec3 sky = s.mean(560, 100, 720, 110);
  EXPECT_LT(sky.b - sky.r, 15.0f) << "a grey rain sky, not a blue one";
}

TEST_F(Screens, OnScreenSteeringIsNotUnderTheHud) {
  if (!offers("--mobile")) GTEST_SKIP() << "kerbside has no --mobile option yet";
  const Shot s = shoot("mobile",
                       "--mobile --scene GamePlay --level 2 --frames 60 --script "
                       "'2:tap:ObjectiveOk'");
  ASSERT_FALSE(s.rgba.empty());
  // Both steering arrows (white, bottom left at x 110 and 290) are drawn in
  // the open, not hidden under the minimap or the map button.
  for (int x : {110, 290}) {
    const glm::vec3 arrow = s.mean(x - 6, 604, x + 6, 616);
    EXPECT_GT(arrow.r + arrow.g + arrow.b, 3 * 120.0f) << "arrow at x " << x;
  }
}

TEST_F(Screens, LargeMapFitsTheWholeCityToItsFrame) {
  const Shot s = shoot("largemap",
                       "--scene GamePlay --level 2 --frames 60 --script "
                       "'2:tap:ObjectiveOk;10:tap:MapButton'");
  ASSERT_FALSE(s.rgba.empty());
  // The street across the middle of the city reaches close to both sides
  // of the 700-wide frame (x 290..990): asphalt there, not grass around a
  // small city.
  for (int x : {385, 875}) {
    const glm::vec3 street = s.mean(x, 382, x + 20, 394);
    EXPECT_LT(street.g - street.r, 30.0f) << "grass instead of street at x " << x;
  }
  // The player's yellow arrow is where level 2 starts (east of the middle,
  // on the cross street), not at the frame's centre; the route's blue line
  // runs from it. At the centre the colour is matched closely: the awnings
  // seen from above there are a nearby yellow.
  const glm::vec3 arrow{255, 230, 51};
  EXPECT_LT(s.share_near(630, 350, 650, 370, arrow, 12.0f), 0.02f) << "an arrow left at the centre";
  EXPECT_GT(s.share_near(770, 390, 794, 408, arrow, 60.0f), 0.06f) << "no arrow at the bus";
  EXPECT_GT(s.share_near(800, 392, 880, 404, {51, 191, 255}, 70.0f), 0.2f) << "no route line";
}

TEST_F(Screens, ParkedStopAndMissionComplete) {
  if (!offers("--until")) GTEST_SKIP() << "kerbside has no --until option yet";
  // Parked in the first stop's bay: the door button shown (orange, right).
  Shot s = shoot("parked", "--autoplay 2 --until parked --frames 150");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(1100, 360, 1230, 490, kOrange, 50.0f), 0.5f) << "door button";
  const glm::vec3 shut_leaf = s.mean(622, 380, 640, 395);
  // The door pressed: the middle door's back leaf swings out over the
  // road, its yellow panel where the road showed beside the shut door.
  const Shot open =
      shoot("doors_open", "--autoplay 2 --until parked --frames 100 --script 10:tap:OpenDoor");
  ASSERT_FALSE(open.rgba.empty());
  const glm::vec3 leaf = open.mean(622, 380, 640, 395);
  EXPECT_GT(leaf.r - leaf.b, 60.0f) << "an open door leaf";
  EXPECT_LT(shut_leaf.r - shut_leaf.b, 40.0f) << "no leaf out while the doors are shut";
  // The level done: the complete dialog's dark panel over a dimmed street,
  // its orange action button.
  s = shoot("complete", "--autoplay 2 --until complete --frames 60");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(280, 160, 1000, 560, {30, 35, 50}, 40.0f), 0.3f) << "dialog panel";
  EXPECT_GT(s.share_near(280, 160, 1000, 620, kOrange, 50.0f), 0.02f) << "an orange button";
}

}  // namespace

TEST_F(Screens, TheSettingsScreenFromThePauseShowsItsSlidersAndKeys) {
  // Master volume one step down: its bar stops short of the end.
  Shot s = shoot("settings_general",
                 "--scene GamePlay --level 2 --frames 90 --script "
                 "'2:tap:ObjectiveOk;10:back;20:tap:Settings;30:tap:MasterVolumeDown'");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(390, 120, 630, 170, kOrange, 50.0f), 0.6f) << "the General tab, chosen";
  const glm::vec3 kBar{51, 133, 219};
  EXPECT_GT(s.share_near(510, 200, 680, 230, kBar, 40.0f), 0.5f) << "the filled part of the bar";
  EXPECT_LT(s.share_near(720, 200, 740, 230, kBar, 40.0f), 0.1f) << "the last tenth empty";
  s = shoot("settings_keys",
            "--scene GamePlay --level 2 --frames 90 --script "
            "'2:tap:ObjectiveOk;10:back;20:tap:Settings;30:tap:Keys'");
  ASSERT_FALSE(s.rgba.empty());
  EXPECT_GT(s.share_near(650, 120, 890, 170, kOrange, 50.0f), 0.6f) << "the Keys tab, chosen";
  EXPECT_GT(s.share_near(312, 235, 412, 265, kBar, 40.0f), 0.4f) << "a key button";
  EXPECT_GT(s.share_near(330, 240, 395, 260, kWhite, 60.0f), 0.03f) << "its key's name";
}

TEST_F(Screens, TheSkyStaysBlueWithTheShortestDrawDistance) {
  // Graphics at Low draws only 180 m: the sky dome must still fill the sky
  // above the street, not leave the pale background showing through it.
  const std::string prefs =
      (std::filesystem::temp_directory_path() / "screen_sky_prefs.db").string();
  std::filesystem::remove(prefs);
  const Shot s =
      shoot("sky_low", "--prefs '" + prefs +
                           "' --scene GamePlay --level 2 --frames 90 --script "
                           "'2:tap:ObjectiveOk;10:back;20:tap:Settings;30:tap:GraphicsQualityDown;"
                           "40:tap:GraphicsQualityDown;50:back;60:tap:Resume'");
  std::filesystem::remove(prefs);
  ASSERT_FALSE(s.rgba.empty());
  const glm::vec3 sky = s.mean(440, 85, 540, 115);
  EXPECT_GT(sky.b - sky.r, 60.0f) << "blue sky over the street, not the pale background";
}
