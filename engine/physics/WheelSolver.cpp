#include "engine/physics/WheelSolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {
namespace {

constexpr int kIterations = 8;
constexpr float kSlipSpeedFloor = 1.0f;   // m/s: slip ratios use at least this speed
constexpr float kStopBias = 0.1f;         // share of a bottom-out penetration removed per step
constexpr float kMaxStopSpeed = 0.5f;     // m/s
constexpr float kSlideSpeed = 0.05f;      // m/s of contact speed left after solving = sliding

struct Contact {
  WheelCollider* wheel = nullptr;
  btVector3 point, normal, up, forward, side;  // up: the suspension axis
  btVector3 rc, ra;        // contact and force-application points relative to the centre of mass
  btRigidBody* ground = nullptr;
  Collider* collider = nullptr;  // the ground collider
  float penetration = 0;   // metres beyond full compression
  float springImpulse = 0; // N·s along up
  float massNormal = 0, massSide = 0, invMassForward = 0;  // effective masses of the chassis
  float inertia = 1;       // wheel spin inertia
  float gripForward = 0, gripSide = 0;  // friction coefficients (stiffness included)
  float jn = 0, jf = 0, js = 0, jb = 0; // accumulated impulses: hard stop, forward, side, brake
  float forwardSlip = 0, sidewaysSlip = 0;
  float rollingSpeed = 0;  // |forward contact speed| before solving, m/s
  float gripLoad = 0;      // N·s of load the tyre grips with
};

struct BodyState {
  btVector3 v, w;
  float invMass;
  btMatrix3x3 invI;
  btVector3 PointVelocity(const btVector3& r) const { return v + w.cross(r); }
  void Apply(const btVector3& impulse, const btVector3& r) {
    v += impulse * invMass;
    w += invI * r.cross(impulse);
  }
  float EffectiveMass(const btVector3& r, const btVector3& dir) const {
    const btVector3 rd = r.cross(dir);
    const float k = invMass + rd.dot(invI * rd);
    return k > 1e-12f ? 1.0f / k : 0.0f;
  }
};

btVector3 GroundVelocity(const btRigidBody* ground, const btVector3& point) {
  if (!ground) return btVector3(0, 0, 0);
  return ground->getVelocityInLocalPoint(point - ground->getWorldTransform().getOrigin());
}

// Share of the body's weight on each wheel from the wheel layout around the centre of mass: the
// least-squares weights that sum to one and balance the centre in the body's horizontal plane.
void SprungMasses(const std::vector<btVector3>& local, float mass, std::vector<float>& out) {
  const size_t n = local.size();
  out.assign(n, n ? mass / static_cast<float>(n) : 0.0f);
  if (n < 2) return;
  double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (const btVector3& p : local) {
    const double row[3] = {1.0, p.x(), p.z()};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
  }
  for (int i = 0; i < 3; ++i) m[i][i] += 1e-6;
  // Solve m·y = (1, 0, 0) by Cramer's rule.
  auto det3 = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det3(m);
  if (std::abs(d) < 1e-12) return;
  double y[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? (i == 0 ? 1.0 : 0.0) : m[i][j];
    y[k] = det3(mk) / d;
  }
  double sum = 0;
  static std::vector<double> w;  // scratch kept between calls: no allocation per car per step
  w.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    w[i] = std::max(0.0, y[0] + y[1] * local[i].x() + y[2] * local[i].z());
    sum += w[i];
  }
  if (sum <= 0) return;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(w[i] / sum * mass);
}

}  // namespace

