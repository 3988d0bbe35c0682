/*
 * Turns what the rays see and where the way network leads into accelerator, steering and brake
 * values for one car. Each Update clears the brake to the outside request, casts or reuses the ray
 * fan, applies the ray rules and the stuck routine, and derives the outputs. AIControl then moves
 * the car along its nodes and may still add a brake for a light. The aim angle is computed last,
 * from the node AIControl has just chosen, so it steers the car in the next frame. Cop cars share
 * all of this but take their nodes from a route list, which they use up as they drive.
 */
#include "game/traffic/AIVehicle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/traffic/ICopRoute.h"
#include "game/traffic/Node.h"
#include "game/traffic/TrafficPlayer.h"
#include "game/traffic/WaysControl.h"

namespace game {

using namespace engine;

namespace {

struct RaySpec {
  float x, a, z;  // origin offset along the ray point's x, sideways and forward direction factors
};

// A null t never matches, so a node's missing link is not mistaken for an emptied entry of the
// list.
bool Contains(std::vector<Ref<Transform>>& list, Transform* t) {
  return t && std::any_of(list.begin(), list.end(), [t](const Ref<Transform>& r) { return r.get() == t; });
}

// Empty references are dropped along with t, so passing null just tidies the list.
void Remove(std::vector<Ref<Transform>>& list, Transform* t) {
  list.erase(std::remove_if(list.begin(), list.end(), [t](const Ref<Transform>& r) { return !r || r.get() == t; }),
             list.end());
}

}  // namespace

void AIVehicle::Reflect(TypeBuilder<AIVehicle>& t) {
  t.field("vehicleStatus", &AIVehicle::vehicleStatus)
      .field("forwardSpeed", &AIVehicle::forwardSpeed)
      .field("steerSpeed", &AIVehicle::steerSpeed)
      .field("nextNodeDistance", &AIVehicle::nextNodeDistance)
      .field("rayCastLentgh", &AIVehicle::rayCastLentgh)
      .field("rayCastBackLentgh", &AIVehicle::rayCastBackLentgh)
      .field("rayCastAngle", &AIVehicle::rayCastAngle)
      .field("drawGozmos", &AIVehicle::drawGozmos)
      .field("raycastPoint", &AIVehicle::raycastPoint)
      .field("layerMask", &AIVehicle::layerMask)
      .field("trafficStop", &AIVehicle::trafficStop)
      .field("AIActive", &AIVehicle::AIActive)
      .field("currentNode", &AIVehicle::currentNode)
      .field("lastNode", &AIVehicle::lastNode)
      .field("nextNode", &AIVehicle::nextNode)
      .field("wayMove", &AIVehicle::wayMove)
      .field("myStatue", &AIVehicle::myStatue)
      .field("AIAccel", &AIVehicle::AIAccel)
      .field("AISteer", &AIVehicle::AISteer)
      .field("AIBrake", &AIVehicle::AIBrake)
      .field("oneWay", &AIVehicle::oneWay)
      .field("widthDistance", &AIVehicle::widthDistance)
      .field("minWidthDistance", &AIVehicle::minWidthDistance)
      .field("maxWidthDistance", &AIVehicle::maxWidthDistance)
      .field("vehicleSpeed", &AIVehicle::vehicleSpeed)
      .field("horn", &AIVehicle::horn)
      .field("forceBrake", &AIVehicle::forceBrake)
      .field("automaticGear", &AIVehicle::automaticGear)
      .field("neutralGear", &AIVehicle::neutralGear)
      .field("currentGear", &AIVehicle::currentGear)
      .field("motorRPM", &AIVehicle::motorRPM)
      .field("powerShift", &AIVehicle::powerShift);
}

void AIVehicle::Start() {
  if (ICopRoute* cop = GetComponent<ICopRoute>()) {
    copAI_ = cop;
    copAIComponent_ = dynamic_cast<Component*>(cop);
  }
  // The integer range includes both ends, so 5 to 9 give +1 and 0 to 4 give −1, an even chance.
  // The direction and the angle matter only while forceBrake is set, when they replace the aim as
  // the steering target.
  randomDir = Random::Range(0, 9) > 4 ? 1.0f : -1.0f;
  randomAngle = Random::Range(10, 29);
  player = TrafficPlayer::Get();
  currentFwdSpeed = forwardSpeed;
  if (vehicleStatus == VehicleStatus::AI) {
    AIActive = true;
    if (!isCopCar() && currentNode) {
      Node* n = currentNode->entity().GetComponent<Node>();
      if (n && n->mode == "OnWay") oneWay = true;
    }
  } else {
    AIActive = false;
  }
  if (isCopCar() && horn) {
    horn->loop = true;
    horn->Play();
  }
}

// The ray rules call this every frame while something is close. The wait and the horn therefore
// start only on entry; a repeated call must not restart the countdown, or the car would never get
// to reverse. Cop cars wait 0.5 s whatever was asked.
void AIVehicle::StartStuck(float wait) {
  if (waitingTime == 0 && !RearGear) {
    waitingTime = isCopCar() ? 0.5f : wait;
    if (horn) horn->Play();
  }
  RearGear = true;
}

void AIVehicle::DataError(const std::string& what) {
  // Set before the early return because Update resets the brake each frame: the message appears
  // once, but the car has to be held every time.
  AIBrake = true;
  if (dataErrorReported_) return;
  dataErrorReported_ = true;
  Log::Error("AIVehicle on '" + entity().name + "': " + what + "; the car stops");
}

void AIVehicle::Update() {
  if (!AIActive) return;
  trafficStop = false;
  AIBrake = forceBrake;
  currentFwdSpeed = forwardSpeed;
  const float dt = Time::deltaTime();
  if (raycastSteer != 0) raycastSteer = Mathf::SmoothStep(raycastSteer, 0, dt * 10);
  if (!player) player = TrafficPlayer::Get();

  Transform& rp = raycastPoint ? *raycastPoint.get() : transform();
  Sense(rp);
  float L = 0, R = 0;
  const bool hit = sensedCount_ > 0;
  // L and R are assigned, not summed, so a later ray replaces an earlier one on the same side. A
  // left hit at 4 m gives R = 6 and pushes right; a right hit at 4 m gives L = −6, and the two
  // together cancel out. The centre ray writes R = 5, which the wide left ray may still overwrite.
  for (int k = 0; k < sensedCount_; ++k) {
    const SensedHit& h = sensed_[k];
    const float d = h.distance;
    switch (h.ray) {
      case 0:
      case 3:
        if (vehicleSpeed > 10) currentFwdSpeed -= 1;
        R = 10 - d;
        if (d < 0.5f) StartStuck(Random::Range(2.0f, 5.0f));
        break;
      case 2:
      case 5:
        if (vehicleSpeed > 10) currentFwdSpeed -= 1;
        L = d - 10;
        if (d < 0.5f) StartStuck(Random::Range(2.5f, 5.0f));
        break;
      case 1:
        if (d < 5) StartStuck(Random::Range(2.0f, 10.0f));
        R = 5;
        break;
      default:
        if (vehicleSpeed > 0) AIBrake = true;
        break;
    }
    // Takes over the brake of a car standing at a light if it faces roughly the same way. The dot
    // product of two rotations is the cosine of half the angle between them, so above 0.5 means
    // less than 120° apart. Abs is needed because a quaternion and its negative are the same
    // rotation.
    const AIVehicle* other = h.other.get();
    if (other && other->trafficStop &&
        Mathf::Abs(Quaternion::Dot(transform().rotation(), other->transform().rotation())) > 0.5f)
      AIBrake = other->AIBrake || forceBrake;
  }

  if (Transform* p = player.get(); p && Vector3::Distance(rp.position(), p->position()) < kPlayerBrakeDistance)
    AIBrake = true;

  // The stages run in order: stand until waitingTime is 0, brake for one second while the rays
  // still hit (stopTimer climbs to 1), then reverse. A further second without hits ends the
  // routine, and any hit in between sets hittingTimer back to 0. If the fan is already clear after
  // the wait, the car leaves without reversing.
  if (RearGear) {
    if (waitingTime != 0) {
      waitingTime = Mathf::MoveTowards(waitingTime, 0, dt);
    } else if (hit) {
      if (stopTimer != 1) {
        stopTimer = Mathf::MoveTowards(stopTimer, 1, dt);
        AIBrake = true;
      }
      hittingTimer = 0;
    } else {
      hittingTimer = Mathf::MoveTowards(hittingTimer, 1, dt);
      if (hittingTimer == 1) {
        stopTimer = 0;
        RearGear = false;
      }
    }
  }

  // Reversing uses half the forward strength: a base of 50 gives 1 ahead and −0.5 back. In the
  // waiting and braking stages stopTimer is below 1, so the accelerator is 0.
  if (AIBrake || RearGear) AIAccel = stopTimer == 1 ? currentFwdSpeed / -100.0f : 0.0f;
  else AIAccel = currentFwdSpeed / 50.0f;

  raycastSteer = Mathf::SmoothStep(raycastSteer, (L + R) * 50, dt * 5);

  float target;
  if (forceBrake) target = randomDir * static_cast<float>(randomAngle) / 60.0f;
  else target = stopTimer == 0 ? targetAngle / 60.0f : targetAngle / -40.0f;
  // The target is the aim angle scaled down: 30° gives 0.5 going forward. Once stopTimer has left
  // 0 it gives −0.75, because steering the other way while backing up swings the nose towards the
  // node.
  AISteer = Mathf::SmoothStep(AISteer, target, steerSpeed / 3.0f);

  AIControl();

  if (Transform* next = nextNode.get()) {
    const Vector3 p = transform().InverseTransformPoint(next->position());
    // The lane offset is added sideways in the car's own space. A node 10 m straight ahead with an
    // offset of 3 gives atan2(3, 10), about 16.7°, before the ray correction is added.
    targetAngle = Mathf::Clamp(std::atan2(p.x + widthDistance, p.z) * Mathf::Rad2Deg + raycastSteer, -65.0f, 65.0f);
  }
}

bool AIVehicle::stuckOnObstacle() const {
  if (!RearGear) return false;
  // A clear fan counts as an obstacle here, since the car is stuck on something its rays do not
  // see.
  if (sensedCount_ == 0) return true;
  for (int k = 0; k < sensedCount_; ++k)
    if (!sensed_[k].other || sensed_[k].other->vehicleStatus != VehicleStatus::AI) return true;
  return false;
}

void AIVehicle::Sense(Transform& rp) {
  if (Transform* p = player.get();
      sensedCount_ == 0 && p && Vector3::Distance(rp.position(), p->position()) > kNearSenseDistance) {
    // Far with a clear fan: the cars cast in turn, a third of them each frame.
    if (senseWait_ < 0) senseWait_ = static_cast<int>(instanceId() % kFarSensePeriod);
    // The instance id spreads the cars over the frames: id 7 starts at 7 % 3 = 1, skips one frame
    // and casts in the next, then in every third. Skipping is sound only because the last result
    // was empty, so Update goes on reading a clear fan.
    if (senseWait_ > 0) {
      --senseWait_;
      return;
    }
    senseWait_ = kFarSensePeriod - 1;
  } else {
    // Near the player or after a hit the turn is forgotten, and the car is given its phase afresh
    // when it next qualifies.
    senseWait_ = -1;
  }
  // The ray fan: left, centre, right, left wide, back, right wide.
  static constexpr RaySpec kRays[6] = {{-1, -1, 7}, {0, 0, 10}, {1, 1, 7}, {-1, -3, 6}, {0, 0, 0}, {1, 3, 6}};
  sensedCount_ = 0;
  if (!World::TryCurrent()) return;
  PhysicsWorld& world = PhysicsWorld::Get();
  world.FlushPending();
  // The rays as Physics::Raycast would cast them (unit direction, length cut to the world's
  // bounds), then one broadphase walk for the box around the whole fan instead of one walk of
  // the city's tree per ray: the same objects are tested with the same tests, so the same hits.
  struct FanRay {
    Vector3 origin, dir;
    float length = -1;  // m; negative: the ray can hit nothing
  };
  FanRay rays[6];
  // Starting inside out lets the first usable ray set both corners without a special case.
  Vector3 lo = Vector3::one * Mathf::Infinity, hi = -lo;
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    // The back ray's factor is −rayCastBackLentgh: it points backwards with a negative length,
    // and a query with a negative length finds nothing, so the back-ray rule never fires.
    const float z = i == 4 ? -rayCastBackLentgh : kRays[i].z;
    FanRay& r = rays[i];
    r.origin = rp.TransformPoint({kRays[i].x, 0, 0});
    r.dir = rp.TransformDirection({kRays[i].a * rayCastAngle, 0, z * rayCastLentgh}).normalized();
    // The ray's length is its z factor times rayCastLentgh, not the length of the slanted vector,
    // which is normalized first. With a unit of 0.6 the centre ray reaches 6 m and the wide ones
    // 3.6 m.
    r.length = PhysicsQueries::UsableLength(world, r.origin, r.dir, z * rayCastLentgh);
    if (r.length < 0) continue;
    const Vector3 end = r.origin + r.dir * r.length;
    lo = Vector3::Min(lo, Vector3::Min(r.origin, end));
    hi = Vector3::Max(hi, Vector3::Max(r.origin, end));
    any = true;
  }
  if (!any) return;
  // The list is shared by all cars and holds raw pointers into the physics world, so it is valid
  // only within this call and Sense must not run on two threads at once.
  static std::vector<const btBroadphaseProxy*> candidates;  // reused: no allocation per cast
  const Vector3 pad = Vector3::one * 0.01f;                 // m: rounding room around the rays
  PhysicsQueries::GatherInBox(world, lo - pad, hi + pad, candidates);
  QueryFilter filter;
  filter.layerMask = layerMask;
  filter.hitTriggers = false;
  for (int i = 0; i < 6; ++i) {
    const FanRay& r = rays[i];
    RaycastHit h;
    if (r.length < 0 || !PhysicsQueries::RayClosestAmong(candidates, r.origin, r.dir, r.length, filter, h)) continue;
    // Hits are packed without gaps, so each one stores its ray number; Update's switch depends on
    // it.
    SensedHit& out = sensed_[sensedCount_++];
    out.ray = i;
    out.distance = h.distance;
    // The slot still holds the car from an earlier cast and has to be emptied before a hit on
    // something else.
    out.other.Reset();
    if (h.transform) {
      // The collider may sit on a child object, so the driver is looked up on the root.
      AIVehicle* other = h.transform->root()->entity().GetComponent<AIVehicle>();
      if (other != this) out.other = other;
    }
  }
}

