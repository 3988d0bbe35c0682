/*
 * Makes the navigation mesh source, agent and obstacle components known to the type registry, one
 * RegisterType call each.
 */
#include "engine/navigation/NavigationTypes.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSource.h"

namespace engine {
void RegisterNavigationTypes() {
  RegisterType<NavMeshSource>();
  RegisterType<NavMeshAgent>();
  RegisterType<NavMeshObstacle>();
}
}  // namespace engine
