/*
 * Gives the pane registry a maker function for each of the three package panes, so that a pane can
 * be built from its id. The makers are instances of one template and differ only in the class they
 * create.
 */
#include "ui/packages/PackagePaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/packages/CKV3InstalledPackages.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/CKV3PackageInstaller.h"
#include "ui/panes/PaneRegistry.h"

namespace {
template <typename Pane>
CKV3UIBaseObject* PackagePaneMake(PaneId) {
  return new Pane();
}
}  // namespace

// The first failure ends the run; makers registered before it are not taken back here.
gCStatus RegisterPackagePaneMakers() {
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(package_installer_ids::kPane),
                                                &PackagePaneMake<CKV3PackageInstaller>);
      status != kStatusOk)
    return status;
  if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(installed_packages_ids::kPane),
                                                &PackagePaneMake<CKV3InstalledPackages>);
      status != kStatusOk)
    return status;
  return RegisterPaneMaker(static_cast<PaneId>(package_creator_ids::kPane),
                           &PackagePaneMake<CKV3PackageCreator>);
}
