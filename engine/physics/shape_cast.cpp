/*
 * Finds the nearest thing a segment or a moving sphere meets and turns Bullet's answer into a
 * RaycastHit. Both casts flush the world first, give up on input with no length or size, and hand
 * Bullet a test built on passes(), which judges a collision object by its Proxy and the caller's
 * filter. The winning object then goes through hit_of(), which uses the same Proxy to get back to
 * the game object, body and collider. Bullet reports hits as a fraction of the path, so both casts
 * multiply by its length to give metres.
 */
#include "engine/physics/shape_cast.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/physics/bullet_access.hpp"

namespace engine {

using physics_detail::Kind;
using physics_detail::Proxy;
using physics_detail::proxy_of;
using physics_detail::to_bt;
using physics_detail::to_glm;

namespace {

// The cheap tests run first and the caller's function last, so accept sees a trigger only when
// hit_triggers is set. An object without a Proxy cannot be traced to an owner and is not hit.
bool passes(const btCollisionObject& o, const CastFilter& f) {
  const Proxy* p = proxy_of(&o);
  if (!p) return false;
  if (p->kind == Kind::Trigger && !f.hit_triggers) return false;
  // Bit n of the mask stands for layer n: a mask of 0x20 lets through layer 5 and nothing else.
  if (!((f.layer_mask >> p->layer) & 1u)) return false;
  if (f.ignore && p->event_object &&
      (p->event_object == f.ignore || p->event_object->is_descendant_of(*f.ignore)))
    return false;
  // Leaving here when accept is empty spares plain casts the candidate and its bounding box.
  if (!f.accept) return true;
  CastCandidate c;
  switch (p->kind) {
    case Kind::Static:
    case Kind::Level:
      c.kind = BodyKind::Static;
      break;
    case Kind::Dynamic:
      c.kind = BodyKind::Dynamic;
      break;
    case Kind::Kinematic:
      c.kind = BodyKind::Kinematic;
      break;
    case Kind::Trigger:
      c.kind = BodyKind::Trigger;
      break;
  }
  c.solid = o.hasContactResponse();
  c.layer = p->layer;
  c.object = p->event_ref.get();
  c.rigidbody = p->body ? p->body : p->attached_body;
  btVector3 lo, hi;
  // The box is aligned to world axes at the current pose, so a long thin shape reports a larger
  // width once it is turned.
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  c.aabb_min = to_glm(lo);
  c.aabb_max = to_glm(hi);
  return f.accept(c);
}

RaycastHit hit_of(const btCollisionObject* o, int child, const glm::vec3& point,
                  const glm::vec3& normal, float distance) {
  RaycastHit hit;
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  if (const Proxy* p = proxy_of(o)) {
    hit.object = p->event_ref.get();
    hit.rigidbody = p->body;
    // A proxy with one collider names it directly. Otherwise child indexes members, and an index
    // outside the list, such as -1 for unknown, falls back to the first member.
    if (p->collider)
      hit.collider = p->collider;
    else if (!p->members.empty())
      hit.collider = child >= 0 && child < int(p->members.size()) ? p->members[std::size_t(child)]
                                                                  : p->members.front();
  }
  return hit;
}

}  // namespace

std::optional<RaycastHit> cast_ray(PhysicsWorld& world, const glm::vec3& from, const glm::vec3& to,
                                   const CastFilter& filter) {
  world.flush();
  const float len = glm::length(to - from);
  if (len <= 0.0f) return std::nullopt;
  const std::function<bool(const btCollisionObject&)> accept = [&](const btCollisionObject& o) {
    return passes(o, filter);
  };
  physics_detail::RayHit rh;
  if (!physics_detail::ray_test(physics_detail::bullet_world(world), to_bt(from), to_bt(to), accept,
                                rh))
    return std::nullopt;
  return hit_of(rh.object, rh.child, to_glm(rh.point), to_glm(rh.normal), float(rh.fraction) * len);
}

std::optional<RaycastHit> cast_sphere(PhysicsWorld& world, const glm::vec3& from,
                                      const glm::vec3& to, float radius, const CastFilter& filter) {
  world.flush();
  const float len = glm::length(to - from);
  if (len <= 0.0f || radius <= 0.0f) return std::nullopt;
  struct Closest : btCollisionWorld::ClosestConvexResultCallback {
    Closest(const btVector3& a, const btVector3& b, const CastFilter& f)
        : ClosestConvexResultCallback(a, b), filter(f) {}
    const CastFilter& filter;
    int child = -1;
    // Replaces Bullet's own group and mask test, so the filter alone decides and a rejected object
    // cannot hide one behind it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return passes(*static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
      // The child must be noted before the base call, which overwrites m_closestHitFraction with
      // this hit's fraction.
      if (r.m_hitFraction < m_closestHitFraction)
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestConvexResultCallback::addSingleResult(r, world_normal);
    }
  } cb(to_bt(from), to_bt(to), filter);
  btSphereShape sphere(radius);
  btTransform a, b;
  a.setIdentity();
  b.setIdentity();
  a.setOrigin(to_bt(from));
  b.setOrigin(to_bt(to));
  physics_detail::bullet_world(world).convexSweepTest(&sphere, a, b, cb);
  if (!cb.hasHit()) return std::nullopt;
  const btCollisionObject* o = cb.m_hitCollisionObject;
  // For a compound the recorded index is a child shape; for a triangle mesh it would be a
  // triangle, so other shapes pass -1.
  const bool compound = o && o->getCollisionShape()->isCompound();
  glm::vec3 normal = to_glm(cb.m_hitNormalWorld);
  const float n = glm::length(normal);
  // A normal too short to normalise is replaced by the direction back along the path, which has a
  // length because equal ends returned earlier.
  normal = n > 1e-6f ? normal / n : glm::normalize(from - to);
  return hit_of(o, compound ? cb.child : -1, to_glm(cb.m_hitPointWorld), normal,
                std::clamp(float(cb.m_closestHitFraction), 0.0f, 1.0f) * len);
}

}  // namespace engine
