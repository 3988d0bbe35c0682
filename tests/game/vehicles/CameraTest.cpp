// The on-foot orbit camera and the vehicle chase camera: pitch limits and the distance that
// follows them, the wall pull-in, look input in both control modes, and the view switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../player/PlayerTestScene.h"
#include "engine/core/Mathf.h"
#include "engine/physics/Physics.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"

using namespace engine;
using namespace game;
using game::test::PlayerTestScene;

namespace {

constexpr int kWallLayer = 8;  // "Impact" in the project's layers

// An orbit camera on the scene's main camera following a bare target at the origin.
struct OrbitRig {
  explicit OrbitRig(PlayerTestScene& s, ControlMode mode = ControlMode::simple) {
    s.control->controlMode = mode;
    target = s.f.Create("Target");
    cam = s.camera->AddComponent<PlayerCamera>();
    cam->target = &target->transform();
    cam->lineOfSightMask = LayerMask(1u << kWallLayer);
    cam->targetOffset = {0, 1.5f, 0};
  }
  Vector3 lookAt() const { return target->transform().position() + Vector3{0, 1.5f, 0}; }
  // Distance of the camera from the look-at point: the ray distance less the camera's own 0.1 m
  // forward offset.
  float cameraGap() const { return (cam->transform().position() - lookAt()).magnitude() + 0.1f; }
  Entity* target = nullptr;
  PlayerCamera* cam = nullptr;
};

// The city's rig over the fixture's floor (top at y = 0, on the blocking layers): 3.5 m back
// from a look-at point 1 m over the feet, settled at `pitch` degrees.
void StreetRig(PlayerTestScene& s, OrbitRig& rig, float pitch) {
  rig.cam->lineOfSightMask = LayerMask((1u << 0) | (1u << kWallLayer));
  rig.cam->cameraDistance = 3.5f;
  rig.cam->targetOffset = {0, 1, 0};
  s.f.Step();
  rig.cam->y = pitch;
  s.f.StepSeconds(3);
}

}  // namespace

TEST(PlayerCameraTest, LookingUpBringsTheCameraCloserAndLookingDownKeepsTheBaseDistance) {
  struct Case {
    float pitch;
    float distance;
  };
  for (const Case c : {Case{-40, 2.5f - 40.0f / 30}, Case{-30, 1.5f}, Case{0, 2.5f}, Case{60, 2.5f}}) {
    PlayerTestScene s(false);
    OrbitRig rig(s);
    s.f.Step();  // start takes the camera's own pitch
    rig.cam->y = c.pitch;
    s.f.StepSeconds(3);
    EXPECT_NEAR(rig.cam->currentDistance(), c.distance, 0.01f) << "pitch " << c.pitch;
    EXPECT_NEAR(rig.cam->ySmooth, c.pitch, 0.01f);
    EXPECT_NEAR(rig.cameraGap(), c.distance, 0.02f) << "pitch " << c.pitch;
  }
}

TEST(PlayerCameraTest, PitchInputBeyondTheLimitsIsClampedBeforeSmoothing) {
  PlayerTestScene s(false);
  OrbitRig rig(s);
  Input::SetDeviceAxis("Mouse Y", 1);  // up: −3 degrees of pitch per frame
  float lowest = 0;
  for (int i = 0; i < 90; ++i) {
    s.f.Step();
    lowest = std::min(lowest, rig.cam->ySmooth);
    EXPECT_GE(rig.cam->y, -40);
  }
  EXPECT_FLOAT_EQ(rig.cam->y, -40);
  EXPECT_GE(lowest, -40.001f) << "the smoothed pitch never passes the limit";
  Input::SetDeviceAxis("Mouse Y", 0);
  Input::SetDeviceAxis("Mouse X", 0.5f);
  s.f.Step();
  EXPECT_NEAR(rig.cam->x, 0.5f * 150 * 0.02f, 1e-4f) << "simple mode: mouse X times xSpeed times 0.02";
  EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(-370, -40, 60), -10);
  EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(370, -400, 400), 10);
}

