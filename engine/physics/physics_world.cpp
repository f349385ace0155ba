/*
 * Keeps a Bullet world in step with a scene's rigid bodies, colliders and level geometry, and
 * turns Bullet's contact manifolds into enter and exit calls on components. Attaching a component
 * only queues it; flush later builds the Bullet objects, bodies before colliders, so that a
 * collider can find the body it belongs to. A fixed step copies scene edits into Bullet, runs the
 * hooks, simulates, copies dynamic poses back, compares the manifolds with the known pairs, and
 * calls handlers last, when nothing is being walked. Proxies tie a Bullet object to its component
 * and carry the last values copied across, so an edit shows up as a difference. Reference-counted
 * object ids decide which parts belong together and whether a contact is new.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "engine/core/game_object.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/crowd_broadphase.hpp"

namespace engine {

namespace physics_detail {

namespace {

bool moving(Kind k) {
  return k == Kind::Dynamic || k == Kind::Kinematic;
}

// Which kinds of things meet at all. Static things never meet each other;
// kinematic bodies meet dynamic ones and triggers; triggers meet movers only.
bool kinds_meet(Kind a, Kind b) {
  if (a == Kind::Dynamic || b == Kind::Dynamic) return true;
  if (a == Kind::Trigger && b == Kind::Kinematic) return true;
  if (b == Kind::Trigger && a == Kind::Kinematic) return true;
  // What falls through is any mix of static, level and kinematic things, two triggers, or a
  // trigger with something that does not move.
  return false;
}

// A copy of the collider fields that the Bullet objects are built from. pre_step compares it with
// the live collider, so game code can write the fields directly and the change is still picked up
// at the next step.
struct ColliderKey {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 dims{0.0f};
  int direction = 1;
  bool trigger = false;
  int layer = 0;
  float friction = 0.0f;
  float restitution = 0.0f;
  bool operator==(const ColliderKey& o) const {
    return shape == o.shape && center == o.center && dims == o.dims && direction == o.direction &&
           trigger == o.trigger && layer == o.layer && friction == o.friction &&
           restitution == o.restitution;
  }
};

// The sizes of the three shapes share dims, and slots a shape does not use stay zero, so comparing
// whole keys works for each of them. A sphere of radius 0.5 gives (0.5, 0, 0); a capsule of radius
// 0.5 and height 2 gives (0.5, 2, 0).
ColliderKey key_of(const Collider& c) {
  ColliderKey k;
  k.shape = c.shape();
  k.center = c.center;
  switch (k.shape) {
    case ColliderShape::Box:
      k.dims = static_cast<const BoxCollider&>(c).size;
      break;
    case ColliderShape::Sphere:
      k.dims = glm::vec3(static_cast<const SphereCollider&>(c).radius, 0, 0);
      break;
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      k.dims = glm::vec3(cap.radius, cap.height, 0);
      k.direction = cap.direction;
      break;
    }
  }
  k.trigger = c.is_trigger;
  k.layer = c.layer;
  k.friction = c.friction;
  k.restitution = c.restitution;
  return k;
}

// Builds the shape with the scale baked into its sizes. The scale's sign is dropped, so a mirrored
// object gets the same shape, and sizes have a floor of 0.005 so that a zero size or scale does
// not give a degenerate shape. The caller owns the result and must keep it alive as long as a
// Bullet object points to it.
std::unique_ptr<btCollisionShape> make_shape(const Collider& c, const glm::vec3& scale_in) {
  const glm::vec3 scale = glm::abs(scale_in);
  switch (c.shape()) {
    case ColliderShape::Box: {
      // Bullet takes half sizes: size (2, 1, 1) with scale (1, -2, 1) gives (1, 1, 0.5).
      const glm::vec3 half = glm::max(
          glm::abs(static_cast<const BoxCollider&>(c).size) * scale * 0.5f, glm::vec3(0.005f));
      auto box = std::make_unique<btBoxShape>(to_bt(half));
      // Keep the margin inside thin boxes.
      box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
      return box;
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under scale (1, 3,
      // 2) becomes 1.5.
      const float s = std::max({scale.x, scale.y, scale.z});
      return std::make_unique<btSphereShape>(
          std::max(0.005f, static_cast<const SphereCollider&>(c).radius * s));
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const int axis = std::clamp(cap.direction, 0, 2);
      const float along = scale[axis];
      // The two axes other than the capsule's own, found by wrapping round: for axis 1 these are 2
      // and 0. The thicker one sets the radius.
      const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float r = std::max(0.005f, cap.radius * across);
      // The collider's height includes both round caps, while Bullet wants only the straight part
      // between them. Radius 0.5 and height 2 leave 1; radius 0.5 and height 0.8 would leave -0.2,
      // so the length is held at 0 and the capsule becomes a sphere.
      const float cyl = std::max(0.0f, cap.height * along - 2.0f * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
  }
  return std::make_unique<btEmptyShape>();
}

btTransform make_transform(const glm::vec3& p, const glm::quat& q) {
  return btTransform(to_bt(q), to_bt(p));
}

// Judges candidate pairs for Bullet's pair cache before a manifold exists, so a refused pair costs
// no contact work. Once it is set, its answer stands in for Bullet's own group and mask test.
struct Filter : btOverlapFilterCallback {
  const std::uint32_t* masks = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Proxy* a = proxy_of(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Proxy* b = proxy_of(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;  // foreign objects (none today) keep Bullet's rules
    if (!kinds_meet(a->kind, b->kind)) return false;
    // A trigger carried by a body is given the body's object and so the same id, which keeps the
    // two from meeting. Id 0 stands for level geometry without an owner and must not count as a
    // match.
    if (a->event_id != 0 && a->event_id == b->event_id) return false;  // an object's own parts
    // Layers are clamped to 0..31 wherever a proxy gets one, so the index and the shift stay in
    // range. One direction is enough, because set_layer_collision writes both.
    return (masks[a->layer] >> b->layer) & 1u;
  }
};

// A contact that has begun and not yet ended; a is the object with the lower id. seen holds the
// last step in which a manifold with contacts backed the pair, and a pair whose seen falls behind
// the current step has ended.
struct PairState {
  Ref<GameObject> a, b;
  Ref<Collider> ca, cb;
  bool suppress_exit = false;
  std::uint64_t seen = 0;
};

// A handler call waiting for delivery. It holds references rather than pointers, because an
// earlier handler in the same step may destroy what a later event names.
struct Event {
  enum Type { TriggerEnter, TriggerExit, CollisionEnter } type = TriggerEnter;
  Ref<GameObject> receiver;
  Ref<GameObject> other;
  Ref<Collider> other_collider;
  // An empty other_collider can mean that there was none or that it has been destroyed since. This
  // flag tells the two apart, and only the second makes fixed_step drop the event.
  bool other_has_collider = false;
  Ref<Rigidbody> other_body;
  glm::vec3 relative_velocity{0.0f};
  std::vector<ContactPoint> contacts;
};

}  // namespace

struct Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  CrowdBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Must stay below the four parts it points to, so that they are built before it and destroyed
  // after it.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  std::uint32_t masks[32];

  // Held by pointer because components and Bullet's user pointers keep raw Proxy addresses, which
  // must not change when the vector grows.
  std::vector<std::unique_ptr<Proxy>> proxies;  // component proxies, creation order
  std::map<int, std::unique_ptr<Proxy>> level;
  int next_level = 1;
  // Boxes with exactly equal half extents share one shape. The map keeps its own reference, so a
  // shape stays for reuse after the last box using it has been removed.
  std::map<std::tuple<float, float, float>, std::shared_ptr<btCollisionShape>> box_shapes;

  std::vector<Rigidbody*> dirty_bodies;
  std::vector<Collider*> dirty_colliders;
  std::vector<std::pair<Collider*, ColliderKey>> live_colliders;
  std::uint64_t enable_counter = 0;

  struct Id {
    std::uint64_t id;
    int refs;
  };
  // refs counts the proxies that report events for the object. The id lives as long as that count
  // is above zero.
  std::unordered_map<const GameObject*, Id> ids;
  // Ids are not reused, so an object that leaves and comes back gets a new one and cannot match a
  // pair from its earlier stay. Counting starts at 1 because 0 means no object.
  std::uint64_t next_id = 1;

  // (lower id, higher id, is trigger) -> state
  std::map<std::tuple<std::uint64_t, std::uint64_t, bool>, PairState> pairs;
  std::vector<Event> events;
  std::uint64_t steps = 0;
  std::vector<std::pair<int, std::function<void(double)>>> hooks;
  int next_hook = 1;

  Impl() {
    for (auto& m : masks) m = 0xFFFFFFFFu;
    filter.masks = masks;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Level geometry never moves and static colliders refresh their own box
    // when moved (see sync), so only moving bodies need their boxes redone
    // each step.
    world.setForceUpdateAllAabbs(false);
  }

  // Each call must be matched by one release. A body with one trigger on a child object acquires
  // the same object twice: both get the same id and refs is 2, so removing the trigger alone
  // leaves the id in place.
  std::uint64_t acquire(GameObject* o) {
    if (!o) return 0;
    auto [it, fresh] = ids.try_emplace(o, Id{0, 0});
    if (fresh) it->second.id = next_id++;
    ++it->second.refs;
    return it->second.id;
  }
  // True when the object no longer has anything in the world.
  bool release(GameObject* o) {
    auto it = ids.find(o);
    if (it == ids.end()) return false;
    if (--it->second.refs > 0) return false;
    ids.erase(it);
    return true;
  }

  // Does nothing if the proxy is already in. The kind is read here to choose the broadphase group,
  // so a body that switches between kinematic and dynamic has to leave the world and be added
  // again, as rebuild_body does.
  void add_to_world(Proxy& p) {
    if (p.in_world) return;
    // Kinematic bodies meet only dynamic bodies and triggers (kinds_meet):
    // they join the broadphase's crowd, which never pairs them with each other.
    if (p.rigid)
      world.addRigidBody(p.rigid, p.kind == Kind::Kinematic ? 1 | CrowdBroadphase::kCrowdGroup : 1,
                         -1);
    else
      world.addCollisionObject(p.object.get(), 1, -1);
    p.in_world = true;
  }
  void remove_from_world(Proxy& p) {
    if (!p.in_world) return;
    if (p.rigid)
      world.removeRigidBody(p.rigid);
    else
      world.removeCollisionObject(p.object.get());
    p.in_world = false;
  }
};

btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& w) {
  return w.impl().world;
}

namespace {
// Slab test of a segment against an axis-aligned box about the origin.
bool ray_box(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& t_hit,
             btVector3& normal) {
  const btVector3 d = to - from;
  // t0 to t1 is the stretch of the segment inside the slabs tested so far, and axis is the slab
  // entered last, whose face is the one hit. From (-3, 0, 0) to (1, 0, 0) against half sizes of 1,
  // the x slab gives 0.5 to 1, so the hit is at 0.5 with normal (-1, 0, 0).
  btScalar t0 = 0, t1 = 1;
  int axis = -1;
  btScalar sign = 1;
  for (int i = 0; i < 3; ++i) {
    // The segment runs along this slab, so dividing by d would give no useful bounds. Inside the
    // slab it sets no limit; outside, the box is missed.
    if (btFabs(d[i]) < btScalar(1e-12)) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar a = (-half[i] - from[i]) / d[i];
    btScalar b = (half[i] - from[i]) / d[i];
    btScalar s = -1;
    // Travelling toward negative values, the segment enters through the positive face, so the
    // bounds change places and the normal turns with them.
    if (a > b) std::swap(a, b), s = 1;
    if (a > t0) t0 = a, axis = i, sign = s;
    if (b < t1) t1 = b;
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;  // starts inside: no surface crossed on the way in
  t_hit = t0;
  normal = btVector3(0, 0, 0);
  normal[axis] = sign;
  return true;
}

// Tests the objects whose bounds the ray meets and keeps the nearest hit. Boxes and planes are
// solved directly, and other shapes go through Bullet's own ray test. accept is asked first, so a
// filtered object costs nothing more and cannot hide one behind it.
struct BroadRay : btBroadphaseRayCallback {
  btVector3 from, to;
  const std::function<bool(const btCollisionObject&)>* accept = nullptr;
  RayHit* hit = nullptr;
  bool found = false;

  // Stores a new nearest hit. Lowering hit->fraction is what makes later candidates beat this one.
  // The normal is stored as it comes, and ray_test normalises it once at the end.
  void take(const btCollisionObject* o, btScalar f, const btVector3& n, int child) {
    hit->fraction = f;
    hit->object = o;
    hit->point = from.lerp(to, f);
    hit->normal = n;
    hit->child = child;
    found = true;
  }

  bool process(const btBroadphaseProxy* bp) override {
    const auto* o = static_cast<const btCollisionObject*>(bp->m_clientObject);
    if (!(*accept)(*o)) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const auto* box = static_cast<const btBoxShape*>(shape);
      // The ray is moved into the box's frame instead of the box into the world. A rigid transform
      // keeps fractions along the segment, so f compares directly with hits on other objects; the
      // normal only needs rotating back.
      const btTransform inv = t.inverse();
      btScalar f;
      btVector3 n;
      if (ray_box(inv * from, inv * to, box->getHalfExtentsWithMargin(), f, n) && f < hit->fraction)
        take(o, f, t.getBasis() * n, -1);
      return true;
    }
    if (shape->getShapeType() == STATIC_PLANE_PROXYTYPE) {
      const auto* plane = static_cast<const btStaticPlaneShape*>(shape);
      const btVector3 n = t.getBasis() * plane->getPlaneNormal();
      // Moves the plane equation into world space, where a and b become the signed distances of
      // the two ends. For a floor at y = 0 and a ray from y = 3 to y = -1 they are 3 and -1, so
      // the hit is at 3 / 4. A ray starting behind the plane does not hit it.
      const btScalar c = plane->getPlaneConstant() + n.dot(t.getOrigin());
      const btScalar a = n.dot(from) - c, b = n.dot(to) - c;
      if (a >= 0 && b < 0) {
        const btScalar f = a / (a - b);
        if (f < hit->fraction) take(o, f, n, -1);
      }
      return true;
    }
    // Bullet reports the child of a compound through the triangle index, and the stock callback
    // does not keep it. It is stored here so that raycast can name the member collider. For a mesh
    // the same field is a triangle, which is why it is passed on only for compounds.
    struct Single : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      int child = -1;
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world_normal) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, world_normal);
      }
    } single(from, to);
    // Starting from the best fraction so far lets Bullet discard surfaces farther away than a hit
    // already found.
    single.m_closestHitFraction = hit->fraction;
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(o), shape, t, single);
    if (single.hasHit() && single.m_closestHitFraction < hit->fraction)
      take(o, single.m_closestHitFraction, single.m_hitNormalWorld,
           shape->isCompound() ? single.child : -1);
    return true;
  }
};
}  // namespace

// Finds the nearest accepted surface between from and to. hit is meaningful only when the result
// is true. hit.fraction starts at 1 and a hit must be below it, so a surface exactly at the far
// end does not count.
bool ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              const std::function<bool(const btCollisionObject&)>& accept, RayHit& hit) {
  BroadRay cb;
  cb.from = from;
  cb.to = to;
  cb.accept = &accept;
  cb.hit = &hit;
  hit.fraction = 1;
  btVector3 dir = to - from;
  const btScalar len = dir.length();
  if (len <= 0) return false;
  dir /= len;
  for (int i = 0; i < 3; ++i) {
    // The tree's box test multiplies by the inverse direction, so a zero component gets a huge
    // number instead of a division by zero. For a ray straight down, the inverse is (large, -1,
    // large) and only the y sign is set.
    cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
  }
  // The direction was made unit length above, so the ray's limit is the segment's length and not
  // 1.
  cb.m_lambda_max = len;
  world.getBroadphase()->rayTest(from, to, cb);
  if (cb.found) hit.normal.normalize();
  return cb.found;
}

}  // namespace physics_detail

using namespace physics_detail;

namespace {

void collider_world_pose(const Collider& c, glm::vec3& pos, glm::quat& rot) {
  const GameObject& o = c.game_object();
  rot = o.rotation();
  pos = c.center == glm::vec3(0.0f) ? o.position() : o.transform_point(c.center);
}

// One multiplier per world axis, 0 where frozen and 1 where free: FreezePositionY alone gives (1,
// 0, 1). It serves as Bullet's linear or angular factor and also strips velocity along frozen
// axes.
glm::vec3 factor(RigidbodyConstraints c, bool rotation) {
  using RC = RigidbodyConstraints;
  if (rotation)
    return glm::vec3(any(c & RC::FreezeRotationX) ? 0.f : 1.f,
                     any(c & RC::FreezeRotationY) ? 0.f : 1.f,
                     any(c & RC::FreezeRotationZ) ? 0.f : 1.f);
  return glm::vec3(any(c & RC::FreezePositionX) ? 0.f : 1.f,
                   any(c & RC::FreezePositionY) ? 0.f : 1.f,
                   any(c & RC::FreezePositionZ) ? 0.f : 1.f);
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene), impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // The scene has disabled every component by now, so only level geometry
  // is left; Bullet's world tidies the broadphase handles of what is still in
  // it, so everything leaves before the objects go.
  for (auto& p : impl_->proxies) impl_->remove_from_world(*p);
  for (auto& [h, p] : impl_->level) impl_->remove_from_world(*p);
  impl_->proxies.clear();
  impl_->level.clear();
}

void PhysicsWorld::set_gravity(const glm::vec3& g) {
  impl_->world.setGravity(to_bt(g));
  // A body may have given up gravity since pre_step last set its Bullet flag, in which case the
  // call above has just handed it the new value. Zeroing it here holds until pre_step catches up.
  for (auto& p : impl_->proxies)
    if (p->rigid && p->body && !p->body->use_gravity) p->rigid->setGravity(btVector3(0, 0, 0));
}

glm::vec3 PhysicsWorld::gravity() const {
  return to_glm(impl_->world.getGravity());
}

void PhysicsWorld::set_layer_collision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  // Both directions are written because a pair can reach the filter in either order. Layers 2 and
  // 5 set bit 5 of masks[2] and bit 2 of masks[5].
  auto set = [&](int x, int y) {
    if (collide)
      impl_->masks[x] |= (1u << y);
    else
      impl_->masks[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  // Pairs already found were judged by the old rule.
  auto& objs = impl_->world.getCollisionObjectArray();
  // Refreshing recreates the broadphase proxy with its old group and mask, so pairs are found and
  // filtered again and kinematic bodies stay in the crowd. The cost grows with the number of
  // objects in the world, so this is for setup rather than each step.
  for (int i = 0; i < objs.size(); ++i) impl_->world.refreshBroadphaseProxy(objs[i]);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->masks[a] >> b) & 1u;
}

// --- level geometry ------------------------------------------------------------

namespace {
std::unique_ptr<Proxy> level_proxy(Impl& impl, const StaticOptions& o) {
  auto p = std::make_unique<Proxy>();
  p->kind = Kind::Level;
  p->layer = std::clamp(o.layer, 0, 31);
  // Only an owned piece takes an id. collect_events passes over id 0, so level geometry without an
  // owner collides but raises no events.
  if (o.owner) {
    p->event_object = o.owner;
    p->event_ref = o.owner->ref();
    p->event_id = impl.acquire(o.owner);
  }
  return p;
}

// Mass 0 makes the body static. The body keeps a bare pointer to the shape and the proxy's address
// as its user pointer, so the proxy must already be on the heap and must hold the shape, its own
// or shared.
void finish_level(Impl& impl, Proxy& p, btCollisionShape* shape, const btTransform& t,
                  const StaticOptions& o) {
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
  info.m_friction = o.friction;
  info.m_restitution = o.restitution;
  info.m_startWorldTransform = t;
  auto* body = new btRigidBody(info);
  p.object.reset(body);
  p.rigid = body;
  body->setUserPointer(&p);
  impl.add_to_world(p);
}
}  // namespace

int PhysicsWorld::add_static_box(const glm::vec3& center, const glm::vec3& half_extents,
                                 const glm::quat& rotation, const StaticOptions& options) {
  const glm::vec3 h = glm::max(glm::abs(half_extents), glm::vec3(0.005f));
  auto p = level_proxy(*impl_, options);
  // Looking up a new size creates an empty entry, which the branch below fills through this
  // reference. Many crates of one size therefore cost one shape.
  auto& shape = impl_->box_shapes[{h.x, h.y, h.z}];
  if (!shape) {
    auto box = std::make_shared<btBoxShape>(to_bt(h));
    // Bullet keeps a box's outer size when its margin changes, so this only limits how much of the
    // box is margin. A smallest half extent of 0.02 gives 0.01, and anything from 0.08 up gives
    // 0.04.
    box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
    shape = box;
  }
  p->shared_shape = shape;
  finish_level(*impl_, *p, shape.get(), make_transform(center, rotation), options);
  const int handle = impl_->next_level++;
  impl_->level.emplace(handle, std::move(p));
  return handle;
}

int PhysicsWorld::add_static_plane(const glm::vec3& normal, const glm::vec3& point,
                                   const StaticOptions& options) {
  const glm::vec3 n = glm::normalize(normal);
  auto p = level_proxy(*impl_, options);
  // Bullet describes a plane as normal · x = constant. Normal (0, 2, 0) through (5, 3, 0) becomes
  // (0, 1, 0) with constant 3. The normal must not be zero, as it is normalised above.
  p->shape = std::make_unique<btStaticPlaneShape>(to_bt(n), glm::dot(n, point));
  finish_level(*impl_, *p, p->shape.get(), btTransform::getIdentity(), options);
  const int handle = impl_->next_level++;
  impl_->level.emplace(handle, std::move(p));
  return handle;
}

int PhysicsWorld::add_static_mesh(const std::vector<glm::vec3>& vertices,
                                  const std::vector<int>& indices, const StaticOptions& options) {
  // 0 is free to mean failure because handles start at 1.
  if (vertices.empty() || indices.size() < 3) return 0;
  auto p = level_proxy(*impl_, options);
  for (const glm::vec3& v : vertices)
    p->mesh_vertices.insert(p->mesh_vertices.end(), {v.x, v.y, v.z});
  // Leftover indices that do not make a whole triangle are dropped: 8 indices keep 6. The rest are
  // passed on as given, so they must lie within vertices.
  p->mesh_indices.assign(indices.begin(), indices.end() - indices.size() % 3);
  // The array points into the proxy's two vectors instead of copying them. They must not be
  // resized or freed while the mesh shape exists.
  p->mesh = std::make_unique<btTriangleIndexVertexArray>(
      int(p->mesh_indices.size() / 3), p->mesh_indices.data(), int(3 * sizeof(int)),
      int(vertices.size()), p->mesh_vertices.data(), int(3 * sizeof(float)));
  p->shape = std::make_unique<btBvhTriangleMeshShape>(p->mesh.get(), true);
  finish_level(*impl_, *p, p->shape.get(), btTransform::getIdentity(), options);
  const int handle = impl_->next_level++;
  impl_->level.emplace(handle, std::move(p));
  return handle;
}

void PhysicsWorld::remove_static(int handle) {
  auto it = impl_->level.find(handle);
  if (it == impl_->level.end()) return;
  Proxy& p = *it->second;
  impl_->remove_from_world(p);
  // The owner's pairs are dropped only when this was its last part in the world. While it has
  // others, its pairs stay and run their course in collect_events.
  if (p.event_object && impl_->release(p.event_object)) forget_pairs_of(p.event_object, true);
  impl_->level.erase(it);
}

// --- components entering and leaving ---------------------------------------------

void PhysicsWorld::attach(Rigidbody& body) {
  body.world_ = this;
  // Only queued here; the Bullet body is made by the next flush. Several bodies and colliders
  // attached together are thus built once, whatever order they arrive in.
  auto& d = impl_->dirty_bodies;
  if (std::find(d.begin(), d.end(), &body) == d.end()) d.push_back(&body);
}

void PhysicsWorld::attach(Collider& c) {
  // A collider already in this world comes through here again when it needs rebuilding. It then
  // keeps its enable order, which fixes its place among a body's members, and is merely queued.
  if (c.world_ != this) {
    c.world_ = this;
    c.enable_order_ = ++impl_->enable_counter;
    impl_->live_colliders.emplace_back(&c, key_of(c));
  }
  auto& d = impl_->dirty_colliders;
  if (std::find(d.begin(), d.end(), &c) == d.end()) d.push_back(&c);
}

void PhysicsWorld::detach(Rigidbody& body, bool /*destroying*/) {
  auto& d = impl_->dirty_bodies;
  d.erase(std::remove(d.begin(), d.end(), &body), d.end());
  Proxy* p = body.proxy_;
  if (p) {
    // The velocities go back into the component, where rebuild_body picks them up if the body
    // enters a world again.
    if (p->rigid) {
      body.velocity_ = to_glm(p->rigid->getLinearVelocity());
      body.angular_velocity_ = to_glm(p->rigid->getAngularVelocity());
    }
    impl_->remove_from_world(*p);
    // Its colliders find a new home (static, or an outer body) if they stay.
    for (Collider* c : p->members) {
      c->attached_to_ = nullptr;
      if (c->world_ == this) attach(*c);
    }
    // Triggers carried by this body report events as the body's object. They are queued so that
    // flush places them again under an outer body or their own object.
    for (auto& q : impl_->proxies)
      if (q->attached_body == &body && q->collider && q->collider->world_ == this)
        attach(*q->collider);
    if (p->event_object && impl_->release(p->event_object))
      forget_pairs_of(p->event_object, true);
    else if (p->event_object)
      forget_pairs_of(p->event_object, false);
    auto& ps = impl_->proxies;
    ps.erase(std::remove_if(ps.begin(), ps.end(), [p](auto& x) { return x.get() == p; }), ps.end());
    body.proxy_ = nullptr;
  }
  body.world_ = nullptr;
}

