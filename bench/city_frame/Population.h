#pragma once
// Spawns the benchmark population from the templates in content/templates: pedestrians
// ("Pedestrian_*") on random navmesh points, cars ("Car_*") on random street lanes, cops
// ("Cop_*", "Police_*") like pedestrians and cop cars ("CopCar_*", "PoliceCar_*") like cars; a
// template named by the bare prefix ("Cop") counts too. Car templates get a PlaceOnWay component
// naming the way node they start at, so their AI driver starts on the network. A kind
// without a template is skipped, or with `standIns` replaced by the bench's own bodies
// (StandIns.h). Placement draws from the engine's Random, so a seed repeats the population.

#include <string>
#include <vector>

#include "engine/core/Vector3.h"
#include "StreetNetwork.h"

namespace bench {

struct PopulationKind {
  std::string name;                   // "pedestrians", "cars", "cops", "copcars"
  std::vector<std::string> prefixes;  // template name prefixes
  bool vehicle = false;               // placed on streets rather than on the navmesh
};

/// The four kinds of the city benchmark.
const std::vector<PopulationKind>& PopulationKinds();

struct SpawnReport {
  std::string kind;
  int requested = 0;
  int spawned = 0;
  std::vector<std::string> templates;  // used, in rotation; empty with stand-ins or when skipped
  bool standIns = false;
  std::string note;                    // why fewer were spawned than requested
};

class Population {
 public:
  /// `around`/`radius` limit placement to a disc around a point (radius ≤ 0: the whole city).
  Population(const StreetNetwork& streets, engine::Vector3 around, float radius);
  /// `wander` adds the bench's wandering driver (StandInWalker) to template walkers, for
  /// templates that have no pedestrian AI of their own yet.
  SpawnReport Spawn(const PopulationKind& kind, int count, bool standIns, bool wander);
  /// Template names in content/templates that start with one of the prefixes, sorted.
  static std::vector<std::string> TemplatesFor(const PopulationKind& kind);

  /// The next free placement spots (walkers 0.8 m apart on the navmesh, cars 8 m apart on lanes).
  bool PavementPoint(engine::Vector3& out);
  /// `atNode`: the spot is the lane point of its segment's first node (where PlaceOnWay puts cars).
  bool StreetPoint(StreetSpot& out, bool atNode = false);

 private:
  bool Within(const engine::Vector3& p) const;
  bool FarFromOthers(const engine::Vector3& p, float spacing, const std::vector<engine::Vector3>& others) const;

  const StreetNetwork& streets_;
  engine::Vector3 around_;
  float radius_;
  std::vector<engine::Vector3> walkers_, vehicles_;  // spots used so far
};

}  // namespace bench
