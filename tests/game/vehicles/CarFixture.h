#pragma once
// A flat test road with a car built from a real car template, driven through the engine axes
// as the player's test mode reads them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/input/Input.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderTypes.h"
#include "game/GameTypes.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/VehicleControl.h"
#include "support/SceneFixture.h"

namespace game::test {

inline void RegisterEverything() {
  engine::RegisterCoreTypes();
  engine::RegisterInputTypes();
  engine::RegisterPhysicsTypes();
  engine::RegisterAnimationTypes();
  engine::RegisterAudioTypes();
  engine::RegisterNavigationTypes();
  engine::RegisterRenderTypes();
  RegisterGameTypes();
  engine::ProjectSettings::Get().Load(engine::ContentPath("project.json"));
}

/// A static box whose top face is at `top`, tagged like the city's asphalt.
inline engine::Entity* MakeRoad(engine::test::SceneFixture& f, engine::Vector3 center, engine::Vector3 size,
                                const std::string& tag = "street", float top = 0) {
  engine::Entity* e = f.Create("Road");
  e->tag = tag;
  e->transform().SetPosition({center.x, top - size.y / 2, center.z});
  e->AddComponent<engine::BoxCollider>()->size = size;
  return e;
}

/// A test on a flat road at the origin (`roadSize`, tagged `roadTag`), with every type
/// registered and the input cleared before and after.
class RoadTest : public ::testing::Test {
 protected:
  explicit RoadTest(engine::Vector3 roadSize = {400, 1, 2000}, std::string roadTag = "street")
      : roadSize_(roadSize), roadTag_(std::move(roadTag)) {}
  void SetUp() override {
    RegisterEverything();
    engine::Input::Reset();
    MakeRoad(f, {0, 0, 0}, roadSize_, roadTag_);
  }
  void TearDown() override { engine::Input::Reset(); }

  engine::test::SceneFixture f;

 private:
  engine::Vector3 roadSize_;
  std::string roadTag_;
};

/// A copy of template `templateName` with `edit` applied to each of its root's components (the
/// fields a component reads when it is created go into the copy, saved as `templateName` +
/// "_Test"), created at `position` with `rotation`. Null when there is no such template.
inline engine::Entity* SpawnEditedTemplate(const std::string& templateName, engine::Vector3 position,
                                           engine::Quaternion rotation,
                                           const std::function<void(engine::Json& component)>& edit) {
  auto tmpl = engine::TemplateLibrary::Get().Find(templateName);
  EXPECT_TRUE(tmpl) << templateName;
  if (!tmpl) return nullptr;
  engine::Json root = tmpl->root();
  for (engine::Json& comp : root["components"]) edit(comp);
  engine::TemplateLibrary::Get().Add(templateName + "_Test", root);
  auto copy = engine::TemplateLibrary::Get().Find(templateName + "_Test");
  return engine::World::Current().Instantiate(*copy, position, rotation);
}

/// The template edit of a vehicle created with `status`: the AIVehicle's status, and the
/// player's test input on its dynamics component `controlType` for Player.
inline void SetVehicleStatus(engine::Json& comp, VehicleStatus status, const std::string& controlType) {
  if (comp["type"] == "AIVehicle") comp["fields"]["vehicleStatus"] = static_cast<int>(status);
  else if (comp["type"] == controlType) comp["fields"]["testInput"] = status == VehicleStatus::Player;
}

struct Car {
  engine::Entity* root = nullptr;
  VehicleControl* control = nullptr;
  AIVehicle* ai = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::WheelCollider* wheel(int i) const { return control->wheelComponents()[static_cast<size_t>(i)].collider.get(); }
  /// Speed along the car's forward axis, m/s.
  float forwardSpeed() const { return engine::Vector3::Dot(body->velocity(), root->transform().forward()); }
};

/// Spawns a car template at `position` facing `yaw`, with the given status (the player's test
/// input for Player).
inline Car SpawnCar(const std::string& templateName, engine::Vector3 position, float yaw = 0,
                    VehicleStatus status = VehicleStatus::Player) {
  Car c;
  c.root = SpawnEditedTemplate(templateName, position, engine::Quaternion::Euler(0, yaw, 0),
                               [&](engine::Json& comp) { SetVehicleStatus(comp, status, "VehicleControl"); });
  if (!c.root) return c;
  c.control = c.root->GetComponent<VehicleControl>();
  c.ai = c.root->GetComponent<AIVehicle>();
  c.body = c.root->GetComponent<engine::Rigidbody>();
  return c;
}

/// The driver's controls in the player's test mode.
inline void Throttle(float v) { engine::Input::SetDeviceAxis("Vertical", v); }
inline void Steer(float v) { engine::Input::SetDeviceAxis("Horizontal", v); }
inline void HandBrake(bool on) { engine::Input::SetDeviceButton("Jump", on); }

}  // namespace game::test