// Undoes place_collider in both its forms: a proxy of the collider's own, or membership of a body.
// In the second case the body is only marked for rebuild, and until then its compound keeps the
// old child shape, which the body's proxy owns, so Bullet has nothing dangling.
void PhysicsWorld::unplace_collider(Collider& c) {
  if (Proxy* p = c.proxy_) {
    impl_->remove_from_world(*p);
    // Read before the proxy is destroyed below, because the release and the pair clean-up must
    // come after it has gone.
    GameObject* o = p->event_object;
    auto& ps = impl_->proxies;
    ps.erase(std::remove_if(ps.begin(), ps.end(), [p](auto& x) { return x.get() == p; }), ps.end());
    c.proxy_ = nullptr;
    if (o && impl_->release(o))
      forget_pairs_of(o, true);
    else if (o)
      forget_pairs_of(o, false);
  }
  if (Rigidbody* b = c.attached_to_) {
    if (Proxy* bp = b->proxy_) {
      auto& m = bp->members;
      m.erase(std::remove(m.begin(), m.end(), &c), m.end());
      bp->rebuild = true;
      if (bp->event_object) forget_pairs_of(bp->event_object, false);
    }
    c.attached_to_ = nullptr;
  }
}

void PhysicsWorld::detach(Collider& c, bool /*destroying*/) {
  auto& d = impl_->dirty_colliders;
  d.erase(std::remove(d.begin(), d.end(), &c), d.end());
  auto& live = impl_->live_colliders;
  live.erase(std::remove_if(live.begin(), live.end(), [&](auto& e) { return e.first == &c; }),
             live.end());
  unplace_collider(c);
  c.world_ = nullptr;
}

