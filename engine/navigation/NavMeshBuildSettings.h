#pragma once
// How the navigation mesh is voxelised and which agent it is built for. Every value is part of the
// cache key: changing one rebuilds the mesh (buildThreads excepted, it does not change the result).

#include "engine/core/Reflect.h"

namespace engine {

struct NavMeshBuildSettings {
  float cellSize = 0.3f;                 // m, horizontal voxel size (0.05..2)
  float cellHeight = 0.2f;               // m, vertical voxel size (0.05..2)
  float agentRadius = 0.4f;              // m, the mesh keeps this far from walls and drops (0..5)
  float agentHeight = 1.8f;              // m, least headroom over a walkable surface (0.1..10)
  float agentMaxClimb = 0.4f;            // m, highest step an agent walks up (0..5)
  float agentMaxSlope = 45.0f;           // degrees, steepest walkable slope (0..89)
  int tileSize = 64;                     // cells per tile side (16..1024); 0 = one tile for the whole mesh
  float minRegionArea = 5.0f;            // m², walkable islands smaller than this are dropped (≥ 0)
  float mergeRegionArea = 36.0f;         // m², regions smaller than this merge with a neighbour (≥ 0)
  float maxEdgeLength = 12.0f;           // m, longest polygon edge along a border (0 = no limit)
  float maxSimplificationError = 1.3f;   // cells, how far a simplified border may stray (0.1..3)
  float detailSampleDistance = 1.8f;     // m, height sampling step of the detail mesh (0 = none, else ≥ 0.9)
  float detailSampleMaxError = 0.2f;     // m, largest height error of the detail mesh (≥ 0)
  int buildThreads = 0;                  // threads building tiles; 0 = one per core (at most 16), 1 = none

  static void Reflect(TypeBuilder<NavMeshBuildSettings>& t) {
    t.field("cellSize", &NavMeshBuildSettings::cellSize)
        .field("cellHeight", &NavMeshBuildSettings::cellHeight)
        .field("agentRadius", &NavMeshBuildSettings::agentRadius)
        .field("agentHeight", &NavMeshBuildSettings::agentHeight)
        .field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb)
        .field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope)
        .field("tileSize", &NavMeshBuildSettings::tileSize)
        .field("minRegionArea", &NavMeshBuildSettings::minRegionArea)
        .field("mergeRegionArea", &NavMeshBuildSettings::mergeRegionArea)
        .field("maxEdgeLength", &NavMeshBuildSettings::maxEdgeLength)
        .field("maxSimplificationError", &NavMeshBuildSettings::maxSimplificationError)
        .field("detailSampleDistance", &NavMeshBuildSettings::detailSampleDistance)
        .field("detailSampleMaxError", &NavMeshBuildSettings::detailSampleMaxError)
        .field("buildThreads", &NavMeshBuildSettings::buildThreads);
  }

  /// The settings with every value forced into its range; each correction is one warning naming the field.
  NavMeshBuildSettings Validated() const;
};

}  // namespace engine
