/*
 * Runs the driving HUD and both maps from one per-frame Update. While the big map is open, Update
 * only bounds its zoom and scales the player icon; otherwise it moves the icon and the mini-map
 * camera over the hero and fills the dials while the vehicle camera is enabled. ShowBigMap
 * switches between the two states: it saves which control panels were visible, hides them and puts
 * them back on closing. Init must come before all of this, so Start, Update and ShowBigMap each
 * call it and the first call does the work.
 */
#include "game/vehicles/GameUI.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/MoveMap.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"

namespace game {

using namespace engine;

Ref<Entity> GameUI::instPlayerIcon;

namespace {
Ref<GameUI> current;  // GameUI::Instance()
}  // namespace

// The world is searched only while the cached reference is empty. Without a GameUI in the scene
// the result is null and the next call searches again.
GameUI* GameUI::Instance() {
  if (!current) current = Ref<GameUI>(World::Current().FindObjectOfType<GameUI>());
  return current.get();
}

void Panels::Reflect(TypeBuilder<Panels>& t) {
  t.field("tachometer", &Panels::tachometer)
      .field("miniMap", &Panels::miniMap)
      .field("bigMap", &Panels::bigMap)
      .field("vehicleControl", &Panels::vehicleControl)
      .field("playerControl", &Panels::playerControl);
}

void MapUI::Reflect(TypeBuilder<MapUI>& t) {
  t.field("playerIcon", &MapUI::playerIcon)
      .field("miniMapView", &MapUI::miniMapView)
      .field("bigMapView", &MapUI::bigMapView)
      .field("mapPlane", &MapUI::mapPlane)
      .field("northMarker", &MapUI::northMarker);
}

void VehicleUI::Reflect(TypeBuilder<VehicleUI>& t) {
  t.field("tachometerNeedle", &VehicleUI::tachometerNeedle)
      .field("barShiftGUI", &VehicleUI::barShiftGUI)
      .field("speedText", &VehicleUI::speedText)
      .field("gearText", &VehicleUI::gearText);
}

void GameUI::Reflect(TypeBuilder<GameUI>& t) {
  t.field("panels", &GameUI::panels)
      .field("mapUI", &GameUI::mapUI)
      .field("vehicleUI", &GameUI::vehicleUI)
      .field("bigMapIconScale", &GameUI::bigMapIconScale)
      .field("miniMapFrameInterval", &GameUI::miniMapFrameInterval)
      .field("northMarkerRadius", &GameUI::northMarkerRadius)
      .method("ShowBigMap", &GameUI::ShowBigMap)
      .method("MapSize", &GameUI::MapSize);
}

namespace {
// Unset panels are skipped, so optional ones need no check at the call.
void SetActiveIf(const Ref<Entity>& e, bool on) {
  if (Entity* p = e.get()) p->SetActive(on);
}
}  // namespace

void GameUI::Awake() {
  if (!current) current = Ref<GameUI>(this);
}

void GameUI::Start() { Init(); }

// Runs once. The hero and on-foot camera are looked up here alone, so the traffic manager has to
// exist by the first call or both references stay empty.
void GameUI::Init() {
  if (started_) return;
  started_ = true;
  if (Camera* big = mapUI.bigMapView.get()) curPosBigMap = big->transform().position();
  if (AIContoller* m = AIContoller::Manager()) {
    if (PlayerCamera* pc = m->playerCamera.get()) {
      player = pc->target;
      camera = Ref<Transform>(&pc->transform());
    }
  }
  if (auto tmpl = mapUI.playerIcon.get())
    instPlayerIcon = Ref<Entity>(World::Current().Instantiate(*tmpl, Vector3::zero, Quaternion::identity));
  // The icons and markers float above the city for the map cameras only.
  const int mapLayer = LayerMask::NameToLayer(kMapLayer);
  if (mapLayer >= 0) {
    // The main cameras (by tag: Camera::main() would warn in a scene without one) and the
    // on-foot camera.
    std::vector<Camera*> views = Camera::allCameras();
    std::erase_if(views, [](Camera* c) { return c->entity().tag != "MainCamera"; });
    if (const Transform* cam = camera.get())
      if (Camera* c = cam->entity().GetComponent<Camera>()) views.push_back(c);
    // The map cameras are spared even when tagged as main, or they would lose the icons. A layer
    // index of 8, for example, clears bit 8 (256).
    for (Camera* c : views)
      if (c != mapUI.miniMapView.get() && c != mapUI.bigMapView.get()) c->cullingMask.value &= ~(1u << mapLayer);
  }
  if (Camera* big = mapUI.bigMapView.get()) big->SetEnabled(bigMapOpen_);
}

void GameUI::OnDestroy() {
  if (Entity* icon = instPlayerIcon.get()) World::Current().Destroy(icon);
  instPlayerIcon.Reset();
  // Only the registered instance clears the slot, so a duplicate being destroyed cannot unregister
  // the live one.
  if (current.get() == this) current.Reset();
}

float GameUI::mapHeight() const {
  const Transform* plane = mapUI.mapPlane.get();
  return plane ? plane->position().y : 0.0f;
}

void GameUI::Update() {
  Init();
  // Desktop play: mouse look holds the pointer, so the big map also opens and closes on a key.
  if (GameControl::CurrentMode() == ControlMode::simple && Input::GetKeyDown(kBigMapKey)) ShowBigMap(!bigMapOpen_);
  if (bigMapOpen_ || (panels.bigMap && panels.bigMap->activeSelf())) {
    // MapSize adds without bounds, so the limits are applied here each frame: −300 plus 150 gives
    // −150 and is brought back to −200.
    if (Camera* big = mapUI.bigMapView.get())
      big->orthographicSize = std::clamp(big->orthographicSize, kMinMapSize, kMaxMapSize);
    UpdateIconScale();
    // Leaving here keeps the panels that ShowBigMap hid from being switched on again below.
    return;
  }
  ShowMiniMapUI();
  UpdateMiniMapCamera();
  AIContoller* m = AIContoller::Manager();
  VehicleCamera* vc = m ? m->vehicleCamera.get() : nullptr;
  if (vc && vc->enabled()) {
    ShowVehicleUI();
    SetActiveIf(panels.vehicleControl, true);
    SetActiveIf(panels.playerControl, false);
  } else {
    SetActiveIf(panels.tachometer, false);
    SetActiveIf(panels.vehicleControl, false);
    SetActiveIf(panels.playerControl, true);
  }
}

void GameUI::ShowMiniMapUI() {
  const Transform* hero = player.get();
  if (!hero) return;
  const Vector3 p = hero->position();
  const float y = mapHeight();
  if (Entity* icon = instPlayerIcon.get()) {
    icon->transform().SetRotation(Quaternion::Euler(90, hero->eulerAngles().y, 0));
    // The icon lies 5 above the plane and the camera 10, so the camera looks down on it.
    icon->transform().SetPosition({p.x, y + 5, p.z});
  }
  if (Camera* mini = mapUI.miniMapView.get()) {
    const float yaw = camera ? camera->eulerAngles().y : hero->eulerAngles().y;
    mini->transform().SetRotation(Quaternion::Euler(90, yaw + 180, 0));
    mini->transform().SetPosition({p.x, y + 10, p.z});
    // The mini-map shows the camera's way up, so north lies `yaw` degrees anticlockwise of up.
    if (RectTransform* north = mapUI.northMarker.get()) {
      // At yaw 90 with the default radius the marker lands at (−60, 0), left of centre.
      const float a = yaw * Mathf::Deg2Rad;
      north->anchoredPosition = Vector2{-std::sin(a), std::cos(a)} * northMarkerRadius;
    }
  }
}

void GameUI::ShowVehicleUI() {
  AIContoller* m = AIContoller::Manager();
  VehicleCamera* vc = m ? m->vehicleCamera.get() : nullptr;
  Transform* target = vc ? vc->target.get() : nullptr;
  AIVehicle* ai = target ? target->entity().GetComponent<AIVehicle>() : nullptr;
  AIVehicleComponent = Ref<AIVehicle>(ai);
  if (!ai) return;  // the helicopter carries no gearbox data
  if (panels.tachometer && !panels.tachometer->activeSelf()) panels.tachometer->SetActive(true);

  gearst = ai->currentGear;
  const float speed = ai->vehicleSpeed;
  if (Text* st = vehicleUI.speedText.get()) st->text = std::to_string(static_cast<int>(speed));

  if (Text* gt = vehicleUI.gearText.get()) {
    if (ai->automaticGear) {
      // The automatic box holds a gear even at standstill, so a speed of 1 or less shows N
      // instead.
      if (gearst >= 1 && speed > 1) {
        gt->color = Color::green;
        gt->text = std::to_string(gearst);
      } else if (speed > 1) {
        gt->color = Color::red;
        gt->text = "R";
      } else {
        gt->color = Color::white;
        gt->text = "N";
      }
    } else if (ai->neutralGear) {
      // Tested before gear 0, since manual neutral is gear 0 with the flag set.
      gt->color = Color::white;
      gt->text = "N";
    } else if (ai->currentGear == 0) {
      gt->color = Color::red;
      gt->text = "R";
    } else {
      gt->color = Color::green;
      gt->text = std::to_string(ai->currentGear);
    }
  }

  // One degree per 20 rpm: 3000 rpm gives −25, and 5500 would give 100 but stops at 90. The angle
  // is negated below so the needle turns clockwise as the rpm rises.
  thisAngle = std::clamp(ai->motorRPM / 20 - 175, -180.0f, 90.0f);
  if (Image* needle = vehicleUI.tachometerNeedle.get())
    needle->transform().SetLocalRotation(Quaternion::Euler(0, 0, -thisAngle));
  if (Image* bar = vehicleUI.barShiftGUI.get()) bar->transform().SetLocalScale({ai->powerShift / 100, 1, 1});
}

void GameUI::ShowBigMap(bool active) {
  Init();  // a button may be pressed before the first frame
  if (active == bigMapOpen_) return;  // a second open would remember "all hidden"
  bigMapOpen_ = active;
  if (GameplayUIHandler* hud = GameplayUIHandler::Instance()) {
    if (active) {
      // The states must be read before anything is hidden, because activeInHierarchy also turns
      // false when a parent is switched off.
      playerControlState = hud->playerControls && hud->playerControls->activeInHierarchy();
      carControlState = hud->carControls && hud->carControls->activeInHierarchy();
      heliControlState = hud->heliControls && hud->heliControls->activeInHierarchy();
      SetActiveIf(hud->playerControls, false);
      SetActiveIf(hud->carControls, false);
      SetActiveIf(hud->heliControls, false);
      SetActiveIf(hud->HudObject, false);
    } else {
      SetActiveIf(hud->playerControls, playerControlState);
      SetActiveIf(hud->carControls, carControlState);
      SetActiveIf(hud->heliControls, heliControlState);
      SetActiveIf(hud->HudObject, true);
    }
  }
  if (Camera* big = mapUI.bigMapView.get()) {
    // Opening and closing both bring the camera home, undoing moves made meanwhile; the zoom is
    // kept.
    big->transform().SetPosition(curPosBigMap);
    big->SetEnabled(active);
  }
  if (Camera* mini = mapUI.miniMapView.get()) mini->SetEnabled(!active);
  // A count of 0 is due at any interval, so the mini-map redraws on its first update after
  // closing.
  miniMapFrame_ = 0;
  if (Transform* plane = mapUI.mapPlane.get())
    if (MoveMap* mm = plane->entity().GetComponent<MoveMap>()) mm->SetEnabled(active);
  SetActiveIf(panels.bigMap, active);
  SetActiveIf(panels.miniMap, !active);
  SetActiveIf(panels.tachometer, !active);
  // Closing turns on both control panels for the moment; the next Update keeps the one that fits.
  SetActiveIf(panels.playerControl, !active);
  SetActiveIf(panels.vehicleControl, !active);
  UpdateIconScale();
}

void GameUI::UpdateIconScale() {
  const Camera* big = mapUI.bigMapView.get();
  const Camera* mini = mapUI.miniMapView.get();
  const float miniSize = mini && mini->orthographic ? std::fabs(mini->orthographicSize) : 0;
  iconScale_ = 1;
  // With big size −1200, mini size 100 and factor 0.5 the icon grows to 6; at −200 it is 1. A
  // perspective or absent mini-map camera leaves it at 1.
  if (bigMapOpen_ && big && miniSize > 0) iconScale_ = std::max(1.0f, bigMapIconScale * std::fabs(big->orthographicSize) / miniSize);
  if (Entity* icon = instPlayerIcon.get()) icon->transform().SetLocalScale(Vector3::one * iconScale_);
}

void GameUI::UpdateMiniMapCamera() {
  Camera* mini = mapUI.miniMapView.get();
  if (!mini) return;
  // Drawn only while the mini-map shows; with an interval above 1 the texture keeps the last
  // image in between.
  const bool shown = !panels.miniMap || panels.miniMap->activeInHierarchy();
  // With interval 3, frames 0, 3 and 6 are due; the lower bound of 1 prevents a remainder by zero.
  const bool due = miniMapFrame_ % std::max(1, miniMapFrameInterval) == 0;
  ++miniMapFrame_;
  if (mini->enabled() != (shown && due)) mini->SetEnabled(shown && due);
}

// The size is kept negative, so a positive value brings it nearer zero and zooms in.
void GameUI::MapSize(float value) {
  if (Camera* big = mapUI.bigMapView.get()) big->orthographicSize += value;
}

}  // namespace game
