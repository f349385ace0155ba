#include "game/scenes/level_tiles.hpp"

#include <cstdio>
#include <string>

#include "game/menu/level_lock_notice.hpp"
#include "game/menu/main_menu.hpp"
#include "game/scenes/ui_kit.hpp"
#include "game/scenes/verdict_setup.hpp"

namespace scenes {
namespace {

// A small cloud with three drops, from the sheet's discs and bars: the
// sheet has no cell left for a rain icon of its own.
void build_rain_mark(engine::Scene& scene, engine::GameObject& mark) {
  const glm::vec4 cloud{0.88f, 0.9f, 0.94f, 1.0f}, drop{0.55f, 0.78f, 1.0f, 1.0f};
  const std::string& name = mark.name();
  ui::image(ui::rect(scene, mark, name + "CloudLeft", {-4, 4}, {12, 10}), cloud, "circle");
  ui::image(ui::rect(scene, mark, name + "CloudRight", {4, 5}, {14, 12}), cloud, "circle");
  ui::image(ui::rect(scene, mark, name + "CloudBase", {0, 1}, {20, 6}), cloud, "bar");
  for (int k = 0; k < 3; ++k)
    ui::image(ui::rect(scene, mark, name + "Drop" + std::to_string(k + 1),
                       {-6.0f + 6.0f * static_cast<float>(k), -7.0f}, {3, 7}),
              drop, "bar");
}

}  // namespace

void build_level_tiles(engine::Scene& scene, engine::GameObject& screen, MainMenu& menu,
                       const content::Content& content) {
  // Under the tiles, above the Play and Back buttons.
  auto& notice_panel =
      ui::anchored(scene, screen, "LevelLockNotice", {0.5f, 0}, {0, 112}, {640, 40});
  ui::image(notice_panel, {0, 0, 0, 0.6f}, "panel");
  auto& notice = notice_panel.add_component<LevelLockNotice>();
  notice.panel = &notice_panel;
  notice.text =
      &ui::label(scene, notice_panel, "LevelLockNoticeText", "", {0, 0}, {620, 40}, 24.0f);
  notice_panel.set_active(false);

  for (int i = 0; i < static_cast<int>(content.levels.size()); ++i) {
    const content::Level& level = content.levels[static_cast<std::size_t>(i)];
    const std::string n = std::to_string(i + 1);
    const glm::vec2 pos{-440.0f + 220.0f * static_cast<float>(i % 5),
                        140.0f - 140.0f * static_cast<float>(i / 5)};
    auto& b = ui::button(
        scene, screen, "Level" + n, "", pos, {200, 140}, [&menu, i] { menu.LevelSelection(i); },
        ui::kButtonBlue);
    b.set_local_scale({0.8f, 0.8f, 1.0f});
    // Narrow enough to leave the top right corner to the best stars.
    ui::label(scene, b, "Level" + n + "Number", n, {0, 38}, {64, 50}, 40.0f).bold = true;
    build_tile_stars(scene, b, "Level" + n, i);
    ui::label(scene, b, "Level" + n + "Title", level.title, {0, -2}, {184, 28}, 19.0f);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d", level.minutes, level.seconds);
    const glm::vec4 facts{1.0f, 0.92f, 0.6f, 1.0f};
    ui::label(scene, b, "Level" + n + "Clock", clock, {-46, -42}, {80, 26}, 19.0f, facts);
    ui::image(ui::rect(scene, b, "Level" + n + "CoinIcon", {10, -42}, {20, 20}), ui::kWhite,
              "coin");
    ui::label(scene, b, "Level" + n + "Fare", std::to_string(level.fair), {50, -42}, {60, 26},
              19.0f, facts)
        .align = engine::Text::Align::Left;
    // The weather in a row beside the number, under the stars: what the
    // drive will be like before it starts.
    float weather_x = -36.0f;
    if (level.night) {
      ui::image(ui::anchored(scene, b, "Level" + n + "Moon", {1, 1}, {weather_x, -24}, {22, 22}),
                {0.95f, 0.93f, 0.75f, 1.0f}, "moon");
      weather_x += 26.0f;
    }
    if (level.rain > 0.0f)
      build_rain_mark(
          scene, ui::anchored(scene, b, "Level" + n + "Rain", {1, 1}, {weather_x, -24}, {22, 22}));

    auto& lock = ui::full(scene, b, "Locked");
    // The title stays readable under the shade; the padlock sits in the
    // top left corner, clear of the number and the title.
    ui::image(lock, {0.05f, 0.05f, 0.08f, 0.6f}, "rounded");
    ui::image(ui::anchored(scene, lock, "Level" + n + "LockIcon", {0, 1}, {8, -8}, {26, 26}),
              ui::kWhite, "lock");
    // The tile itself is switched off while locked; its shade answers taps.
    lock.add_component<engine::Button>().on_click = [&notice, i] { notice.Show(i); };
    lock.set_active(i > 0);
    b.get_component<engine::Button>()->set_enabled(i == 0);
    menu.game_levels.push_back(&b);
  }
}

}  // namespace scenes
