/*
 * Runs a wheeled vehicle on Bullet's btRaycastVehicle. Attaching builds a ray caster and a vehicle
 * around the body's Bullet chassis and registers a hook with the physics world. Before each world
 * step that hook hands over the brakes, casts one ray per wheel and applies suspension and tyre
 * forces to the chassis. Setters only store values for the next step, while the wheel queries read
 * what the last one left behind. Calls with a bad wheel index, or with nothing attached, do
 * nothing or return defaults.
 */
#include "engine/physics/raycast_vehicle.hpp"

#include <functional>

#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

using physics_detail::Kind;
using physics_detail::proxy_of;
using physics_detail::to_bt;
using physics_detail::to_glm;

namespace {

class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const btCollisionObject* chassis)
      : world_(world), chassis_(chassis) {}

  // What each wheel's ray met in the last update, in wheel order (Bullet's
  // own wheel info keeps no ground object).
  std::vector<const btCollisionObject*> hits;

  // Bullet calls this once per wheel, in wheel order, during updateVehicle.
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    const btCollisionObject* self = chassis_;
    const std::function<bool(const btCollisionObject&)> accept =
        [self](const btCollisionObject& o) {
          if (&o == self || !o.hasContactResponse()) return false;
          // Objects without a proxy pass this test; the upcast below still rejects anything that
          // is not a rigid body.
          const auto* p = proxy_of(&o);
          if (p && (p->kind == Kind::Trigger || p->kind == Kind::Kinematic)) return false;
          return btRigidBody::upcast(&o) != nullptr;
        };
    physics_detail::RayHit hit;
    const bool found = physics_detail::ray_test(world_, from, to, accept, hit);
    // Misses are recorded too, otherwise later wheels would shift to the wrong index.
    hits.push_back(found ? hit.object : nullptr);
    if (!found) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal;
    // Bullet scales the fraction by rest length plus radius: with 0.35 and 0.5, a fraction of 0.8
    // is 0.68 m, leaving a 0.18 m spring.
    result.m_distFraction = hit.fraction;
    // Bullet only needs non-null here to count the wheel as touching.
    return const_cast<btCollisionObject*>(hit.object);
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* chassis_;
};

}  // namespace

struct RaycastVehicle::Impl {
  PhysicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<float> brakes;  // newtons per wheel, turned into impulses each step
  int hook = 0;

  // Also guards brakes, which holds one entry per wheel.
  bool valid(int wheel) const { return vehicle && wheel >= 0 && wheel < vehicle->getNumWheels(); }

  // Before each world step: the brakes as this step's impulses, then the
  // springs and tyres push.
  void pre_step(double dt) {
    // A sleeping chassis would ignore the wheel forces, so the state is restored if something
    // changed it.
    if (chassis->getActivationState() != DISABLE_DEACTIVATION)
      chassis->forceActivationState(DISABLE_DEACTIVATION);
    // Bullet takes a brake as an impulse: 3000 N over 1/60 s becomes 50 N·s.
    for (int i = 0; i < vehicle->getNumWheels(); ++i)
      vehicle->setBrake(brakes[std::size_t(i)] * float(dt), i);
    raycaster->hits.clear();
    vehicle->updateVehicle(btScalar(dt));
  }
};

RaycastVehicle::RaycastVehicle() : impl_(std::make_unique<Impl>()) {}

// The hook holds a raw pointer to Impl, so it must be removed before Impl is freed.
RaycastVehicle::~RaycastVehicle() {
  detach();
}