// Finds the nearest body at or above the collider. A solid collider becomes one of that body's
// members and has no Bullet object of its own; a trigger, or a solid without a body, gets its own
// proxy. The body must already have a proxy to be found, and the collider must have no place left
// from before.
void PhysicsWorld::place_collider(Collider& c) {
  GameObject& o = c.game_object();
  Rigidbody* body = nullptr;
  for (GameObject* g = &o; g && !body; g = g->parent())
    for (Rigidbody* r : g->get_components<Rigidbody>())
      if (r->world_ == this && r->proxy_) {
        body = r;
        break;
      }
  if (!c.is_trigger && body) {
    Proxy& bp = *body->proxy_;
    bp.members.push_back(&c);
    // The order matters twice: a member's position is its child index in the compound, which hits
    // and contacts are mapped back with, and the first member sets the body's layer, friction and
    // restitution.
    std::sort(bp.members.begin(), bp.members.end(),
              [](Collider* a, Collider* b) { return a->enable_order_ < b->enable_order_; });
    bp.rebuild = true;
    c.attached_to_ = body;
    return;
  }
  auto p = std::make_unique<Proxy>();
  p->kind = c.is_trigger ? Kind::Trigger : Kind::Static;
  p->collider = &c;
  p->attached_body = c.is_trigger ? body : nullptr;
  // A trigger on a child object speaks for its body: events go to the body's object, and sharing
  // its id keeps it from meeting the body itself.
  p->event_object = body ? &body->game_object() : &o;
  p->event_ref = p->event_object->ref();
  p->event_id = impl_->acquire(p->event_object);
  p->layer = std::clamp(c.layer, 0, 31);
  p->shape = make_shape(c, o.lossy_scale());
  glm::vec3 pos;
  glm::quat rot;
  collider_world_pose(c, pos, rot);
  // The object's pose is remembered, not the collider's offset centre, because pre_step compares
  // it with the object's pose.
  p->last_pos = o.position();
  p->last_rot = o.rotation();
  p->has_last = true;
  if (c.is_trigger) {
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(p->shape.get());
    obj->setWorldTransform(make_transform(pos, rot));
    int flags = obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    obj->setCollisionFlags(flags);
    // Bullet skips a pair when neither side is active. A carried trigger that fell asleep would
    // miss a sleeping body it is moved onto.
    if (body) obj->setActivationState(DISABLE_DEACTIVATION);
    p->object.reset(obj);
  } else {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, p->shape.get());
    info.m_friction = c.friction;
    info.m_restitution = c.restitution;
    info.m_startWorldTransform = make_transform(pos, rot);
    auto* rb = new btRigidBody(info);
    p->object.reset(rb);
    p->rigid = rb;
  }
  p->object->setUserPointer(p.get());
  c.proxy_ = p.get();
  impl_->add_to_world(*p);
  impl_->proxies.push_back(std::move(p));
}

