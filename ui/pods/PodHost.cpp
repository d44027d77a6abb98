/*
 * Supplies the default answers and hands out whichever host is current: the installed one, or a
 * static default built on first use. SetPodHost only stores the pointer, so the caller keeps
 * ownership.
 */
#include "ui/pods/PodHost.h"

bool PodHost::ShowStencilLibraryMenu(CWidget*, gCCmdTarget*) { return false; }
bool PodHost::ShowStickerMenu(CWidget*, gCCmdTarget*) { return false; }
bool PodHost::ShowPresetToolMenu(CWidget*, gCCmdTarget*) { return false; }
int32_t PodHost::GetReferenceImageCount() { return -1; }
bool PodHost::IsWorkbenchShown() { return false; }
bool PodHost::IsRecordingScript() { return false; }

namespace {
PodHost& DefaultPodHost() {
  static PodHost host;
  return host;
}
PodHost* installed = nullptr;
}  // namespace

PodHost* GetPodHost() { return installed != nullptr ? installed : &DefaultPodHost(); }
void SetPodHost(PodHost* host) { installed = host; }