bool RaycastVehicle::attach(Rigidbody& body, const SuspensionSetup& suspension,
                            const std::vector<WheelSetup>& wheels) {
  // Earlier wheels are dropped even when this call then fails.
  detach();
  btRigidBody* chassis = physics_detail::bullet_body(body);
  if (!chassis) return false;
  Impl& m = *impl_;
  m.world = body.world();
  m.chassis = chassis;
  m.raycaster = std::make_unique<WheelRaycaster>(physics_detail::bullet_world(*m.world), chassis);
  m.tuning.m_suspensionStiffness = suspension.stiffness;
  m.tuning.m_suspensionCompression = suspension.compression;
  m.tuning.m_suspensionDamping = suspension.relaxation;
  // Bullet wants centimetres: 0.3 m becomes 30.
  m.tuning.m_maxSuspensionTravelCm = suspension.travel * 100.0f;
  m.tuning.m_frictionSlip = suspension.friction_slip;
  m.tuning.m_maxSuspensionForce = suspension.max_force;
  m.vehicle = std::make_unique<btRaycastVehicle>(m.tuning, chassis, m.raycaster.get());
  // Axis indices for right, up and forward: x, y, z.
  m.vehicle->setCoordinateSystem(0, 1, 2);
  // The Bullet body sits at the centre of mass.
  const glm::vec3 com = body.center_of_mass;
  for (const WheelSetup& s : wheels) {
    btWheelInfo& w =
        m.vehicle->addWheel(to_bt(s.hub - com), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                            s.rest_length, s.radius, m.tuning, s.front);
    w.m_rollInfluence = s.roll_influence;
  }
  m.brakes.assign(wheels.size(), 0.0f);
  chassis->forceActivationState(DISABLE_DEACTIVATION);
  m.vehicle->resetSuspension();
  Impl* self = impl_.get();
  m.hook = m.world->add_pre_step_hook([self](double dt) { self->pre_step(dt); });
  return true;
}

void RaycastVehicle::detach() {
  Impl& m = *impl_;
  // The hook goes first, so no step can reach a destroyed vehicle; the world must still exist
  // here. The vehicle is then freed before the ray caster it points to.
  if (m.hook && m.world) m.world->remove_pre_step_hook(m.hook);
  m.hook = 0;
  m.vehicle.reset();
  m.raycaster.reset();
  m.brakes.clear();
  m.chassis = nullptr;
  m.world = nullptr;
}

bool RaycastVehicle::attached() const {
  return impl_->vehicle != nullptr;
}

bool RaycastVehicle::attached_to(Rigidbody& body) const {
  // Compares addresses only, so a stale chassis is never dereferenced.
  return impl_->vehicle && physics_detail::bullet_body(body) == impl_->chassis;
}

int RaycastVehicle::wheel_count() const {
  return impl_->vehicle ? impl_->vehicle->getNumWheels() : 0;
}

void RaycastVehicle::set_steering(int wheel, float radians) {
  if (impl_->valid(wheel)) impl_->vehicle->setSteeringValue(radians, wheel);
}

float RaycastVehicle::steering(int wheel) const {
  return impl_->valid(wheel) ? float(impl_->vehicle->getSteeringValue(wheel)) : 0.0f;
}

void RaycastVehicle::set_engine_force(int wheel, float newtons) {
  if (impl_->valid(wheel)) impl_->vehicle->applyEngineForce(newtons, wheel);
}

void RaycastVehicle::set_brake(int wheel, float newtons) {
  if (impl_->valid(wheel)) impl_->brakes[std::size_t(wheel)] = newtons;
}

WheelState RaycastVehicle::wheel(int wheel) const {
  WheelState out;
  if (!impl_->valid(wheel)) return out;
  btRaycastVehicle& v = *impl_->vehicle;
  btWheelInfo& w = v.getWheelInfo(wheel);
  // Bullet's transform update also clears the wheel's contact: keep what the
  // last step found.
  const btWheelInfo::RaycastInfo found = w.m_raycastInfo;
  v.updateWheelTransform(wheel, true);
  // Without this, any_wheel_in_contact and later reads would see no contact until the next step.
  w.m_raycastInfo = found;
  out.position = to_glm(w.m_worldTransform.getOrigin());
  out.rotation = to_glm(w.m_worldTransform.getRotation());
  out.front = w.m_bIsFrontWheel;
  out.in_contact = found.m_isInContact;
  out.contact_point = to_glm(found.m_contactPointWS);
  out.contact_normal = to_glm(found.m_contactNormalWS);
  out.suspension_length = float(found.m_suspensionLength);
  out.grip = float(w.m_skidInfo);
  const auto& hits = impl_->raycaster->hits;
  // The size check covers reads before the first step, when hits is still empty.
  if (out.in_contact && std::size_t(wheel) < hits.size())
    if (const auto* p = proxy_of(hits[std::size_t(wheel)])) out.ground = p->event_ref.get();
  return out;
}

bool RaycastVehicle::any_wheel_in_contact() const {
  if (!impl_->vehicle) return false;
  for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
    if (impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return true;
  return false;
}

}  // namespace engine
