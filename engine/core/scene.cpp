/*
 * Carries a scene's components from Awake to OnDestroy and runs its timed handlers and coroutine
 * sequences. A new component joins the update and start lists; its Awake comes at once on an
 * active object, or when the outermost BuildGuard closes. Destroying only marks and queues, and
 * flush_destroys later runs the hooks and frees the memory, so the phases can walk raw pointers
 * meanwhile. Handlers and sequences sit in reusable slots, and one heap ordered by time refers to
 * them by index and id.
 */
#include "engine/core/scene.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/runtime.hpp"

namespace engine {

namespace {
// Wait times are sums of float frame times; a due time a hair above "now"
// counts as reached so that a 3 s wait fires on the frame at 3 s.
constexpr double kDueEpsilon = 1e-6;
}  // namespace

Scene::Scene(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

Scene::~Scene() {
  // The hooks run while all objects and services still exist; the memory is released afterwards.
  teardown();
  objects_.clear();
  services_.clear();
}

Scene::BuildGuard::BuildGuard(Scene& scene) : scene_(&scene) {
  ++scene_->build_depth_;
}
Scene::BuildGuard::~BuildGuard() {
  // Guards nest, and only the outermost wakes the objects. The depth is already 0 by then, so a
  // component added to an active object during an Awake wakes immediately.
  if (--scene_->build_depth_ == 0) scene_->finish_loading();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  GameObject& ref = *object;
  objects_.push_back(std::move(object));
  if (parent) {
    ref.parent_ = parent;
    parent->children_.push_back(&ref);
    // A child made under an inactive parent starts inactive, and its components wake when it is
    // activated.
    ref.active_in_hierarchy_ = parent->active_in_hierarchy_;
  }
  if (build_depth_ > 0) pending_awake_.push_back(ref.ref());
  return ref;
}

void Scene::destroy(GameObject& object) {
  if (tearing_down_ || object.destroy_requested_) return;
  std::vector<GameObject*> subtree;
  object.collect_subtree(subtree);
  for (GameObject* o : subtree) {
    // The whole subtree is marked now, which hides it from the finds and stops its updates, but
    // only its top is queued because flush_destroys collects the subtree again.
    o->destroy_requested_ = true;
    for (auto& c : o->components_) c->destroy_requested_ = true;
  }
  destroy_queue_.push_back(&object);
}

void Scene::destroy(Component& component) {
  if (tearing_down_ || component.destroy_requested_) return;
  component.destroy_requested_ = true;
  component_destroy_queue_.push_back(&component);
}

GameObject* Scene::find(std::string_view name, bool include_inactive) const {
  // Objects are searched in creation order, so among equal names the oldest match wins.
  for (const auto& o : objects_)
    if (o->name_ == name && !o->destroy_requested_ && (include_inactive || o->active_in_hierarchy_))
      return o.get();
  return nullptr;
}

GameObject* Scene::find_with_tag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->tag_ == tag && !o->destroy_requested_ && o->active_in_hierarchy_) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->tag_ == tag && !o->destroy_requested_ && o->active_in_hierarchy_) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> Scene::roots() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (!o->parent_ && !o->destroy_requested_) out.push_back(o.get());
  return out;
}

// --- lifecycle -------------------------------------------------------------

void Scene::register_component(Component& c) {
  components_.push_back(&c);
  unstarted_.push_back(&c);
  GameObject& o = c.game_object();
  if (build_depth_ > 0) {
    // An object may be queued several times, once on creation and again per component. awaken()
    // checks the flags on each component, so the repeats do nothing.
    pending_awake_.push_back(o.ref());
    return;
  }
  if (o.active_in_hierarchy_) {
    // Set before the call, so that an Awake which leads back into awaken() is not run twice.
    c.awoken_ = true;
    c.Awake();
    // Tested again because Awake may have disabled or destroyed the component or deactivated its
    // object.
    if (c.enabled_ && !c.destroy_requested_ && o.active_in_hierarchy_) enable_component(c);
  }
}

