/*
 * Turns button names into scene loads or a request to open the store page; a refused link is
 * reported once per URL and changes nothing else.
 */
#include "game/dialogs/mission_failed_dialog.hpp"

#include "engine/core/runtime.hpp"
#include "game/menu/links.hpp"

void MissionFailedDialog::Buttons(const std::string& name) {
  if (name == "Restart") {
    engine::load_scene("GamePlay");
  } else if (name == "Menu") {
    engine::load_scene("NewMenu");
  } else if (name == "RateUs") {
    const std::string url = links::store_page();
    if (!engine::application().open_url(url))
      engine::warn_once("link " + url, "refused to open link: " + url);
  }
}
