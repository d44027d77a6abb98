#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage;
class CKV2Reference;
class gCStream;

// What a reference pane asks of the parts above it: the workbench's side for a new pane's
// place, the toolbox's reference entries, the pane's index in the reference manager's list and
// the script recorder. The application installs its answer; before that (and in tests that
// install none) nothing is recorded, no toolbox entry is made and there is no workbench.
struct ReferenceXForm {
  int32_t index = -1;
  FPoint location{};
  IPoint size{};
  float zoom = 1.0f;
  float rotation = 0.0f;
  FPoint pan{};
};

class ReferenceHost {
 public:
  virtual ~ReferenceHost() = default;
  // The workbench panel's docking side (its user value 0) while it is shown; -1 without one.
  virtual int32_t GetWorkbenchSide() { return -1; }
  virtual void AddToToolbox(uint32_t referenceId) { (void)referenceId; }
  // -1 for a pane the manager does not list.
  virtual int32_t IndexOf(const CKV2Reference* pane) {
    (void)pane;
    return -1;
  }
  // Whether a script is being recorded, and the "ReferenceImageXForm" line.
  virtual bool IsRecording() { return false; }
  virtual void RecordReferenceImageXForm(const ReferenceXForm& xform) { (void)xform; }
  // "LoadReferenceImage" with the stream's bytes (or, without one, the image as PNG),
  // "ShowReferenceImage" and "DeleteReferenceImage" (index -1 for all): the recorder's status.
  virtual gCStatus RecordLoadReferenceImage(int32_t index, gCStream* stream, CImage* image) {
    (void)index;
    (void)stream;
    (void)image;
    return kStatusOk;
  }
  virtual gCStatus RecordShowReferenceImage(int32_t index, bool visible) {
    (void)index;
    (void)visible;
    return kStatusOk;
  }
  virtual gCStatus RecordDeleteReferenceImage(int32_t index) {
    (void)index;
    return kStatusOk;
  }
};

// Null restores the do-nothing host.
void SetReferenceHost(ReferenceHost* host);
ReferenceHost& GetReferenceHost();