void Scene::awaken(GameObject& o) {
  // Components may be added while iterating; index, don't iterate.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // The object's activity is checked on each turn, since an earlier component's Awake may have
    // switched it off.
    if (c.destroy_requested_ || !o.active_in_hierarchy_) continue;
    if (!c.awoken_) {
      c.awoken_ = true;
      c.Awake();
    }
    if (c.enabled_ && !c.enabled_called_ && o.active_in_hierarchy_ && !c.destroy_requested_)
      enable_component(c);
  }
}

void Scene::finish_loading() {
  // Objects built together wake together, in creation order, after the
  // builder has set every field.
  std::vector<Ref<GameObject>> pending;
  // Taken out first because an Awake may build more objects, which refills pending_awake_ and
  // enters this method again. Inactive objects drop out here and wake through on_activated.
  pending.swap(pending_awake_);
  for (auto& r : pending)
    if (GameObject* o = r.get(); o && o->active_in_hierarchy_ && !o->destroy_requested_) awaken(*o);
}

void Scene::on_activated(GameObject& o) {
  if (build_depth_ > 0) {
    // New objects wake when the build ends; ones already awake react now.
    bool any_new = false;
    for (auto& c : o.components_) any_new |= !c->awoken_;
    if (any_new) pending_awake_.push_back(o.ref());
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.awoken_ && c.enabled_ && !c.enabled_called_ && !c.destroy_requested_)
        enable_component(c);
    }
    return;
  }
  awaken(o);
}

void Scene::on_deactivated(GameObject& o) {
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // Sequences end with their object's activation; handlers do not.
    kill_sequences_of(c);
    // enabled_called_ pairs the hooks: OnDisable goes only to components whose OnEnable has run.
    if (c.enabled_called_) disable_component(c);
  }
}

void Scene::enable_component(Component& c) {
  c.enabled_called_ = true;
  c.OnEnable();
}

void Scene::disable_component(Component& c) {
  c.enabled_called_ = false;
  c.OnDisable();
}

// Works in passes: started components leave the list, and those asleep, disabled or inactive go
// back for a later frame. It ends when a pass starts nothing; the limit of 64 ends a chain of
// Starts that keep adding components.
void Scene::run_starts() {
  // Components that a Start creates or activates start in the same frame,
  // before anyone's first Update.
  for (int pass = 0; pass < 64 && !unstarted_.empty(); ++pass) {
    std::vector<Component*> batch;
    batch.swap(unstarted_);
    bool started_any = false;
    for (Component* c : batch) {
      if (c->destroy_requested_ || c->started_) continue;
      if (!c->awoken_ || !c->enabled_ || !c->game_object().active_in_hierarchy_) {
        unstarted_.push_back(c);
        continue;
      }
      c->started_ = true;
      started_any = true;
      c->Start();
    }
    if (!started_any) break;
  }
}

namespace {
inline bool updatable(const Component* c) {
  // Entries can be null because flush_destroys blanks them instead of shifting the list. Requiring
  // started() means a component's first Update never comes before its Start.
  return c && c->enabled() && !c->destroy_requested() && c->started() &&
         c->game_object().active_in_hierarchy();
}
}  // namespace

void Scene::run_fixed(double dt) {
  // The size is read once, so components added during the loop are left out, and indexing stays
  // valid when the vector grows.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; updatable(c)) c->FixedUpdate();
  for (SceneService* s : ordered_services()) s->fixed_step(dt);
}

void Scene::run_updates() {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; updatable(c)) c->Update();
}

void Scene::run_late_updates() {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = components_[i]; updatable(c)) c->LateUpdate();
}

// Returns a copy, so a caller's loop is not disturbed if a service rebuilds the order. Services
// with equal order() keep their sequence in services_.
std::vector<SceneService*> Scene::ordered_services() {
  if (service_order_dirty_) {
    service_order_.clear();
    for (auto& [k, s] : services_) service_order_.push_back(s.get());
    std::stable_sort(service_order_.begin(), service_order_.end(),
                     [](SceneService* a, SceneService* b) { return a->order() < b->order(); });
    service_order_dirty_ = false;
  }
  return service_order_;
}

void Scene::run_services_input() {
  for (SceneService* s : ordered_services()) s->on_input();
}

void Scene::run_services_advance(double dt) {
  for (SceneService* s : ordered_services()) s->advance(dt);
}