// Brings the Bullet world up to date with what was attached, detached or marked since the last
// call. Bodies come first because place_collider only finds those with a proxy. Bullet bodies are
// rebuilt at the very end, so a body that gains ten colliders is rebuilt once.
void PhysicsWorld::flush() {
  Impl& m = *impl_;
  if (m.dirty_bodies.empty() && m.dirty_colliders.empty()) {
    for (auto& p : m.proxies)
      if (p->rebuild) rebuild_body(*p);
    return;
  }
  std::vector<Rigidbody*> bodies;
  bodies.swap(m.dirty_bodies);
  for (Rigidbody* rb : bodies) {
    // Passes over a body that already has its proxy, such as one attached twice.
    if (rb->world_ != this || rb->proxy_) continue;
    auto p = std::make_unique<Proxy>();
    p->kind = rb->is_kinematic ? Kind::Kinematic : Kind::Dynamic;
    p->body = rb;
    p->event_object = &rb->game_object();
    p->event_ref = p->event_object->ref();
    p->event_id = m.acquire(p->event_object);
    // So far there is only a proxy without a Bullet body. The mark makes the last loop create it,
    // once the members are known.
    p->rebuild = true;
    rb->proxy_ = p.get();
    m.proxies.push_back(std::move(p));
    // Colliders below it now move with it.
    std::vector<GameObject*> stack{&rb->game_object()};
    // Walks everything below the new body, since those colliders may have been static or part of a
    // body farther up. Being queued makes place_collider choose again.
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      for (Collider* c : g->get_components<Collider>())
        if (c->world_ == this && std::find(m.dirty_colliders.begin(), m.dirty_colliders.end(), c) ==
                                     m.dirty_colliders.end())
          m.dirty_colliders.push_back(c);
      for (GameObject* ch : g->children()) stack.push_back(ch);
    }
  }
  std::vector<Collider*> colliders;
  colliders.swap(m.dirty_colliders);
  for (Collider* c : colliders) {
    if (c->world_ != this) continue;
    // Take the old place apart only after the new one holds the object's id,
    // so a collider that is merely rebuilt does not re-enter its triggers.
    Proxy* old = c->proxy_;
    Rigidbody* old_body = c->attached_to_;
    // Keeps the old proxy, and the shape its Bullet object uses, alive until the new place is
    // ready.
    std::unique_ptr<Proxy> old_owned;
    if (old) {
      auto& ps = m.proxies;
      auto it = std::find_if(ps.begin(), ps.end(), [old](auto& x) { return x.get() == old; });
      old_owned = std::move(*it);
      ps.erase(it);
      m.remove_from_world(*old);
      c->proxy_ = nullptr;
    }
    if (old_body) {
      if (Proxy* bp = old_body->proxy_) {
        auto& mem = bp->members;
        mem.erase(std::remove(mem.begin(), mem.end(), c), mem.end());
        bp->rebuild = true;
      }
      c->attached_to_ = nullptr;
    }
    place_collider(*c);
    // place_collider has already acquired, so for an unchanged object the count goes from 1 to 2
    // and back to 1, and the id and its pairs survive. Only a collider that now reports as another
    // object can bring the old count to zero.
    if (old_owned && old_owned->event_object) {
      if (m.release(old_owned->event_object))
        forget_pairs_of(old_owned->event_object, true);
      else
        forget_pairs_of(old_owned->event_object, false);
    }
    // Without the new key, pre_step would see the same edit again and rebuild the collider each
    // step.
    for (auto& e : m.live_colliders)
      if (e.first == c) e.second = key_of(*c);
  }
  for (std::size_t i = 0; i < m.proxies.size(); ++i)
    if (m.proxies[i]->rebuild) rebuild_body(*m.proxies[i]);
}