void AIVehicle::AIControl() {
  Transform& rp = raycastPoint ? *raycastPoint.get() : transform();
  // Arrival is measured from the ray point, not from the car's centre, and makes the target the
  // current node. The rest of the method then picks a new target from there.
  if (Transform* next = nextNode.get();
      next && Vector3::Distance(rp.position(), next->position()) < nextNodeDistance && next != currentNode.get())
    currentNode = next;
  Transform* cur = currentNode.get();
  if (!cur) {
    DataError("no current node (the car was never placed on the way network)");
    return;
  }

  if (cur != lookedUpNode_.get() || (!lookedUpJunction_ && !lookedUpWayNode_)) {
    lookedUpNode_ = cur;
    lookedUpJunction_ = cur->entity().GetComponent<WaysControl>();
    lookedUpWayNode_ = lookedUpJunction_ ? nullptr : cur->entity().GetComponent<Node>();
  }
  if (WaysControl* junction = lookedUpJunction_.get()) {
    // The choice is made once per visit. Without this the car would draw another way in each frame
    // until it reached the next node; the flag is cleared by the way-node step below.
    if (waysActive) return;
    if (!isCopCar()) {
      nextNode = RandomWay(nextNode.get(), junction->ways);
    } else {
      std::vector<Ref<Transform>>& route = copAI_->RouteNodes();
      const int n = Mathf::Clamp(junction->ways, 1, 4);
      for (int k = 1; k <= n; ++k) {
        Transform* w = junction->Way(k);
        // The lowest-numbered way that is still on the route wins. It is then removed, so the
        // route does not lead the cop back to it.
        if (!Contains(route, w)) continue;
        nextNode = w;
        Remove(route, w);
        break;
      }
    }
    waysActive = true;
    return;
  }

  Node* node = lookedUpWayNode_.get();
  if (!node) {
    DataError("'" + cur->entity().name + "' is neither a way node nor a junction");
    return;
  }
  nodeComponenet = node;
  widthDistanceRefrash(node);

  // myStatue holds the state of the end by which the car entered the way, so the opposite state
  // marks the far end, where the light counts. A car that came in at "PreviousPoint" heeds the
  // light at "NextPoint" and ignores the one it has just passed.
  const bool entering = (node->nodeState == "NextPoint" && myStatue == "PreviousPoint") ||
                        (node->nodeState == "PreviousPoint" && myStatue == "NextPoint");
  if (entering && node->trafficMode != TrafficMode::Go) {
    trafficStop = true;
    AIBrake = true;
  }

  if (!isCopCar()) {
    if (wayMove == WayMove::Left) {
      lastNode = cur;
      nextNode = node->previousNode;
    } else if (wayMove == WayMove::Right) {
      lastNode = cur;
      nextNode = node->nextNode;
    }
  } else {
    std::vector<Ref<Transform>>& route = copAI_->RouteNodes();
    lastNode = cur;
    // Once the chosen neighbour is off the route, later frames at this node may find no match;
    // nextNode then simply keeps its value.
    if (Contains(route, node->nextNode.get())) nextNode = node->nextNode;
    else if (Contains(route, node->previousNode.get())) nextNode = node->previousNode;
    Remove(route, nextNode.get());
  }
  if (!nextNode) DataError("node " + cur->entity().name + " of " + node->parentPath + " leads nowhere");
  waysActive = false;
}

