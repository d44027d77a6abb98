/*
 * Maps a backend kind to its one factory object, with the headless factory as the fallback when no
 * backend is active or the build lacks its kind.
 */
#include "platform/BackendServices.h"

#include "platform/headless/HeadlessServices.h"
#ifdef KOLVANE_HAVE_GTK
#include "platform/gtk/GtkServices.h"
#endif

namespace plat {

BackendServices& HeadlessServices() {
  // Built on the first call; the language makes that first construction thread-safe.
  static HeadlessBackendServices services;
  return services;
}

// The one place that knows which kinds this build holds.
BackendServices* ServicesFor(BackendKind kind) {
  switch (kind) {
    case BackendKind::Headless:
      return &HeadlessServices();
    case BackendKind::Gtk:
#ifdef KOLVANE_HAVE_GTK
      return &TheGtkServices();
#else
      return nullptr;
#endif
  }
  return nullptr;
}

BackendServices& ActiveServices() {
  const Backend* backend = ActiveBackend();
  BackendServices* services = backend != nullptr ? ServicesFor(backend->Kind()) : nullptr;
  return services != nullptr ? *services : HeadlessServices();
}

}  // namespace plat