// Makes the body's Bullet object match its component and members, creating it the first time and
// reusing it later. Velocity is carried over, while pose, mass, shape and flags are set anew. It
// leaves the world first because its bounds, group and pairs rest on what changes here.
void PhysicsWorld::rebuild_body(Proxy& p) {
  p.rebuild = false;
  if (!p.body) return;
  Rigidbody& rb = *p.body;
  GameObject& o = rb.game_object();
  Impl& m = *impl_;
  glm::vec3 lin = rb.velocity_, ang = rb.angular_velocity_;
  if (p.rigid) {
    lin = to_glm(p.rigid->getLinearVelocity());
    ang = to_glm(p.rigid->getAngularVelocity());
  }
  m.remove_from_world(p);

  const glm::vec3 pos = o.position();
  const glm::quat rot = o.rotation();
  const glm::quat inv = glm::inverse(rot);
  p.com = rb.center_of_mass;

  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> children;
  if (p.members.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(p.members.size()));
    for (Collider* c : p.members) {
      GameObject& co = c->game_object();
      auto child = make_shape(*c, co.lossy_scale());
      glm::vec3 cpos;
      glm::quat crot;
      collider_world_pose(*c, cpos, crot);
      // Bullet puts a body's origin at its centre of mass, so children are placed relative to
      // that. With a centre of mass of (0, 1, 0), a collider at the object's own origin sits at
      // (0, -1, 0) in the compound.
      const glm::vec3 local = inv * (cpos - pos) - p.com;
      compound->addChildShape(make_transform(local, glm::normalize(inv * crot)), child.get());
      // The compound stores bare pointers to its children, so the proxy has to own them next to
      // it.
      children.push_back(std::move(child));
    }
    shape = std::move(compound);
  }
  p.layer = p.members.empty() ? 0 : std::clamp(p.members.front()->layer, 0, 31);
  p.kinematic = rb.is_kinematic;
  p.kind = p.kinematic ? Kind::Kinematic : Kind::Dynamic;
  p.mass = rb.mass;
  // Bullet reads mass 0 as immovable. That is wanted for kinematic bodies, while a dynamic one set
  // to 0 is held at 0.001 so that it still moves.
  const float mass = p.kinematic ? 0.0f : std::max(rb.mass, 1e-3f);
  btVector3 inertia(0, 0, 0);
  // A body without colliders keeps zero inertia, which Bullet turns into zero inverse inertia, so
  // torques do not spin it.
  if (mass > 0 && !p.members.empty()) shape->calculateLocalInertia(mass, inertia);

  if (!p.rigid) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
    auto* body = new btRigidBody(info);
    p.object.reset(body);
    p.rigid = body;
    body->setUserPointer(&p);
  } else {
    p.rigid->setCollisionShape(shape.get());
    p.rigid->setMassProps(mass, inertia);
    p.rigid->updateInertiaTensor();
  }
  // The old shapes are freed only here, after the Bullet body has been pointed at the new one.
  p.shape = std::move(shape);
  p.child_shapes = std::move(children);
  btRigidBody& b = *p.rigid;

  // Comes after the mass is set, because Bullet marks a body of mass 0 as static. A kinematic body
  // would otherwise carry both flags.
  int flags = b.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                btCollisionObject::CF_STATIC_OBJECT);
  if (p.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  p.response = rb.collision_response;
  if (!p.response) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.setCollisionFlags(flags);
  // The forced form is needed because Bullet's ordinary setter will not leave
  // DISABLE_DEACTIVATION, and a body turned from kinematic to dynamic could then never sleep.
  if (p.kinematic)
    b.forceActivationState(DISABLE_DEACTIVATION);
  else
    b.forceActivationState(ACTIVE_TAG);
  if (!p.members.empty()) {
    b.setFriction(p.members.front()->friction);
    b.setRestitution(p.members.front()->restitution);
  }
  p.drag = rb.drag;
  p.angular_drag = rb.angular_drag;
  // The proxy remembers the unclamped values. If it kept the clamped ones, a drag of 3 would
  // differ from the stored 1 each step and be applied over and over.
  b.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angular_drag, 0.0f, 1.0f));
  p.constraints = rb.constraints;
  b.setLinearFactor(to_bt(factor(rb.constraints, false)));
  b.setAngularFactor(to_bt(factor(rb.constraints, true)));

  // The object's origin becomes the centre of mass that Bullet works with; post_step does the
  // reverse. The interpolation transform gets the same value, so the placement is not read as
  // movement.
  const btTransform t = make_transform(pos + rot * p.com, rot);
  b.setWorldTransform(t);
  b.setInterpolationWorldTransform(t);
  p.last_pos = pos;
  p.last_rot = rot;
  p.has_last = true;
  if (!p.kinematic) {
    b.setLinearVelocity(to_bt(lin * factor(rb.constraints, false)));
    b.setAngularVelocity(to_bt(ang * factor(rb.constraints, true)));
  } else {
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
  }
  b.setInterpolationLinearVelocity(b.getLinearVelocity());
  b.setInterpolationAngularVelocity(b.getAngularVelocity());
  m.add_to_world(p);
  // Gravity comes after add_to_world because adding a body gives it the world's gravity unless its
  // flag forbids that.
  p.use_gravity = rb.use_gravity;
  if (!rb.use_gravity) {
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
  } else {
    b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(m.world.getGravity());
  }
}

