/*
 * Gives each model the hierarchy visibility of the entry at the same index, calling set_active
 * only on a difference.
 */
#include "game/menu/showroom_mirror.hpp"

void ShowroomMirror::Update() {
  for (std::size_t i = 0; i < entries.size() && i < models.size(); ++i) {
    engine::GameObject* entry = entries[i].get();
    engine::GameObject* model = models[i].get();
    if (!entry || !model) continue;
    if (model->active_self() != entry->active_in_hierarchy())
      model->set_active(entry->active_in_hierarchy());
  }
}
