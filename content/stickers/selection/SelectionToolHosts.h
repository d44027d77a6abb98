#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"

// What the selection tool asks of code above it. Each is installed by its owner at start-up
// (InstallHooks); until then the defaults below answer, so the tool works on its own and in
// tests. Main thread only.

// Where the selection commands go while a script is recorded. Script recording installs its
// recorder; the default's state is 0 (not recording) and it writes nothing.
class ContentScriptRecorder {
 public:
  virtual ~ContentScriptRecorder() = default;
  // 1 while a script is being recorded.
  virtual uint32_t State() = 0;
  // Canvas coordinates; the combine mode the shape joins with.
  virtual void RecordSelectionQuad(const FPoint corners[4], uint32_t mode) = 0;
  virtual void RecordSelectionEllipse(const FPoint& centre, float longRadius, float shortRadius,
                                      float rotation, uint32_t mode) = 0;
  // The closed list: the last point equals the first.
  virtual void RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode) = 0;
  virtual void RecordSelectionMagicWand(const FPoint& point, uint32_t mode) = 0;
  // View pixels.
  virtual void RecordSelectionPan(const FPoint& offset) = 0;
};
ContentScriptRecorder* DefaultContentScriptRecorder();
// Null puts the default back; the getter never answers null.
void SetContentScriptRecorder(ContentScriptRecorder* recorder);
ContentScriptRecorder* GetContentScriptRecorder();

// The outline the pen draws while a shape is made: points in root view pixels. The cursor manager
// will keep and draw it; until then the default keeps the points here and the selection's view
// overlay draws them as the rubber band.
class SelectionOutlineHost {
 public:
  virtual ~SelectionOutlineHost() = default;
  virtual int32_t OutlinePointCount() = 0;
  // The index clamped; (0, 0) while empty.
  virtual FPoint GetOutlinePoint(int32_t index) = 0;
  virtual void AppendOutlinePoint(const FPoint& point, uint32_t update) = 0;
  // Moves the last point, duplicating a lone point first.
  virtual void SetLastOutlinePoint(const FPoint& point) = 0;
  // The ellipse inside two corners, and its end (the outline stays as drawn).
  virtual void SetOutlineEllipse(const FPoint& a, const FPoint& b) = 0;
  virtual void FinishOutlineEllipse() = 0;
  virtual void ClearOutline(uint32_t update) = 0;
  // The cursor redrawn for an interaction that starts now.
  virtual void UpdateCursor() = 0;
};
SelectionOutlineHost* DefaultSelectionOutlineHost();
void SetSelectionOutlineHost(SelectionOutlineHost* host);
SelectionOutlineHost* GetSelectionOutlineHost();

// The default's points, for the overlay that draws them (empty under another host).
const std::vector<FPoint>& KeptOutlinePoints();
// The ellipse outline as the default keeps it: the points of the ellipse inside two corners.
void EllipseOutlinePoints(const FPoint& a, const FPoint& b, std::vector<FPoint>* out);
