#pragma once
#include <cstdint>

class CWidget;
class gCCmdTarget;

// What the pods ask of subsystems that sit above them or have not been built into the program:
// the stencil, sticker and preset managers' menus, the reference images, the workbench and the
// script recorder. The application installs its answer at start-up (app/InstallHooks.cpp);
// this base is the default and answers as a program without those parts: no menus are shown,
// there is no reference manager, no workbench and no recording.
class PodHost {
 public:
  virtual ~PodHost() = default;

  // Each shows its menu anchored at the pod's widget and answers whether there was one to show.
  virtual bool ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget* owner);
  virtual bool ShowStickerMenu(CWidget* anchor, gCCmdTarget* owner);
  virtual bool ShowPresetToolMenu(CWidget* anchor, gCCmdTarget* owner);

  // The number of reference images; -1 without a reference manager.
  virtual int32_t GetReferenceImageCount();

  // While the workbench is shown its own toggle stands in for the corner pop-ups' one.
  virtual bool IsWorkbenchShown();
  virtual void ToggleWorkbench() {}

  // Whether a script is being recorded, and the view change written into it.
  virtual bool IsRecordingScript();
  virtual void RecordCanvasXForm() {}
};

// Never null. Null puts the default back. Main thread only.
PodHost* GetPodHost();
void SetPodHost(PodHost* host);
