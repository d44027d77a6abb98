#pragma once
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// Where the custom picker library puts a picker into the toolbox: a picker object that refers to
// one item of the library. The toolbox's library installs the answer in InstallHooks when it is
// built; until then, and in tests that install none, the program has no toolbox and nothing is
// added. Main thread only.
class LibraryToolbox {
 public:
  virtual ~LibraryToolbox() = default;
  // 0 when added; kStatusDuplicateKey when the toolbox holds that picker already;
  // kStatusCreateFailed when the object cannot be made.
  virtual gCStatus AddPicker(const gCString& category, const gCString& item) = 0;
};

void SetLibraryToolbox(LibraryToolbox* toolbox);
LibraryToolbox* GetLibraryToolbox();