void Scene::flush_destroys() {
  // Destroying may queue more (OnDestroy destroying others): loop.
  while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(component_destroy_queue_);
    for (Component* c : comps) {
      if (c->destroyed()) continue;
      // Pending work goes first so that nothing fires for a component on its way out. Refs to it
      // still work in both hooks and read null after expire().
      kill_sequences_of(*c);
      cancel_handlers_of(*c);
      if (c->enabled_called_) disable_component(*c);
      if (c->awoken_) c->OnDestroy();
      c->expire();
      auto& cs = c->owner_->components_;
      auto it = std::find_if(cs.begin(), cs.end(), [c](auto& p) { return p.get() == c; });
      // Blanked rather than erased, so the other components keep their index and update order.
      std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
      unstarted_.erase(std::remove(unstarted_.begin(), unstarted_.end(), c), unstarted_.end());
      if (it != cs.end()) cs.erase(it);  // frees the component
    }

    std::vector<GameObject*> roots;
    roots.swap(destroy_queue_);
    std::vector<GameObject*> doomed;
    for (GameObject* root : roots) {
      // Objects are freed further down, so a root that already expired in this batch can still be
      // asked.
      if (root->destroyed()) continue;
      std::vector<GameObject*> subtree;
      root->collect_subtree(subtree);
      // Two passes over the subtree: all its OnDisable calls come before its first OnDestroy, so
      // no hook meets a sibling that is half gone.
      for (GameObject* o : subtree)
        for (auto& c : o->components_) {
          kill_sequences_of(*c);
          cancel_handlers_of(*c);
          if (c->enabled_called_) disable_component(*c);
        }
      for (GameObject* o : subtree)
        for (auto& c : o->components_) {
          if (c->awoken_) c->OnDestroy();
          c->expire();
        }
      // Unlinked from a parent that may live on, which would otherwise keep a pointer to freed
      // memory.
      if (root->parent_) {
        auto& siblings = root->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), root), siblings.end());
        root->parent_ = nullptr;
      }
      for (GameObject* o : subtree) {
        o->expire();
        doomed.push_back(o);
      }
    }
    if (doomed.empty()) continue;
    // The lists hold raw pointers, so they must forget these components before objects_ releases
    // the owners.
    for (GameObject* o : doomed)
      for (auto& c : o->components_) {
        std::replace(components_.begin(), components_.end(), c.get(),
                     static_cast<Component*>(nullptr));
        unstarted_.erase(std::remove(unstarted_.begin(), unstarted_.end(), c.get()),
                         unstarted_.end());
      }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const auto& o) { return o->destroyed(); }),
                   objects_.end());
  }
  // Keep the update list dense.
  if (components_.size() > 64) {
    // Packs the list once more than a quarter is null: with 100 entries, 26 nulls trigger it and
    // 25 do not. Doing it here, after the phases, shifts no index that a loop is using.
    const auto nulls = std::count(components_.begin(), components_.end(), nullptr);
    if (static_cast<std::size_t>(nulls) * 4 > components_.size())
      components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                        components_.end());
  }
}

void Scene::teardown() {
  if (tearing_down_) return;
  // Set before any hook runs: from here destroy(), add_handler() and add_sequence() return at
  // once, so a hook cannot queue work for a dying scene.
  tearing_down_ = true;
  for (auto& s : sequences_)
    if (s.handle) {
      s.handle.destroy();
      s.handle = {};
    }
  sequences_.clear();
  handlers_.clear();
  timeline_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->enabled_called_) disable_component(*c);
  for (auto& o : objects_)
    for (auto& c : o->components_) {
      if (c->awoken_) c->OnDestroy();
      c->expire();
    }
  // Objects expire after the last hook, so an OnDestroy can still reach other objects through a
  // Ref, though components handled earlier already read null.
  for (auto& o : objects_) o->expire();
  components_.clear();
  unstarted_.clear();
}

// --- scheduled handlers and sequences ----------------------------------------

void Scene::push_timed(double due, bool is_sequence, std::size_t index, std::uint64_t id) {
  // The running order number breaks ties, so entries due at the same time run in the order they
  // were scheduled.
  timeline_.push_back(Timed{due, next_order_++, is_sequence, index, id});
  std::push_heap(timeline_.begin(), timeline_.end(), TimedLater{});
}

