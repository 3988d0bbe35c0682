#pragma once
// The driving HUD and the maps, a layer beside the gameplay HUD. While the player drives it shows
// the followed vehicle's speed, gear, boost reserve and a tachometer needle; it keeps the
// mini-map camera and the player icon above the hero; and it opens a full-screen big map that
// hides the gameplay HUD's control panels and restores them exactly when it closes.

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class AIVehicle;

/// The HUD panels this layer switches (the last two may be unset).
struct Panels {
  engine::Ref<engine::Entity> tachometer;      // dial, needle, speed, gear and boost bar
  engine::Ref<engine::Entity> miniMap;         // the mini-map frame
  engine::Ref<engine::Entity> bigMap;          // the full-screen map
  engine::Ref<engine::Entity> vehicleControl;  // shown while driving; optional
  engine::Ref<engine::Entity> playerControl;   // shown on foot; optional

  static void Reflect(engine::TypeBuilder<Panels>& t);
};

/// The map cameras and objects.
struct MapUI {
  engine::TemplateRef playerIcon;               // template of the icon shown on the maps
  engine::Ref<engine::Camera> miniMapView;      // top-down camera following the hero
  engine::Ref<engine::Camera> bigMapView;       // orthographic camera of the big map
  engine::Ref<engine::Transform> mapPlane;      // the big map's surface; its y sets the map heights (0 when unset)

  static void Reflect(engine::TypeBuilder<MapUI>& t);
};

/// The tachometer and its texts.
struct VehicleUI {
  engine::Ref<engine::Image> tachometerNeedle;  // turned about z by the rpm
  engine::Ref<engine::Image> barShiftGUI;       // boost reserve, scaled along x
  engine::Ref<engine::Text> speedText;          // speed as a whole number
  engine::Ref<engine::Text> gearText;           // coloured gear letter or number

  static void Reflect(engine::TypeBuilder<VehicleUI>& t);
};

class GameUI : public engine::Component {
 public:
  static constexpr float kMinMapSize = -1200;  // big-map orthographic size bounds (negative: the map
  static constexpr float kMaxMapSize = -200;   // camera looks down with its image turned)

  static engine::Ref<engine::Entity> instPlayerIcon;  // the icon copy shown on the maps, made at start

  Panels panels;
  MapUI mapUI;
  VehicleUI vehicleUI;

  /// Places the player icon and the mini-map camera above the hero.
  void ShowMiniMapUI();
  /// Shows the followed vehicle's speed, gear, needle and boost bar.
  void ShowVehicleUI();
  /// Opens or closes the big map. An open while open and a close while closed do nothing, so
  /// a double tap cannot overwrite the remembered panel states.
  void ShowBigMap(bool active);
  /// Adds `value` to the big-map camera's orthographic size (zoom buttons).
  void MapSize(float value);

  bool bigMapOpen() const { return bigMapOpen_; }
  int shownGear() const { return gearst; }
  float needleAngle() const { return thisAngle; }

  static void Reflect(engine::TypeBuilder<GameUI>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Init();
  float mapPlaneY() const;

  engine::Ref<engine::Transform> player;  // the hero, the on-foot camera's target
  engine::Ref<engine::Transform> camera;  // the on-foot camera
  int gearst = 0;                         // gear shown
  float thisAngle = -150;                 // degrees, needle angle
  engine::Ref<AIVehicle> AIVehicleComponent;  // the followed vehicle's data holder
  engine::Vector3 curPosBigMap;           // the big-map camera's home position
  bool playerControlState = false;        // gameplay HUD panel states saved while the big map is open
  bool carControlState = false;
  bool heliControlState = false;
  bool bigMapOpen_ = false;
  bool started_ = false;
};

}  // namespace game
