// The UI manager's share of resource packages: opening the installer for a package file (the
// command, a dropped file, a played script) and the three package commands.
#include "app/CKV3UIManager.h"
#include "app/detail/UiManagerParts.h"
#include "app/detail/UserCaseSteps.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3InstalledPackages.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstaller.h"

namespace {

constexpr uint32_t kPackageDialogFailedText = 3000000240u;
constexpr uint32_t kPackageNotAPackageText = 3000000241u;
constexpr uint32_t kPackageNotOpenedText = 3000000242u;
constexpr uint32_t kCommandInstallPackage = 0xB2DFA147u;
constexpr uint32_t kCommandCreatePackage = 0xB2DFA148u;
constexpr uint32_t kCommandInstalledPackages = 0xB2DFA149u;
constexpr int32_t kPackageCreatorPane = 129100;

}  // namespace

// A null argument asks the user for the file; otherwise the given path is used and no dialog
// appears. Failures met before the pane is opened are reported here and answered with kStatusOk,
// so a caller can't tell them from success; only ShowPanel's own status is passed on.
gCStatus CKV3UIManager::InstallPackage(const gCFPath* given) {
  // ShowPanel receives the address of this local as the pane's parameter, and that address is
  // valid only until this method returns.
  gCFPath path;
  if (given == nullptr) {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    // A missing location manager is turned into a failure status, so it takes the same report as a
    // dialog that failed.
    const gCStatus chosen =
        locations != nullptr
            ? locations->ShowFileDialog(kLocationPackageFiles, 1, &path, gCString(), 0)
            : kStatusCreateFailed;
    // Tested before the general check, which would otherwise report a cancel as an error.
    if (chosen == kStatusHandled) return kStatusOk;  // cancelled
    if (chosen != kStatusOk) {
      ReportError(chosen, uim::AppText(kPackageDialogFailedText));
      return kStatusOk;
    }
  } else {
    path = *given;
  }
  const gCFRef file(path);
  if (!file.Exists()) {
    ReportError(kStatusInvalidFile, uim::AppText(kPackageNotOpenedText));
    return kStatusOk;
  }
  // Declared outside the block so that the stream is closed and gone before the error report or
  // the installer pane.
  bool package = false;
  {
    gCFile stream;
    if (const gCStatus opened = stream.OpenExisting(&file, FileAccessMode::kRead);
        opened != kStatusOk) {
      ReportError(opened, uim::AppText(kPackageNotOpenedText));
      return kStatusOk;
    }
    package = CKV3PackageFile::IsPackageFile(stream);
    (void)stream.Close();  // read only
  }
  if (!package) {
    ReportError(kStatusInvalidFile, uim::AppText(kPackageNotAPackageText));
    return kStatusOk;
  }
  // Reports a pane that cannot be had or opened itself; one already shown is left as it is.
  return ShowPanel(static_cast<PaneId>(package_installer_ids::kPane),
                   reinterpret_cast<uint64_t>(&path), this, 0);
}

// The install command passes null, so it starts with the file dialog. The other two only open
// their panes, with no parameter, no owner and the toggle argument 0.
void RegisterPackageCases() {
  using usercase::Add;
  Add(kCommandInstallPackage, UserCommandEnd::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
        return static_cast<uint32_t>(m.InstallPackage(nullptr));
      });
  Add(kCommandCreatePackage, UserCommandEnd::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
        return usercase::ShowPane(m, kPackageCreatorPane, 0, nullptr, 0);
      });
  Add(kCommandInstalledPackages, UserCommandEnd::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
        return usercase::ShowPane(m, static_cast<int32_t>(installed_packages_ids::kPane), 0,
                                  nullptr, 0);
      });
}