// --- the step ----------------------------------------------------------------------

void PhysicsWorld::pre_step(double dt) {
  Impl& m = *impl_;
  // Collider edits since the last step rebuild what they belong to.
  for (auto& [c, key] : m.live_colliders) {
    // attach only queues here, since the collider already belongs to this world. It leaves
    // live_colliders alone, which this loop is walking.
    if (!(key_of(*c) == key)) attach(*c);
  }
  flush();
  for (std::size_t i = 0; i < m.proxies.size(); ++i) {
    Proxy& p = *m.proxies[i];
    if (!p.in_world && !p.rebuild) continue;
    if (p.body) {
      Rigidbody& rb = *p.body;
      // These three reach into the shape offsets, the inertia or the broadphase group, so they
      // need a full rebuild. The settings below can be changed on the live body.
      if (rb.is_kinematic != p.kinematic || rb.mass != p.mass || rb.center_of_mass != p.com) {
        rebuild_body(p);
      }
      btRigidBody& b = *p.rigid;
      if (rb.drag != p.drag || rb.angular_drag != p.angular_drag) {
        p.drag = rb.drag;
        p.angular_drag = rb.angular_drag;
        b.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angular_drag, 0.0f, 1.0f));
      }
      if (rb.use_gravity != p.use_gravity) {
        p.use_gravity = rb.use_gravity;
        if (rb.use_gravity) {
          b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
          b.setGravity(m.world.getGravity());
        } else {
          b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
          b.setGravity(btVector3(0, 0, 0));
        }
        // A sleeping body is not integrated, so without waking it the change would go unnoticed
        // until something touched it.
        b.activate(true);
      }
      if (rb.collision_response != p.response) {
        p.response = rb.collision_response;
        int f = b.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!p.response) f |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.setCollisionFlags(f);
      }
      if (rb.constraints != p.constraints) {
        const glm::vec3 lf = factor(rb.constraints, false), af = factor(rb.constraints, true);
        // True if an axis that was frozen is free now: going from X and Y to X alone frees Y. The
        // body is then woken, as it may have come to rest only because of the freeze.
        const bool freed = any(p.constraints & ~rb.constraints);
        p.constraints = rb.constraints;
        b.setLinearFactor(to_bt(lf));
        b.setAngularFactor(to_bt(af));
        // The factors scale forces and impulses but not the speed a body already has, so motion
        // along a newly frozen axis is removed by hand.
        b.setLinearVelocity(to_bt(to_glm(b.getLinearVelocity()) * lf));
        b.setAngularVelocity(to_bt(to_glm(b.getAngularVelocity()) * af));
        if (freed && !p.kinematic) b.activate(true);
      }
      // Pose: teleport what game code moved; kinematic bodies follow.
      GameObject& o = rb.game_object();
      const glm::vec3 pos = o.position();
      const glm::quat rot = o.rotation();
      // post_step recorded the pose it wrote, so any difference for a dynamic body means something
      // else moved the object since.
      const bool moved = pos != p.last_pos || rot != p.last_rot;
      const btTransform t = make_transform(pos + rot * p.com, rot);
      if (p.kinematic) {
        // The interpolation transform stays at the old pose on purpose. Bullet takes a kinematic
        // body's velocity from the gap between the two, and that is what lets it push and carry
        // others.
        b.setWorldTransform(t);
        // A jump is a teleport, not a very fast push.
        if (glm::length(pos - p.last_pos) > 5.0f) b.setInterpolationWorldTransform(t);
      } else if (moved) {
        b.setWorldTransform(t);
        b.setInterpolationWorldTransform(t);
        b.activate(true);
      }
      p.last_pos = pos;
      p.last_rot = rot;
      if (!p.kinematic) {
        if (rb.pending_force_ != glm::vec3(0.0f)) b.applyCentralForce(to_bt(rb.pending_force_));
        if (rb.pending_torque_ != glm::vec3(0.0f)) b.applyTorque(to_bt(rb.pending_torque_));
        if (rb.pending_impulse_ != glm::vec3(0.0f))
          b.applyCentralImpulse(to_bt(rb.pending_impulse_));
        if (rb.pending_force_ != glm::vec3(0.0f) || rb.pending_impulse_ != glm::vec3(0.0f) ||
            rb.pending_torque_ != glm::vec3(0.0f))
          b.activate(true);
      }
      // Cleared for kinematic bodies too, so that forces given to one do not pile up and burst out
      // when it turns dynamic.
      rb.pending_force_ = rb.pending_torque_ = rb.pending_impulse_ = glm::vec3(0.0f);
      // Taken before the solver runs, because after the step the impact has already changed the
      // velocity. collect_events makes the relative velocity from it.
      p.pre_velocity = to_glm(b.getLinearVelocity());
      if (p.kinematic && dt > 0) {
        // Bullet derives the kinematic velocity in the step; estimate it here
        // for the impact speed.
        const btTransform& from = b.getInterpolationWorldTransform();
        // Moving 0.1 in a step of 0.02 gives 5. After a jump both transforms are equal, so the
        // estimate is zero.
        p.pre_velocity = (to_glm(t.getOrigin()) - to_glm(from.getOrigin())) / float(dt);
      }
    } else if (p.collider) {
      GameObject& o = p.collider->game_object();
      const glm::vec3 pos = o.position();
      const glm::quat rot = o.rotation();
      if (pos != p.last_pos || rot != p.last_rot) {
        glm::vec3 cp;
        glm::quat cr;
        collider_world_pose(*p.collider, cp, cr);
        p.object->setWorldTransform(make_transform(cp, cr));
        // Bullet is set not to refresh every box each step, so a moved static collider has to do
        // it here or the broadphase would keep finding it at its old place.
        if (p.in_world) m.world.updateSingleAabb(p.object.get());
        p.last_pos = pos;
        p.last_rot = rot;
      }
      p.pre_velocity = p.attached_body && p.attached_body->proxy_
                           ? p.attached_body->proxy_->pre_velocity
                           : glm::vec3(0.0f);
    }
  }
}

