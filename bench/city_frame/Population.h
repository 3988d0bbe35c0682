#pragma once
// Spawns the benchmark population from the templates in content/templates: pedestrians
// ("Pedestrian_*") on random navmesh points, cars ("Car_*" but the police car) on random street
// lanes, cops ("Cop", "Cop_*", "Police_*") like pedestrians and cop cars ("Car_Cop", "CopCar_*",
// "PoliceCar_*"); a template named by the bare prefix ("Cop") counts too. Car templates get a
// PlaceOnWay component naming the way node they start at, so their AI driver starts on the
// network; a cop car routes itself to the hero (its CopVehicleAI). A kind without a template is
// skipped, or with `standIns` replaced by the bench's own bodies (StandIns.h). Placement draws
// from the engine's Random, so a seed repeats the population.
//
// With the scene's population manager (AIContoller) present, pedestrians and cars are counted in
// as its spawner counts what it creates, so deaths and distance despawns give their places back
// and the spawner refills them: the population stays at its size as it would in play.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "StreetNetwork.h"

namespace engine {
class Entity;
}

namespace bench {

struct PopulationKind {
  std::string name;                   // "pedestrians", "cars", "cops", "copcars"
  std::vector<std::string> prefixes;  // template name prefixes
  std::vector<std::string> exclude;   // template names of another kind that match a prefix
  bool vehicle = false;               // placed on streets rather than on the navmesh
};

/// The four kinds of the city benchmark.
const std::vector<PopulationKind>& PopulationKinds();

struct SpawnOptions {
  bool standIns = false;  // the bench's own bodies for kinds without a template
  bool wander = false;    // the bench's wandering driver on template walkers (StandInWalker)
  bool calmCops = false;  // cops wander like pedestrians instead of attacking the hero
};

/// How alive a kind is over the measured run (Population::Sample, once a second).
struct Liveness {
  int alive = 0;           // spawned entities still in the world at the end
  int moving = 0;          // of those, the ones that covered at least kMovingMetres
  double meanPath = 0;     // m covered per live entity, mean
  static constexpr double kMovingMetres = 5;
};

struct SpawnReport {
  std::string kind;
  int requested = 0;
  int spawned = 0;
  std::vector<std::string> templates;  // used, in rotation; empty with stand-ins or when skipped
  bool standIns = false;
  bool counted = false;                // counted in the population manager's live counts
  std::string note;                    // why fewer were spawned than requested
  std::vector<engine::Ref<engine::Entity>> entities;  // what was spawned (roots)
  std::vector<engine::Vector3> last;   // last sampled position per entity
  std::vector<double> path;            // metres covered per entity since ResetPaths
  int replaced = 0;                    // spawned by TopUp
};

class Population {
 public:
  /// `around`/`radius` limit placement to a disc around a point (radius ≤ 0: the whole city).
  Population(const StreetNetwork& streets, engine::Vector3 around, float radius);
  SpawnReport Spawn(const PopulationKind& kind, int count, const SpawnOptions& options);
  /// Spawns what the kind lacks of its requested size (gone by death or despawn), counted in as
  /// at the start; the new entities join the report (their paths start at zero).
  void TopUp(SpawnReport& r, const PopulationKind& kind, const SpawnOptions& options);
  /// Template names in content/templates that start with one of the prefixes, sorted.
  static std::vector<std::string> TemplatesFor(const PopulationKind& kind);

  /// The next free placement spots (walkers 0.8 m apart on the navmesh, cars 8 m apart on lanes).
  bool PavementPoint(engine::Vector3& out);
  /// `atNode`: the spot is the lane point of its segment's first node (where PlaceOnWay puts cars).
  bool StreetPoint(StreetSpot& out, bool atNode = false);

  /// Path bookkeeping of a report: start measuring from the entities' current positions.
  static void ResetPaths(SpawnReport& r);
  /// Adds each live entity's displacement since the last sample to its path.
  static void Sample(SpawnReport& r);
  static Liveness LivenessOf(const SpawnReport& r);

 private:
  bool Within(const engine::Vector3& p) const;
  bool FarFromOthers(const engine::Vector3& p, float spacing, const std::vector<engine::Vector3>& others) const;
  /// Counts a spawned pedestrian or traffic car in the population manager, as its spawner does.
  static bool CountIn(engine::Entity& e, bool human);

  const StreetNetwork& streets_;
  engine::Vector3 around_;
  float radius_;
  std::vector<engine::Vector3> walkers_, vehicles_;  // spots used so far
};

}  // namespace bench