std::size_t Scene::alloc_handler() {
  if (!free_handlers_.empty()) {
    const std::size_t i = free_handlers_.back();
    free_handlers_.pop_back();
    return i;
  }
  handlers_.emplace_back();
  return handlers_.size() - 1;
}

std::size_t Scene::alloc_sequence() {
  if (!free_sequences_.empty()) {
    const std::size_t i = free_sequences_.back();
    free_sequences_.pop_back();
    return i;
  }
  sequences_.emplace_back();
  return sequences_.size() - 1;
}

void Scene::free_sequence(std::size_t index) {
  Running& s = sequences_[index];
  // Destroying the handle frees the coroutine's frame and its locals. The timeline entry stays
  // behind, and run_due discards it when it comes up.
  if (s.handle) s.handle.destroy();
  s = Running{};
  free_sequences_.push_back(index);
}

void Scene::add_handler(Component& owner, std::string name, double delay,
                        std::function<void()> fn) {
  if (tearing_down_ || !fn) return;
  const std::size_t i = alloc_handler();
  Handler& h = handlers_[i];
  // The Ref tells whether the owner still lives; the raw pointer serves only for comparison when
  // cancelling.
  h.owner = owner.ref();
  h.owner_raw = &owner;
  h.name = std::move(name);
  h.fn = std::move(fn);
  h.id = ++next_id_;
  h.live = true;
  ++live_handlers_;
  // A negative delay counts as 0. A zero delay set during Update runs in this frame's run_due; set
  // from within run_due, it waits for the next frame.
  push_timed(runtime_->time() + std::max(0.0, delay), false, i, h.id);
}

void Scene::cancel_handlers(const Component& owner, std::string_view name) {
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    Handler& h = handlers_[i];
    if (h.live && h.owner_raw == &owner && h.name == name) {
      // The slot is reusable at once. Its timeline entry is not searched for, as the id check in
      // run_due rejects it.
      h = Handler{};
      --live_handlers_;
      free_handlers_.push_back(i);
    }
  }
}

void Scene::cancel_handlers_of(const Component& owner) {
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    Handler& h = handlers_[i];
    if (h.live && h.owner_raw == &owner) {
      h = Handler{};
      --live_handlers_;
      free_handlers_.push_back(i);
    }
  }
}

bool Scene::has_handler(const Component& owner, std::string_view name) const {
  for (const Handler& h : handlers_)
    if (h.live && h.owner_raw == &owner && h.name == name) return true;
  return false;
}

void Scene::add_sequence(Component& owner, std::string name, Sequence seq) {
  if (tearing_down_ || !seq.valid()) return;
  if (!owner.game_object().active_in_hierarchy_) {
    runtime_->warn_once("sequence-inactive:" + name,
                        "sequence " + name + " not started: its object is inactive");
    return;
  }
  const std::size_t i = alloc_sequence();
  Running& r = sequences_[i];
  r.owner = owner.ref();
  r.owner_raw = &owner;
  r.name = std::move(name);
  // The scene owns the coroutine from here and must destroy the handle itself.
  r.handle = seq.release();
  r.id = ++next_id_;
  // Runs up to the first wait now, before add_sequence returns to its caller.
  resume(i, runtime_->time());
}

// `base` is the time the finished wait was due, not the time of the frame that noticed it, so that
// repeated waits do not drift.
void Scene::resume(std::size_t index, double base) {
  const std::uint64_t id = sequences_[index].id;
  // A running coroutine must not be destroyed, so a stop that arrives from inside it sets
  // `stopped`, and the slot is freed below once it has suspended.
  sequences_[index].resuming = true;
  sequences_[index].handle.resume();
  // The vector may have grown during resume: look the slot up again.
  Running& r = sequences_[index];
  if (r.id != id) return;
  r.resuming = false;
  auto& promise = r.handle.promise();
  if (promise.error) {
    try {
      // Rethrown to get at the message. The exception ends this sequence alone and does not reach
      // the frame loop.
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      runtime_->log().write("sequence " + r.name + " failed: " + e.what());
    } catch (...) {
      runtime_->log().write("sequence " + r.name + " failed");
    }
    free_sequence(index);
    return;
  }
  if (r.stopped || r.handle.done()) {
    free_sequence(index);
    return;
  }
  if (promise.wait_frame || promise.wait_seconds <= 0.0) {
    push_timed(runtime_->time(), true, index, id);  // the next frame
  } else {
    // A wait due at 10.00 but resumed at 10.01 that asks for 0.5 s is next due at 10.50, not
    // 10.51. The min covers an entry taken slightly early through kDueEpsilon.
    push_timed(std::min(base, runtime_->time()) + promise.wait_seconds, true, index, id);
  }
}