TEST(PlayerCameraTest, AWallBetweenTheHeroAndTheCameraPullsItInWithinTheSameFrame) {
  PlayerTestScene s(false);
  OrbitRig rig(s);
  s.f.StepSeconds(3);
  ASSERT_NEAR(rig.cameraGap(), 2.5f, 0.02f);

  // A wall on the "Impact" layer 1 m behind the look-at point (the camera looks along +Z).
  Entity* wall = s.f.Create("Wall");
  wall->SetLayer(kWallLayer);
  wall->transform().SetPosition({0, 1.5f, -1.2f});
  wall->AddComponent<BoxCollider>()->size = {10, 10, 0.4f};
  s.f.Step();
  EXPECT_NEAR(rig.cameraGap(), 1.0f, 0.05f) << "at the wall's face, no easing";
  EXPECT_GT(rig.cam->transform().position().z, -1.0f) << "on the hero's side of the wall";

  // A wall on a layer the mask leaves out does not block.
  wall->SetLayer(0);
  s.f.Step();
  EXPECT_NEAR(rig.cameraGap(), 2.5f, 0.05f);
}

TEST(PlayerCameraTest, LookingUpSteeplyKeepsTheEyeAboveTheStreetAtTheFullDistance) {
  // The city's rig: 3.5 m back from a look-at point 1 m over the feet, the street (the fixture's
  // floor, top at y = 0) on the blocking layers. At −40 degrees the orbit would put the eye 0.4 m
  // under the street; at 0 it stays at the pivot's height.
  struct Case {
    float pitch;
    bool lifted;
  };
  for (const Case c : {Case{-40, true}, Case{-25, true}, Case{0, false}, Case{30, false}}) {
    PlayerTestScene s(false);
    OrbitRig rig(s);
    StreetRig(s, rig, c.pitch);
    const Transform& eye = rig.cam->transform();
    const float want = 3.5f + std::min(c.pitch / 30, 0.0f);
    const Vector3 pivot = rig.target->transform().position() + Vector3{0, 1, 0};
    // The eye sits on the orbit of a pivot raised straight up: its horizontal gap and pitch are
    // those of the full distance.
    const Vector3 back = eye.position() - pivot;
    const float rayGap = std::sqrt(back.x * back.x + back.z * back.z) / std::cos(c.pitch * Mathf::Deg2Rad) + 0.1f;
    EXPECT_NEAR(rayGap, want, 0.03f) << "pitch " << c.pitch << ": the distance is kept, the street does not pull it in";
    EXPECT_NEAR(rig.cam->ySmooth, c.pitch, 0.01f);
    EXPECT_GE(eye.position().y, 0.5f - 0.01f) << "pitch " << c.pitch << ": the clearance over the street";
    const float orbitY = pivot.y + (eye.rotation() * Vector3{0, 0, -1}).y * (want - 0.1f);
    if (c.lifted) EXPECT_NEAR(eye.position().y, 0.5f, 0.02f) << "pitch " << c.pitch << ": raised just enough";
    else EXPECT_NEAR(eye.position().y, orbitY, 0.02f) << "pitch " << c.pitch << ": not raised";
  }
}

TEST(PlayerCameraTest, RaisedByTheStreetTheCameraStillStopsAtAWall) {
  PlayerTestScene s(false);
  OrbitRig rig(s);
  StreetRig(s, rig, -40);
  // A wall 1 m behind the pivot (the camera looks along +Z): the eye stays in front of it and
  // over the street.
  Entity* wall = s.f.Create("Wall");
  wall->SetLayer(kWallLayer);
  wall->transform().SetPosition({0, 1, -1.2f});
  wall->AddComponent<BoxCollider>()->size = {10, 10, 0.4f};
  s.f.Step();
  const Vector3 eye = rig.cam->transform().position();
  EXPECT_GT(eye.z, -1.0f) << "on the hero's side of the wall";
  EXPECT_GE(eye.y, 0.5f - 0.01f);
  // A low roof over the hero caps the raise: the pivot does not go up through it.
  s.f.world.Destroy(wall);
  Entity* roof = s.f.Create("Roof");
  roof->transform().SetPosition({0, 1.5f + 1, 0});
  roof->AddComponent<BoxCollider>()->size = {1, 2, 1};
  s.f.Step();
  EXPECT_LT(rig.cam->transform().position().y, 0.3f) << "the roof 0.5 m over the pivot leaves no room to rise";
  EXPECT_LT((rig.cam->transform().position() - Vector3{0, 1, 0}).magnitude(), 1.7f) << "the street pulls it in instead";
}