void PhysicsWorld::post_step() {
  for (auto& pp : impl_->proxies) {
    Proxy& p = *pp;
    // A sleeping body has not moved, so its object is left alone.
    if (p.kind != Kind::Dynamic || !p.in_world || !p.rigid->isActive()) continue;
    GameObject& o = p.body->game_object();
    const btTransform& t = p.rigid->getWorldTransform();
    const glm::quat rot = glm::normalize(to_glm(t.getRotation()));
    // Takes the centre of mass back out: with no rotation, a Bullet origin of (0, 5, 0) and a
    // centre of mass of (0, 1, 0) put the object at (0, 4, 0).
    const glm::vec3 pos = to_glm(t.getOrigin()) - rot * p.com;
    o.set_position(pos);
    o.set_rotation(rot);
    // Read back instead of reusing pos and rot, because pre_step compares exactly. Any rounding on
    // the way through the object would otherwise look like a teleport and keep the body awake.
    p.last_pos = o.position();
    p.last_rot = o.rotation();
  }
}

void PhysicsWorld::forget_pairs_of(GameObject* object, bool object_left) {
  // With the object gone from the world its id is gone too: drop its pairs
  // (a later return is a fresh enter); otherwise let them end quietly.
  for (auto p = impl_->pairs.begin(); p != impl_->pairs.end();) {
    const bool involved = p->second.a.raw() == object || p->second.b.raw() == object;
    if (involved && object_left) {
      p = impl_->pairs.erase(p);
      continue;
    }
    // The mark lasts only until the pair is seen again, when collect_events clears it. A rebuilt
    // collider that still overlaps goes on as before; one that no longer does ends without an exit
    // call.
    if (involved) p->second.suppress_exit = true;
    ++p;
  }
}

// Compares this step's manifolds with the known pairs. A new pair queues an enter event for both
// sides, a known one is marked as seen, and what stays unmarked has ended. steps must be raised
// before the call, since a pair is current only if its seen equals it.
void PhysicsWorld::collect_events() {
  Impl& m = *impl_;
  const std::uint64_t step = m.steps;
  m.events.clear();
  const int n = m.dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
    const int contacts = man->getNumContacts();
    // Bullet keeps a manifold while two objects are near each other, so one without points is no
    // contact.
    if (contacts == 0) continue;
    Proxy* p0 = proxy_of(man->getBody0());
    Proxy* p1 = proxy_of(man->getBody1());
    if (!p0 || !p1 || p0->event_id == 0 || p1->event_id == 0) continue;
    if (p0->event_id == p1->event_id) continue;
    if (!p0->event_ref || !p1->event_ref) continue;
    const bool trigger = p0->kind == Kind::Trigger || p1->kind == Kind::Trigger;
    float deepest = 1e9f;
    int deepest_index = 0;
    for (int k = 0; k < contacts; ++k) {
      const float d = man->getContactPoint(k).getDistance();
      // Negative distance is penetration, so the smallest is the deepest: out of 0.01, -0.03 and 0
      // the second is chosen.
      if (d < deepest) deepest = d, deepest_index = k;
    }
    // Swap so that a is the lower id.
    const bool swap = p0->event_id > p1->event_id;
    Proxy* a = swap ? p1 : p0;
    Proxy* b = swap ? p0 : p1;
    auto collider_of = [&](Proxy* p, bool is_body0) -> Collider* {
      if (p->collider) return p->collider;
      if (p->members.empty()) return nullptr;
      const btManifoldPoint& pt = man->getContactPoint(deepest_index);
      // The child index in the contact equals the position in members, because rebuild_body adds
      // the children in that order. An index outside the list falls back to the first member.
      const int idx = is_body0 ? pt.m_index0 : pt.m_index1;
      if (idx >= 0 && idx < int(p->members.size())) return p->members[std::size_t(idx)];
      return p->members.front();
    };
    Collider* ca = collider_of(a, !swap);
    Collider* cb = collider_of(b, swap);
    const auto key = std::make_tuple(a->event_id, b->event_id, trigger);
    auto it = m.pairs.find(key);
    if (it != m.pairs.end()) {
      it->second.seen = step;
      it->second.suppress_exit = false;
      // The colliders follow the contact, so an exit event names the ones that touched last and
      // not the ones that touched first.
      if (ca) it->second.ca = Ref<Collider>(ca);
      if (cb) it->second.cb = Ref<Collider>(cb);
      continue;
    }
    // Begin only on real overlap; keep going while the manifold lasts.
    if (deepest > (trigger ? 0.0f : 0.01f)) continue;
    PairState st;
    st.a = a->event_ref;
    st.b = b->event_ref;
    if (ca) st.ca = Ref<Collider>(ca);
    if (cb) st.cb = Ref<Collider>(cb);
    st.seen = step;
    m.pairs.emplace(key, st);

    Event ea, eb;
    ea.type = eb.type = trigger ? Event::TriggerEnter : Event::CollisionEnter;
    ea.receiver = a->event_ref;
    ea.other = b->event_ref;
    ea.other_collider = st.cb;
    ea.other_has_collider = cb != nullptr;
    eb.receiver = b->event_ref;
    eb.other = a->event_ref;
    eb.other_collider = st.ca;
    eb.other_has_collider = ca != nullptr;
    if (!trigger) {
      if (b->body) ea.other_body = Ref<Rigidbody>(b->body);
      if (a->body) eb.other_body = Ref<Rigidbody>(a->body);
      // The other side's velocity as seen by the receiver: if a stands still and b moves at (-4,
      // 0, 0), a is told (-4, 0, 0) and b (4, 0, 0).
      ea.relative_velocity = b->pre_velocity - a->pre_velocity;
      eb.relative_velocity = -ea.relative_velocity;
      for (int k = 0; k < contacts; ++k) {
        const btManifoldPoint& pt = man->getContactPoint(k);
        ContactPoint cp;
        cp.point = 0.5f * (to_glm(pt.getPositionWorldOnA()) + to_glm(pt.getPositionWorldOnB()));
        cp.separation = pt.getDistance();
        // Bullet's normal is on body1 pointing toward body0.
        const glm::vec3 n = to_glm(pt.m_normalWorldOnB);
        ContactPoint ca_pt = cp, cb_pt = cp;
        // Receiver a: normal from b toward a.
        ca_pt.normal = swap ? -n : n;
        cb_pt.normal = -ca_pt.normal;
        // The deepest point goes to the front, so the first contact a handler reads is the main
        // one. The others keep Bullet's order behind it.
        if (k == deepest_index) {
          ea.contacts.insert(ea.contacts.begin(), ca_pt);
          eb.contacts.insert(eb.contacts.begin(), cb_pt);
        } else {
          ea.contacts.push_back(ca_pt);
          eb.contacts.push_back(cb_pt);
        }
      }
    }
    m.events.push_back(std::move(ea));
    m.events.push_back(std::move(eb));
  }
  // Pairs that ended this step.
  for (auto it = m.pairs.begin(); it != m.pairs.end();) {
    PairState& st = it->second;
    if (st.seen == step) {
      ++it;
      continue;
    }
    const bool trigger = std::get<2>(it->first);
    GameObject* a = st.a.get();
    GameObject* b = st.b.get();
    // Only triggers report an exit; an ended collision is forgotten silently. Both objects must
    // still exist and be active, so switching one off does not call its handlers.
    if (trigger && !st.suppress_exit && a && b && a->active_in_hierarchy() &&
        b->active_in_hierarchy()) {
      Event ea, eb;
      ea.type = eb.type = Event::TriggerExit;
      ea.receiver = st.a;
      ea.other = st.b;
      ea.other_collider = st.cb;
      ea.other_has_collider = true;
      eb.receiver = st.b;
      eb.other = st.a;
      eb.other_collider = st.ca;
      eb.other_has_collider = true;
      m.events.push_back(std::move(ea));
      m.events.push_back(std::move(eb));
    }
    it = m.pairs.erase(it);
  }
}