void WheelSolver::Step(Rigidbody& rb, PhysicsWorld& world, float dt) {
  btRigidBody* body = rb.body_.get();
  if (!body || dt <= 0) return;
  std::vector<WheelCollider*>& wheels = rb.wheels_;

  if (rb.appliedKinematic_) {
    // A kinematic car (a far car moved along its way) casts no wheel rays and feels no forces:
    // its wheels keep their last contact (grounded, compression, hit) and roll at the speed the
    // body moves along each wheel's heading, without slip. Its torques neither wake it nor spin
    // the wheels, so a kinematic car standing still sleeps.
    for (WheelCollider* w : wheels) {
      w->lastBrakeTorque_ = w->brakeTorque;
      w->lastSteerAngle_ = w->steerAngle;
      if (body->getActivationState() == ISLAND_SLEEPING) {
        w->spin_ = 0.0f;
        continue;
      }
      const Transform& t = w->transform();
      const Vector3 heading = t.rotation() * (Quaternion::AngleAxis(w->steerAngle, Vector3::up) * Vector3::forward);
      const btVector3 at = ToBt(t.TransformPoint(w->center)) - body->getWorldTransform().getOrigin();
      const float speed = Vector3::Dot(FromBt(body->getVelocityInLocalPoint(at)), heading);
      w->spin_ = speed / Mathf::Max(w->radius, 0.01f);
      w->hit_.forwardSlip = w->hit_.sidewaysSlip = 0.0f;
      w->spinAngle_ = Mathf::Repeat(w->spinAngle_ + w->spin_ * dt * Mathf::Rad2Deg, 360.0f);
    }
    return;
  }

  // A resting car sleeps; driving, releasing the brakes or steering wakes it.
  bool wake = false;
  for (WheelCollider* w : wheels)
    if (w->motorTorque != 0 || w->brakeTorque < w->lastBrakeTorque_ - 1e-3f || w->steerAngle != w->lastSteerAngle_)
      wake = true;
  for (WheelCollider* w : wheels) {
    w->lastBrakeTorque_ = w->brakeTorque;
    w->lastSteerAngle_ = w->steerAngle;
  }
  if (body->getActivationState() == ISLAND_SLEEPING) {
    if (!wake) return;
    body->activate(true);
  }

  const bool dynamic = !rb.appliedKinematic_ && body->getInvMass() > 0;
  const btTransform& xf = body->getWorldTransform();
  const btVector3 com = xf.getOrigin();
  const btVector3 gravity = (body->getFlags() & BT_DISABLE_WORLD_GRAVITY) ? btVector3(0, 0, 0) : body->getGravity();

  // Velocity the body would have at the end of this step without the wheels.
  BodyState st;
  st.invMass = body->getInvMass();
  st.invI = body->getInvInertiaTensorWorld();
  st.v = body->getLinearVelocity();
  st.w = body->getAngularVelocity();
  if (dynamic) {
    st.v += (body->getTotalForce() * st.invMass + gravity * body->getLinearFactor()) * dt;
    st.w += st.invI * body->getTotalTorque() * dt;
  }

  // Sprung masses from the layout.
  // Scratch lists kept between calls (the solver runs on the main thread, one car at a time), so
  // a step allocates nothing per car.
  // Each wheel's frame, read once: the top of its travel and its rotation (its up and right axes).
  struct Frame {
    Vector3 top;
    Quaternion rotation;
  };
  static std::vector<Frame> frames;
  frames.clear();
  for (WheelCollider* w : wheels) {
    const Transform& t = w->transform();
    frames.push_back({t.TransformPoint(w->center), t.rotation()});
  }
  static std::vector<btVector3> layout;
  layout.clear();
  for (const Frame& fr : frames) layout.push_back(xf.getBasis().transpose() * (ToBt(fr.top) - com));
  static std::vector<float> sprung;
  SprungMasses(layout, rb.mass, sprung);

  QueryFilter filter;
  filter.hitTriggers = false;
  filter.ignore = body;

  // One broadphase walk for the box around all the wheel rays of the car instead of one per ray
  // (each walk of the city's tree waits on memory at every node).
  Vector3 lo = Vector3::one * Mathf::Infinity, hi = -lo;
  for (size_t i = 0; i < wheels.size(); ++i) {
    const WheelCollider* w = wheels[i];
    const Vector3 top = frames[i].top;
    const Vector3 bottom = top - frames[i].rotation * Vector3::up * (Mathf::Max(w->suspensionDistance, 0.0f) + Mathf::Max(w->radius, 0.01f));
    lo = Vector3::Min(lo, Vector3::Min(top, bottom));
    hi = Vector3::Max(hi, Vector3::Max(top, bottom));
  }
  static std::vector<const btBroadphaseProxy*> candidates;
  const Vector3 pad = Vector3::one * 0.01f;  // m: rounding room, the rays stay well inside
  PhysicsQueries::GatherInBox(world, lo - pad, hi + pad, candidates);

  static std::vector<Contact> contacts;
  contacts.clear();
  int maskLayer = -1;
  for (size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider* w = wheels[i];
    w->sprungMass_ = sprung[i];
    const float radius = Mathf::Max(w->radius, 0.01f);
    const float inertia = Mathf::Max(0.5f * Mathf::Max(w->mass, 0.01f) * radius * radius, 1e-4f);
    // Spin from the motor and the wheel's own damping.
    w->spin_ += w->motorTorque * dt / inertia;
    const float damp = w->wheelDampingRate * w->spin_ * dt / inertia;
    w->spin_ = Mathf::Abs(damp) >= Mathf::Abs(w->spin_) ? 0.0f : w->spin_ - damp;

    const Quaternion rotation = frames[i].rotation;
    const Vector3 up = rotation * Vector3::up;
    const Vector3 top = frames[i].top;
    const float travel = Mathf::Max(w->suspensionDistance, 0.0f);
    const float rayLength = travel + radius;
    // The layers the wheel's ray sees (the wheels of a car share theirs: worked out once).
    const int layer = w->entity().layer();
    if (layer != maskLayer) {
      uint32_t mask = 0;
      for (int b = 0; b < 32; ++b)
        if (world.LayersCollide(layer, b)) mask |= 1u << b;
      filter.layerMask = LayerMask(mask);
      maskLayer = layer;
    }
    RaycastHit hit;
    if (!PhysicsQueries::RayClosestAmong(candidates, top, -up, rayLength, filter, hit)) {
      w->grounded_ = false;
      w->compression_ = 0.0f;
      const float brake = Mathf::Max(w->brakeTorque, 0.0f) * dt / inertia;
      w->spin_ = Mathf::Abs(w->spin_) <= brake ? 0.0f : w->spin_ - Mathf::Sign(w->spin_) * brake;
      continue;
    }
    Contact c;
    c.wheel = w;
    c.inertia = inertia;
    c.collider = hit.collider;
    c.point = ToBt(hit.point);
    c.normal = ToBt(hit.normal);
    c.up = ToBt(up);
    c.rc = c.point - com;
    // Tyre forces act at the height of the centre of mass (plus forceAppPointDistance): grip
    // turns the body about its up axis but does not roll or pitch it, so even the stiff city
    // tyres (grip coefficients of 3 and more) cannot trip a car over.
    c.ra = c.rc - c.up * c.rc.dot(c.up) + c.up * w->forceAppPointDistance;
    if (hit.rigidbody && hit.rigidbody != &rb) {
      btRigidBody* g = BulletBody(*hit.rigidbody);
      if (g && g->getInvMass() > 0) c.ground = g;
    }
    const float compression = travel > 0 ? (rayLength - hit.distance) / travel : (hit.distance < radius ? 1.0f : 0.0f);
    w->compression_ = Mathf::Clamp01(compression);
    c.penetration = Mathf::Max(radius - hit.distance, 0.0f);

    // Suspension: preload for the sprung mass, spring about the target, damper on the speed the
    // suspension moves at now (the step's gravity is not a compression yet). The force acts
    // along the ground normal: a pitched body on flat ground is not pushed along it.
    const btVector3 vp = body->getVelocityInLocalPoint(c.rc) - GroundVelocity(c.ground, c.point);
    const float compressionSpeed = -vp.dot(c.up);
    const float preload = sprung[i] * Mathf::Max(-gravity.dot(c.up), 0.0f);
    const float spring = w->suspensionSpring.spring * (w->compression_ - w->suspensionSpring.targetPosition) * travel;
    float damper = w->suspensionSpring.damper * compressionSpeed;
    if (dynamic) {
      const float limit = st.EffectiveMass(c.ra, c.normal) * Mathf::Abs(compressionSpeed) / dt;
      damper = Mathf::Clamp(damper, -limit, limit);
    }
    const float force = Mathf::Max(preload + spring + damper, 0.0f);
    c.springImpulse = force * dt;
    // The tyre grips with the spring's load, at most four times the wheel's share of the weight:
    // a bump-stop knock or a damper spike is not a reason for a sudden wall of grip.
    const float weight = sprung[i] * gravity.length();
    c.gripLoad = weight > 0 ? Mathf::Min(c.springImpulse, 4.0f * weight * dt) : c.springImpulse;
    if (dynamic) st.Apply(c.normal * c.springImpulse, c.ra);

    // Rolling and sideways directions in the ground plane.
    const Vector3 heading = rotation * (Quaternion::AngleAxis(w->steerAngle, Vector3::up) * Vector3::forward);
    btVector3 f = ToBt(heading);
    f -= c.normal * c.normal.dot(f);
    if (f.length2() < 1e-8f) f = c.normal.cross(ToBt(rotation * Vector3::right));
    f.normalize();
    c.forward = f;
    c.side = c.normal.cross(f);
    contacts.push_back(c);
  }

  // Slips and grip on the velocities with the suspension applied.
  for (Contact& c : contacts) {
    WheelCollider* w = c.wheel;
    const float radius = Mathf::Max(w->radius, 0.01f);
    const btVector3 vp = st.PointVelocity(c.rc) - GroundVelocity(c.ground, c.point);
    const float vLong = vp.dot(c.forward), vLat = vp.dot(c.side);
    const float denom = Mathf::Max(Mathf::Abs(vLong), kSlipSpeedFloor);
    c.rollingSpeed = Mathf::Abs(vLong);
    c.forwardSlip = (vLong - w->spin_ * radius) / denom;
    c.sidewaysSlip = vLat / denom;
    c.gripForward = w->forwardFriction.GripAt(c.forwardSlip);
    c.gripSide = w->sidewaysFriction.GripAt(c.sidewaysSlip);
    if (dynamic) {
      c.massNormal = st.EffectiveMass(c.rc, c.normal);
      c.massSide = st.EffectiveMass(c.ra, c.side);
      const float mf = st.EffectiveMass(c.ra, c.forward);
      c.invMassForward = mf > 0 ? 1.0f / mf : 0.0f;
    }
  }

  if (dynamic) {
    for (int it = 0; it < kIterations; ++it) {
      for (Contact& c : contacts) {
        WheelCollider* w = c.wheel;
        const float radius = Mathf::Max(w->radius, 0.01f);
        // Hard stop at full compression: the chassis may not move further into the ground.
        if (c.penetration > 0) {
          const float vn = (st.PointVelocity(c.rc) - GroundVelocity(c.ground, c.point)).dot(c.normal);
          const float bias = Mathf::Min(c.penetration * kStopBias / dt, kMaxStopSpeed);
          const float jn = Mathf::Max(c.jn + c.massNormal * (bias - vn), 0.0f);
          st.Apply(c.normal * (jn - c.jn), c.rc);
          c.jn = jn;
        }
        const float load = c.gripLoad;
        const float maxForward = c.gripForward * load, maxSide = c.gripSide * load;
        const float maxBrake = Mathf::Max(w->brakeTorque, 0.0f) * dt;
        const btVector3 vp = st.PointVelocity(c.rc) - GroundVelocity(c.ground, c.point);
        const float vLong = vp.dot(c.forward);
        // Sideways friction drives the sideways contact speed to zero within the grip. While
        // rolling the tyre is compliant like a real one (slip in proportion to the force, the
        // extremum slip at the peak grip), so wheels that cannot all roll exactly (parallel
        // steering, a bent axle) do not fight each other; at a standstill it holds rigidly.
        const float peakSide = w->sidewaysFriction.extremumValue * Mathf::Max(w->sidewaysFriction.stiffness, 0.0f) * load;
        const float compliance = peakSide > 0 ? w->sidewaysFriction.extremumSlip * c.rollingSpeed / peakSide : 0.0f;
        const float invSide = c.massSide > 0 ? 1.0f / c.massSide : 0.0f;
        const float lateral = vp.dot(c.side) + compliance * c.js;
        float js = invSide + compliance > 0 ? Mathf::Clamp(c.js - lateral / (invSide + compliance), -maxSide, maxSide) : 0.0f;
        auto withinEllipse = [&](float jf, float jsv) {
          const float ef = maxForward > 0 ? jf / maxForward : (jf == 0 ? 0.0f : 2.0f);
          const float es = maxSide > 0 ? jsv / maxSide : (jsv == 0 ? 0.0f : 2.0f);
          return ef * ef + es * es <= 1.0f + 1e-4f;
        };
        // Forward friction and brake together. First try the wheel held by its brake: the
        // chassis stops along the wheel and the brake absorbs the wheel's spin and the
        // ground's torque. (Solving them one after the other would let the light wheel soak up
        // most of each impulse and the braked car would creep.)
        bool held = false;
        float jf = c.jf;
        if (maxBrake > 0 && c.invMassForward > 0) {
          // Grip left along the wheel once the sideways friction has its share.
          const float sideShare = maxSide > 0 ? Mathf::Min(Mathf::Abs(js) / maxSide, 1.0f) : 1.0f;
          const float forwardLimit = maxForward * std::sqrt(Mathf::Max(1.0f - sideShare * sideShare, 0.0f));
          const float target = Mathf::Clamp(c.jf - vLong / c.invMassForward, -forwardLimit, forwardLimit);
          const float dB = (target - c.jf) * radius - w->spin_ * c.inertia;
          if (Mathf::Abs(c.jb + dB) <= maxBrake) {  // locked: gripping, or sliding at the limit
            jf = target;
            c.jb += dB;
            w->spin_ = 0.0f;
            held = true;
          }
        }
        if (!held) {
          // The brake slips (or there is none): it slows the spin as far as it can, then the
          // tyre couples the chassis with the spinning wheel.
          const float jb = Mathf::Clamp(c.jb - w->spin_ * c.inertia, -maxBrake, maxBrake);
          w->spin_ += (jb - c.jb) / c.inertia;
          c.jb = jb;
          const float slipSpeed = vLong - w->spin_ * radius;
          const float k = c.invMassForward + radius * radius / c.inertia;
          jf = k > 0 ? Mathf::Clamp(c.jf - slipSpeed / k, -maxForward, maxForward) : 0.0f;
          // Friction ellipse: the two directions share the grip.
          if (!withinEllipse(jf, js) && maxForward > 0 && maxSide > 0) {
            const float e = (jf / maxForward) * (jf / maxForward) + (js / maxSide) * (js / maxSide);
            const float scale = 1.0f / std::sqrt(e);
            jf *= scale;
            js *= scale;
          }
          w->spin_ -= (jf - c.jf) * radius / c.inertia;
        }
        st.Apply(c.side * (js - c.js), c.ra);
        st.Apply(c.forward * (jf - c.jf), c.ra);
        c.js = js;
        c.jf = jf;
      }
    }
  }

  // Reported slip: while the tyre grips, the share of the peak grip in use mapped onto the rising
  // part of the curve (as a real tyre would have to slip to carry that force); once it slides,
  // the sliding itself.
  for (Contact& c : contacts) {
    if (!dynamic) continue;
    WheelCollider* w = c.wheel;
    const float radius = Mathf::Max(w->radius, 0.01f);
    const float load = c.gripLoad;
    const btVector3 vp = st.PointVelocity(c.rc) - GroundVelocity(c.ground, c.point);
    const float vLong = vp.dot(c.forward), vLat = vp.dot(c.side);
    const float denom = Mathf::Max(Mathf::Abs(vLong), kSlipSpeedFloor);
    const float slide = vLong - w->spin_ * radius;
    const float peakForward = w->forwardFriction.extremumValue * Mathf::Max(w->forwardFriction.stiffness, 0.0f) * load;
    const float peakSide = w->sidewaysFriction.extremumValue * Mathf::Max(w->sidewaysFriction.stiffness, 0.0f) * load;
    auto report = [](float impulse, float peak, float extremumSlip, float speed, float floorSpeed) {
      const float used = peak > 0 ? -impulse / peak * extremumSlip : 0.0f;
      const float sliding = speed / floorSpeed;
      if (Mathf::Abs(speed) > kSlideSpeed && Mathf::Abs(sliding) > Mathf::Abs(used)) return sliding;
      return used;
    };
    c.forwardSlip = report(c.jf, peakForward, w->forwardFriction.extremumSlip, slide, denom);
    c.sidewaysSlip = report(c.js, peakSide, w->sidewaysFriction.extremumSlip, vLat, denom);
  }

  // Forces on the chassis (and the ground body), and what the wheels report.
  for (Contact& c : contacts) {
    WheelCollider* w = c.wheel;
    if (dynamic) {
      const btVector3 atApp = c.normal * c.springImpulse + c.side * c.js + c.forward * c.jf;
      body->applyForce(atApp / dt, c.ra);
      body->applyForce(c.normal * (c.jn / dt), c.rc);
      if (c.ground) {
        c.ground->applyForce(-(atApp + c.normal * c.jn) / dt, c.point - c.ground->getWorldTransform().getOrigin());
        c.ground->activate(true);
      }
    }
    w->grounded_ = true;
    WheelHit& h = w->hit_;
    h.point = FromBt(c.point);
    h.normal = FromBt(c.normal);
    h.forwardDir = FromBt(c.forward);
    h.sidewaysDir = FromBt(c.side);
    h.force = (c.springImpulse + c.jn) / dt;
    h.forwardSlip = c.forwardSlip;
    h.sidewaysSlip = c.sidewaysSlip;
    h.collider = c.collider;
  }
  for (WheelCollider* w : wheels) {
    w->spinAngle_ = Mathf::Repeat(w->spinAngle_ + w->spin_ * dt * Mathf::Rad2Deg, 360.0f);
  }
}

}  // namespace engine
