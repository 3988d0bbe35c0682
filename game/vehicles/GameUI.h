#pragma once
// The driving HUD and the maps, a layer beside the gameplay HUD. While the player drives it shows
// the followed vehicle's speed, gear, boost reserve and a tachometer needle; it keeps the
// mini-map camera and the player icon above the hero; and it opens a full-screen big map that
// hides the gameplay HUD's control panels and restores them exactly when it closes.
//
// The maps are drawn by their own cameras into render textures that RawImages of the HUD show.
// What only the maps show (the player icon, mission markers) is on the layer "Map": at start this
// layer is taken out of the main camera's culling mask. Each map camera draws only while its map
// is on screen (the big map's while it is open, the mini-map's while it is closed), and the icons
// grow with the big map's zoom so they keep a readable size there. In the simple (desktop)
// control mode the key M opens and closes the big map too, and the pointer is free while it is
// open (the game's mouse capture asks bigMapOpen()).

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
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
  engine::Ref<engine::RectTransform> northMarker;  // optional "N" on the turning mini-map, kept towards north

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

  static constexpr const char* kMapLayer = "Map";  // layer of what only the map cameras draw
  static constexpr engine::KeyCode kBigMapKey = engine::KeyCode::M;  // opens/closes the big map (simple mode)

  static engine::Ref<engine::Entity> instPlayerIcon;  // the icon copy shown on the maps, made at start

  /// The GameUI of the loaded scene (found on first use and after a scene change), or null.
  static GameUI* Instance();

  Panels panels;
  MapUI mapUI;
  VehicleUI vehicleUI;
  float bigMapIconScale = 0.5f;  // icon size on the big map against the mini-map's at the same zoom
  int miniMapFrameInterval = 1;  // frames per mini-map redraw (1: every frame, 2: every other one)
  float northMarkerRadius = 60;  // canvas units from the mini-map's centre to the "N"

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
  /// Height of the map plane (its y; 0 without one): the map cameras and icons sit above it.
  float mapHeight() const;
  /// Scale of the map icons against their own size: 1 on the mini-map, larger on the big map.
  float mapIconScale() const { return iconScale_; }

  static void Reflect(engine::TypeBuilder<GameUI>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Init();
  void UpdateIconScale();
  void UpdateMiniMapCamera();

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
  float iconScale_ = 1;      // mapIconScale()
  int miniMapFrame_ = 0;     // frames since the mini-map camera last drew
};

}  // namespace game
