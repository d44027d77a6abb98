#pragma once
#include <cstdint>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCArray.h"

class CKV3ResourceCollection;
class gCCmdTarget;
class gCFPath;

// What the gradient control needs of the engine's gradient manager and the UI manager beyond
// the engine message 0xFF00117F: the gradient library the manager keeps, the engine's colours
// that points may follow, and the UI manager's gradient-file loading. The application installs
// its answer at start-up (app/InstallHooks.cpp); before one is installed there is no gradient
// manager: the library entries do nothing, colours are black and nothing is loaded.
class GradientControlHost {
 public:
  virtual ~GradientControlHost() = default;
  // Null without the engine's gradient manager or its library.
  virtual CKV3ResourceCollection* GetGradientLibrary() { return nullptr; }
  virtual GradientColours GetColours() { return {}; }
  // Asks for gradient files and answers `sender` with 0xFF001180 (b: a gCArray of gradient
  // pointers); with `flag` one file.
  virtual void LoadGradientFile(gCCmdTarget* sender, uint32_t flag) {
    (void)sender;
    (void)flag;
  }
  // Appends the gradients of a Photoshop gradient file; the reader reports its own failures.
  // Without a gradient manager nothing is read.
  virtual gCStatus ImportPhotoshopGradients(const gCFPath& path, gCArray<CGradientDef>* into) {
    (void)path;
    (void)into;
    return kStatusOk;
  }
};

// Null puts the default back. Main thread only.
void SetGradientControlHost(GradientControlHost* host);
// Never null.
GradientControlHost* GetGradientControlHost();