TEST(PlayerCameraTest, TouchModeTurnsByTheLookFieldDragOfThisFrame) {
  PlayerTestScene s(false);
  OrbitRig rig(s, ControlMode::touch);
  s.f.Step();
  const float x0 = rig.cam->x, y0 = rig.cam->y;
  Input::TouchDown(3, PlayerTestScene::kLookPoint);
  s.f.Step();
  Input::TouchMove(3, PlayerTestScene::kLookPoint + Vector2{10, 5});
  s.f.Step();
  EXPECT_NEAR(rig.cam->x - x0, 10 * 150 * 0.02f, 1e-3f);
  EXPECT_NEAR(rig.cam->y - y0, -5 * 150 * 0.02f, 1e-3f) << "dragging up looks up";
  s.f.StepSeconds(1);
  EXPECT_NEAR(rig.cam->xSmooth, rig.cam->x, 0.01f);
  EXPECT_NEAR(rig.cam->transform().eulerAngles().y, x0 + 30, 0.05f);

  // The mouse does not turn the camera in touch mode.
  Input::SetDeviceAxis("Mouse X", 1);
  const float x1 = rig.cam->x;
  s.f.Step();
  EXPECT_FLOAT_EQ(rig.cam->x, x1);
}

namespace {

struct ChaseRig {
  explicit ChaseRig(PlayerTestScene& s) {
    vehicle = s.f.Create("Car");
    vehicle->transform().SetPosition({10, 0, 0});
    vehicle->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    cam = s.camera->AddComponent<VehicleCamera>();
    cam->target = &vehicle->transform();
    for (int i = 0; i < 2; ++i) {
      Entity* v = s.f.Create("View" + std::to_string(i));
      v->transform().SetParent(&vehicle->transform(), false);
      v->transform().SetLocalPosition({0, 1.2f + i, 0.5f * i});
      cam->cameraSwitchView.push_back(&v->transform());
      views.push_back(v);
    }
  }
  Entity* vehicle = nullptr;
  VehicleCamera* cam = nullptr;
  std::vector<Entity*> views;
};

void PressC(PlayerTestScene& s) {
  Input::SetKey(KeyCode::C, true);
  s.f.Step();
  Input::SetKey(KeyCode::C, false);
  s.f.Step();
}

}  // namespace

TEST(VehicleCameraTest, ChaseViewSettlesBehindAndAboveTheVehicle) {
  PlayerTestScene s(false);
  ChaseRig rig(s);
  s.f.StepSeconds(4);
  const Vector3 e = s.camera->transform().eulerAngles();
  EXPECT_NEAR(e.x, 20, 0.1f) << "the vehicle's pitch plus Angle";
  EXPECT_NEAR(e.y, 90, 0.1f);
  const Vector3 p = s.camera->transform().position();
  const Vector3 lookAt{10, 1, 0};
  EXPECT_NEAR((p - lookAt).magnitude(), 5, 1e-3f);
  EXPECT_LT(p.x, 10) << "behind a car facing +X";
  EXPECT_GT(p.y, 1);
}

TEST(VehicleCameraTest, CWithTwoViewPointsCyclesChaseOneTwoChase) {
  PlayerTestScene s(false);
  ChaseRig rig(s);
  s.f.Step();
  PressC(s);
  EXPECT_EQ(rig.cam->Switch, 1);
  EXPECT_EQ(s.camera->transform().position(), rig.views[0]->transform().position());
  PressC(s);
  EXPECT_EQ(rig.cam->Switch, 2);
  EXPECT_EQ(s.camera->transform().position(), rig.views[1]->transform().position());
  PressC(s);
  EXPECT_EQ(rig.cam->Switch, 0);
  EXPECT_NE(s.camera->transform().position(), rig.views[1]->transform().position()) << "chase again";

  // The HUD camera button does the same through the control hub.
  s.control->CameraSwitch();
  EXPECT_EQ(rig.cam->Switch, 1);
}

TEST(VehicleCameraTest, AViewNumberBeyondTheNewVehiclesViewPointsIsTheChaseView) {
  PlayerTestScene s(false);
  ChaseRig rig(s);
  rig.cam->Switch = 2;
  s.f.Step();
  // The next vehicle has one view point only.
  rig.cam->cameraSwitchView.pop_back();
  s.f.Step();
  EXPECT_EQ(rig.cam->Switch, 0);
  // A view point destroyed with its vehicle counts the same.
  rig.cam->Switch = 1;
  s.f.world.Destroy(rig.views[0]);
  s.f.Step(2);
  EXPECT_EQ(rig.cam->Switch, 0);
  for (const LogLine& line : Log::Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}