void Scene::stop_sequences(const Component& owner, std::string_view name) {
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    Running& r = sequences_[i];
    if (r.handle && !r.stopped && r.owner_raw == &owner && r.name == name) {
      if (r.resuming)
        r.stopped = true;  // freed once it suspends
      else
        free_sequence(i);
    }
  }
}

// Ignores the name, unlike stop_sequences, for an owner that is being destroyed or deactivated.
void Scene::kill_sequences_of(const Component& owner) {
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    Running& r = sequences_[i];
    if (r.handle && !r.stopped && r.owner_raw == &owner) {
      if (r.resuming)
        r.stopped = true;
      else
        free_sequence(i);
    }
  }
}

int Scene::count_sequences(const Component& owner, std::string_view name) const {
  int n = 0;
  for (const Running& r : sequences_)
    if (r.handle && !r.stopped && r.owner_raw == &owner && r.name == name) ++n;
  return n;
}

std::size_t Scene::pending_handler_count() const {
  return live_handlers_;
}

std::size_t Scene::running_sequence_count() const {
  std::size_t n = 0;
  for (const Running& r : sequences_)
    if (r.handle && !r.stopped) ++n;
  return n;
}

void Scene::run_due(double now) {
  // Work scheduled while this step runs waits for a later frame, so a zero
  // delay cannot loop within one frame.
  const std::uint64_t limit = next_order_;
  while (!timeline_.empty()) {
    // Copied, because the entry is popped and the work it starts may push new ones into the heap.
    const Timed top = timeline_.front();
    if (top.due > now + kDueEpsilon || top.order >= limit) {
      // The heap is ordered by due time, then order; entries made during this
      // step have higher order but may have earlier due times, so only stop
      // when the earliest entry is not yet due.
      if (top.due > now + kDueEpsilon) break;
      // Earliest is a fresh entry: set it aside and look further.
      std::pop_heap(timeline_.begin(), timeline_.end(), TimedLater{});
      timeline_.pop_back();
      // With the limit at 8, a handler that adds a zero delay creates order 8, already due. It is
      // parked here so the loop can reach older entries behind it.
      deferred_.push_back(top);
      continue;
    }
    std::pop_heap(timeline_.begin(), timeline_.end(), TimedLater{});
    timeline_.pop_back();
    if (top.is_sequence) {
      if (top.index >= sequences_.size()) continue;
      Running& r = sequences_[top.index];
      // A stopped sequence leaves its entry in the heap, and the slot may since hold another one;
      // the id tells them apart.
      if (r.id != top.id || !r.handle) continue;
      if (r.stopped || !r.owner) {
        free_sequence(top.index);
        continue;
      }
      resume(top.index, top.due);
    } else {
      if (top.index >= handlers_.size()) continue;
      Handler& h = handlers_[top.index];
      if (!h.live || h.id != top.id) continue;
      // The function is moved out and the slot released before the call, since it may add
      // handlers, which can reuse this slot or grow the vector and leave `h` dangling.
      std::function<void()> fn = std::move(h.fn);
      const bool alive = static_cast<bool>(h.owner);
      h = Handler{};
      --live_handlers_;
      free_handlers_.push_back(top.index);
      // Only the owner's existence counts: a handler still fires when its component is disabled or
      // its object inactive.
      if (alive) fn();
    }
  }
  // Put back with their original due time and order, so the next frame runs them in the order they
  // were scheduled among equals.
  for (const Timed& t : deferred_) {
    timeline_.push_back(t);
    std::push_heap(timeline_.begin(), timeline_.end(), TimedLater{});
  }
  deferred_.clear();
}

}  // namespace engine
