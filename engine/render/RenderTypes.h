#pragma once
// Registers the render module's component types (so scene files can name them) and installs the
// loader of named materials.

namespace engine {

void RegisterRenderTypes();

}  // namespace engine
