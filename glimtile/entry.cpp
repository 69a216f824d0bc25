// The library entry: the loader calls it after loading the module and before unloading it.
#include "glimtile.h"

namespace glimtile {

ModuleState& State() {
  static ModuleState state;
  return state;
}

}  // namespace glimtile

// The class goes with the module: a later load registers it again with the new instance,
// whose window procedure is the one then in memory.
GLIMTILE_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  glimtile::ModuleState& state = glimtile::State();
  if (reason == DLL_PROCESS_ATTACH) {
    state.instance = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    UnregisterClass(glimtile::kWindowClass, state.instance);
  }
  return TRUE;
}