// Applies a chosen way: its lane rule (mode 0 is one-way), its walking direction and the end it is
// entered by. Path index 2 or higher is walked Left through the previousNode links, index 1 Right
// through nextNode. A way without a Node counts as index 1 and leaves myStatue empty, so no light
// matches it.
void AIVehicle::TakeWay(Transform* way, int mode, Transform*& node) {
  oneWay = mode == 0;
  Node* wn = way->entity().GetComponent<Node>();
  wayMove = (wn ? wn->PathIndex() : 1) >= 2 ? WayMove::Left : WayMove::Right;
  node = way;
  myStatue = wn ? wn->nodeState : std::string();
}

Transform* AIVehicle::RandomWay(Transform* node, int maxWays) {
  WaysControl* junction = currentNode ? currentNode->entity().GetComponent<WaysControl>() : nullptr;
  if (!wayActive && junction) {
    // Only set ways other than the one the car came by are drawn (among the first `ways`
    // slots, at most four); with none left the car turns back the way it came.
    const int n = Mathf::Clamp(maxWays, 1, 4);
    int candidates[4];
    int count = 0;
    for (int k = 1; k <= n; ++k)
      if (Transform* w = junction->Way(k); w && w != lastNode.get()) candidates[count++] = k;
    if (count > 0) {
      // With three ways set and the car arriving by way 2, the candidates are 1 and 3, and the
      // draw between index 0 and 1 picks one of them.
      randomWays = candidates[Random::Range(0, count - 1)];
      TakeWay(junction->Way(randomWays), junction->WayModeOf(randomWays), node);
    } else {
      if (!noWayReported_) {
        noWayReported_ = true;
        Log::Warning("AIVehicle on '" + entity().name + "': junction '" + junction->entity().name +
                     "' offers no way out but the one it came by; turning back");
      }
      if (Transform* back = lastNode.get()) {
        int mode = 0;
        // All four slots are searched, not just the first maxWays, because the way back may lie
        // beyond them. If it is in none, mode stays 0 and the way is treated as one-way.
        for (int k = 1; k <= 4; ++k)
          if (junction->Way(k) == back) mode = junction->WayModeOf(k);
        randomWays = 0;
        TakeWay(back, mode, node);
      }
    }
    wayActive = true;
  }
  wayActive = false;
  // Moves the stored width off the lane's value so that the refresh sees a change and draws a new
  // offset for the new way, even if both ways are equally wide.
  maxWidthDistance -= 0.1f;
  if (Transform* last = lastNode.get()) widthDistanceRefrash(last->entity().GetComponent<Node>());
  return node;
}

void AIVehicle::widthDistanceRefrash(Node* node) {
  if (!node) return;
  const float w = node->widthDistance;
  // For a width of 6, a one-way lane draws an offset from −6 to 6 across the whole road, while a
  // two-way lane draws from 3 to 6 and so stays right of the node line.
  if (oneWay) {
    if (maxWidthDistance != w) {
      maxWidthDistance = w;
      widthDistance = Random::Range(-Mathf::Abs(w), Mathf::Abs(w));
    }
  } else {
    minWidthDistance = 3;
    if (maxWidthDistance != w) {
      maxWidthDistance = Mathf::Clamp(w, 3.0f, 20.0f);
      widthDistance = Random::Range(3.0f, maxWidthDistance);
    }
  }
}

}  // namespace game