void PhysicsWorld::fixed_step(double dt) {
  Impl& m = *impl_;
  pre_step(dt);
  for (std::size_t i = 0; i < m.hooks.size(); ++i) {
    // The copy also keeps the function alive if the vector is changed or reallocated while it
    // runs. Size is read again each turn, so a hook added by a hook runs in the same step.
    auto hook = m.hooks[i].second;  // a hook may remove itself
    hook(dt);
  }
  // With 0 substeps Bullet takes one step of exactly dt, instead of splitting time into its own
  // fixed steps and interpolating between them.
  m.world.stepSimulation(btScalar(dt), 0);
  ++m.steps;
  post_step();
  collect_events();

  // Handlers may activate, move or destroy anything; the world is not
  // walked any more this step.
  std::vector<Event> events;
  // Delivery works on a list of its own, which a handler reaching back into this world cannot
  // disturb.
  events.swap(m.events);
  std::vector<Ref<Component>> targets;
  for (Event& e : events) {
    GameObject* receiver = e.receiver.get();
    GameObject* other = e.other.get();
    if (!receiver || !other || !receiver->active_in_hierarchy()) continue;
    Collider* oc = e.other_collider.get();
    if (e.other_has_collider && !oc) continue;
    targets.clear();
    // References are collected first because a handler may add, remove or destroy components of
    // the receiver, and its component list must not be walked meanwhile.
    for (const auto& c : receiver->components()) targets.push_back(c->ref());
    if (e.type == Event::CollisionEnter) {
      Collision col;
      col.other_object_ = other;
      col.other_collider_ = oc;
      col.other_body_ = e.other_body.get();
      col.relative_velocity_ = e.relative_velocity;
      col.contacts_ = e.contacts;
      if (col.contacts_.empty()) col.contacts_.push_back(ContactPoint{});
      for (auto& t : targets)
        if (Component* c = t.get(); c && c->is_active_and_enabled()) c->OnCollisionEnter(col);
    } else {
      for (auto& t : targets) {
        Component* c = t.get();
        if (!c || !c->is_active_and_enabled()) continue;
        // Looked up again for each target, since the handler before it may have destroyed the
        // collider that is passed by reference.
        oc = e.other_collider.get();
        if (!oc) break;
        if (e.type == Event::TriggerEnter)
          c->OnTriggerEnter(*oc);
        else
          c->OnTriggerExit(*oc);
      }
    }
  }
}

// --- queries ------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float max_distance, std::uint32_t layer_mask,
                                                bool hit_triggers, const GameObject* ignore) {
  // Components attached since the last step are built now and can be hit. Poses are not copied
  // here, so an object that game code has moved since is still hit where the Bullet world last had
  // it.
  flush();
  const float len = glm::length(direction);
  if (len <= 0.0f || max_distance <= 0.0f) return std::nullopt;
  // The direction may have any length: (0, 0, 5) with a distance of 20 ends 20 units away. A hit
  // at fraction 0.25 is then reported as distance 5.
  const glm::vec3 to = origin + direction / len * max_distance;
  const std::function<bool(const btCollisionObject&)> accept = [&](const btCollisionObject& o) {
    const Proxy* p = proxy_of(&o);
    if (!p) return false;
    if (p->kind == Kind::Trigger && !hit_triggers) return false;
    if (!((layer_mask >> p->layer) & 1u)) return false;
    // Ignoring an object also ignores everything below it, so a ray cast from a character passes
    // through its own parts.
    if (ignore && p->event_object &&
        (p->event_object == ignore || p->event_object->is_descendant_of(*ignore)))
      return false;
    return true;
  };
  RayHit rh;
  if (!ray_test(impl_->world, to_bt(origin), to_bt(to), accept, rh)) return std::nullopt;
  RaycastHit hit;
  hit.point = to_glm(rh.point);
  hit.normal = to_glm(rh.normal);
  hit.distance = float(rh.fraction) * max_distance;
  if (const Proxy* p = proxy_of(rh.object)) {
    hit.object = p->event_ref.get();
    hit.rigidbody = p->body;
    if (p->collider)
      hit.collider = p->collider;
    else if (!p->members.empty())
      hit.collider = rh.child >= 0 && rh.child < int(p->members.size())
                         ? p->members[std::size_t(rh.child)]
                         : p->members.front();
  }
  return hit;
}

// Visits dynamic and kinematic bodies by bounding box alone, so a body may be reported though its
// shape stays outside the region. There is no flush, so bodies still queued are missed. visit runs
// while the broadphase is being searched and must not add, move or remove anything in this world.
void PhysicsWorld::for_each_body_in_aabb(const glm::vec3& min, const glm::vec3& max,
                                         const std::function<void(const BodyInfo&)>& visit) {
  struct Cb : btBroadphaseAabbCallback {
    const std::function<void(const BodyInfo&)>* visit = nullptr;
    bool process(const btBroadphaseProxy* bp) override {
      const auto* o = static_cast<const btCollisionObject*>(bp->m_clientObject);
      const Proxy* p = proxy_of(o);
      if (!p || !moving(p->kind) || !p->event_object) return true;
      BodyInfo info;
      info.object = p->event_object;
      info.rigidbody = p->body;
      info.aabb_min = to_glm(bp->m_aabbMin);
      info.aabb_max = to_glm(bp->m_aabbMax);
      info.velocity = p->rigid ? to_glm(p->rigid->getLinearVelocity()) : glm::vec3(0.0f);
      info.layer = p->layer;
      (*visit)(info);
      return true;
    }
  } cb;
  cb.visit = &visit;
  impl_->broadphase.aabbTest(to_bt(min), to_bt(max), cb);
}

// Hooks run in the order they were added, after scene edits have reached Bullet and before it
// simulates. The returned id is what remove_pre_step_hook takes.
int PhysicsWorld::add_pre_step_hook(std::function<void(double dt)> hook) {
  const int id = impl_->next_hook++;
  impl_->hooks.emplace_back(id, std::move(hook));
  return id;
}

void PhysicsWorld::remove_pre_step_hook(int id) {
  auto& h = impl_->hooks;
  h.erase(std::remove_if(h.begin(), h.end(), [id](auto& e) { return e.first == id; }), h.end());
}

// Flushes first, so a body attached a moment ago already has its Bullet object. The pointer is
// good only until the body is detached, and a body of another world gives null.
physics_detail::Proxy* PhysicsWorld::body_proxy(Rigidbody& body) {
  if (body.world_ != this) return nullptr;
  flush();
  return body.proxy_;
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  for (auto& p : impl_->proxies) {
    if (!p->in_world) continue;
    switch (p->kind) {
      case Kind::Dynamic:
        ++s.dynamic_bodies;
        break;
      case Kind::Kinematic:
        ++s.kinematic_bodies;
        break;
      case Kind::Static:
        ++s.static_colliders;
        break;
      case Kind::Trigger:
        ++s.triggers;
        break;
      // Level geometry lives in a map of its own and not in proxies, so it is counted from there
      // below.
      case Kind::Level:
        break;
    }
  }
  s.level_geometry = int(impl_->level.size());
  s.contact_manifolds = impl_->dispatcher.getNumManifolds();
  s.steps = impl_->steps;
  return s;
}

namespace physics_detail {
// Null when the body is in no world. The call can build queued components, so it should not be
// made while the Bullet world is being walked.
btRigidBody* bullet_body(Rigidbody& body) {
  PhysicsWorld* w = body.world();
  if (!w) return nullptr;
  Proxy* p = w->body_proxy(body);
  return p ? p->rigid : nullptr;
}
}  // namespace physics_detail

}  // namespace engine
