#pragma once
#include <cstdint>
#include <memory>

#include "app/cursor/CursorOutline.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;
class CToolBase;
class CWidget;
class OutlineKept;
class SettingsRecords;
class gCStream;

// The answers to the cursor question 0xFF00105C.
namespace cursor_id {
inline constexpr int32_t kNone = -1;     // the system arrow, no drawn cursor
inline constexpr int32_t kOutline = -2;  // the outline drawn into the canvas view
inline constexpr int32_t kHidden = 0;    // no cursor at all
inline constexpr int32_t kSystem = 2;    // the system cursor the engine names
inline constexpr int32_t kPrecise = 34;
inline constexpr int32_t kPreciseMagnified = 41;
inline constexpr int32_t kMove = 35;
inline constexpr int32_t kMoveMagnified = 36;
inline constexpr int32_t kRotate = 40;
inline constexpr int32_t kRotateMagnified = 37;  // also Alt with the right button
inline constexpr int32_t kZoom = 42;
inline constexpr int32_t kZoomMagnified = 38;
// A widget over the canvas (a stencil) that asks for the canvas's own cursor.
inline constexpr int32_t kPassThrough = 0x6E6F7065;  // "nope"
}  // namespace cursor_id

// The messages the cursor manager answers and sends.
inline constexpr uint32_t kMsgCursorNewCanvas = 0xFF001007u;
inline constexpr uint32_t kMsgWhichCursor = 0xFF00105Cu;
inline constexpr uint32_t kMsgCursorWriteSettings = 0xFF001106u;
inline constexpr uint32_t kMsgSystemCursorShape = 0xFF0010DFu;

// Its settings records.
inline constexpr uint32_t kRecordCursorStyle = 0xFF003F82u;
inline constexpr uint32_t kRecordFadeToolCursors = 0xFF003F83u;
inline constexpr uint32_t kRecordMagnifyPrecise = 0xFF003202u;
inline constexpr uint32_t kRecordPreciseOpacity = 0xFF003F96u;

// The drawn cursors registered at start-up: image widgets of these resource ids.
inline constexpr uint32_t kFirstDrawnCursor = 30u, kLastDrawnCursor = 42u;
inline constexpr uint32_t kFirstToolCursor = 125010u, kLastToolCursor = 125028u;

// Decides what the pointer looks like over the main window and keeps the cursor options. Three
// kinds of cursor live side by side: the system's (and the program's three image cursors),
// drawn cursors the backdrop moves with the pointer, and the outline of the current brush drawn
// into the canvas view (CursorOutline.h), with the selection tool's outlines drawn alike. Main
// thread only.
class CKV2CursorManager : public CKV3UIBaseObject {
 public:
  explicit CKV2CursorManager(CCanvas* canvas);
  ~CKV2CursorManager() override;

  // The four settings (a missing record keeps the default), then the drawn cursors registered
  // with the main backdrop, hotspot at each widget's layout position. Always 0.
  gCStatus Init(SettingsRecords* records);
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Switches between the kinds of cursor for the widget under the pointer (null: none of the
  // main window's). A nested call returns at once.
  void UpdateCursor(CWidget* widget, CImage* target, uint32_t redraw);
  // The cursor the answer of another window's widget asks for.
  void ApplySystemCursor();
  // Stores the value held to 0..255 and gives it to the drawn precise cursors (34 and 41);
  // nothing without the main backdrop. Always 0.
  gCStatus SetPreciseCursorOpacity(int32_t value);
  // The four records in order; the first failure.
  gCStatus WriteSettings(gCStream* stream);
  // The answer to 0xFF00105C for `sender`; `answer` holds the present value and is overwritten
  // only when the manager answers.
  void ChooseCursor(CWidget* sender, int32_t* answer);

  // ---- The outline (CursorOutline.cpp, CursorOutlineOps.cpp, CursorOutlineDraw.cpp) ----
  // 0 when an outline is shown, 2 when none can be.
  gCStatus RefreshOutline(const PenState* sample, uint32_t redraw);
  // Paints the record's outline into the view image, clipped to `clip`. Always 0.
  gCStatus DrawCursorOverlay(const IRect& clip, CImage* image);
  // The selection's polyline: view points.
  void AddOutlinePoint(FPoint point, uint32_t redraw);
  void MoveOutlineEnd(FPoint point);
  void MoveOutlinePoint(int32_t index, FPoint point);
  void ClearOutline(uint32_t redraw);
  // The selection's ellipse inside the box of two view corners.
  void UpdateEllipseOutline(FPoint c1, FPoint c2);
  void ClearEllipseOutline(FPoint c1, FPoint c2);

  // ---- Fields ----
  CCanvas* GetCanvas() const { return canvas_; }
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  int32_t GetCurrentCursor() const { return current_; }
  int32_t GetForeignCursorKind() const { return foreignKind_; }
  void SetForeignCursorKind(int32_t kind) { foreignKind_ = kind; }
  uint32_t GetCursorStyle() const { return style_; }
  void SetCursorStyle(uint32_t style) { style_ = style; }
  uint32_t GetMagnify() const { return magnify_; }
  void SetMagnify(uint32_t on) { magnify_ = on; }
  uint32_t GetFade() const { return fade_; }
  void SetFade(uint32_t on) { fade_ = on; }
  int32_t GetPreciseOpacity() const { return opacity_; }
  const CursorOutlineRecord& GetRecord() const { return record_; }
  CursorOutlineRecord& Record() { return record_; }
  uint32_t GetPenDownAtLastUpdate() const { return penDownAtLast_; }
  uint32_t GetOutlineDrawn() const { return outlineDrawn_; }
  const gCArray<FPoint>& GetOutlinePoints() const { return points_; }
  const FPoint* GetShapePoints() const { return shape_; }
  // 41 with magnify, else 34.
  int32_t BaseCursor() const {
    return magnify_ != 0 ? cursor_id::kPreciseMagnified : cursor_id::kPrecise;
  }

 private:
  // The tool-table step of the choice for modes 1 and 2.
  int32_t ToolCursor(CToolBase* tool, uint32_t mode, bool penDown, bool rightDown,
                     bool shift) const;
  // One pass of RefreshOutline: the new record into `out`.
  enum : int32_t { kOutlineShown = 0, kOutlineTooSmall = 1, kOutlineNoTool = 2 };
  // `pointer`: where the pointer is on the canvas, standing in for the carried-over sample's
  // place; null keeps that place.
  int32_t ComputeRecord(const PenState* sample, const FPoint* pointer, bool penDown,
                        CursorOutlineRecord* out);
  // The pointer in canvas coordinates; false without the application or its main backdrop.
  bool PointerOnCanvas(FPoint* at) const;
  // Invalidates the shape of the stored record for one pass.
  void InvalidateRecordShape(int32_t pass, bool penDown);
  CWidget* View() const;
  // Invalidates a segment of the polyline (view points).
  void InvalidatePolylineSegment(FPoint p, FPoint q);
  // The drawing of DrawCursorOverlay: the polyline, and the tools' and the ellipse's shapes
  // (false when the record's id draws nothing).
  void DrawOutlinePolyline(const IRect& clip, CImage* image);
  bool DrawOutlineShape(const IRect& clip, CImage* image);

  CCanvas* canvas_ = nullptr;
  int32_t current_ = cursor_id::kNone;
  CursorOutlineRecord record_;
  uint32_t penDownAtLast_ = 0;
  uint32_t outlineDrawn_ = 0;
  uint32_t invalidateNext_ = 0;  // set by an erasing refresh for the one after it
  int32_t foreignKind_ = 0;
  uint32_t style_ = 1;
  uint32_t magnify_ = 0;
  uint32_t fade_ = 0;  // kept and saved; nothing here reads it
  int32_t opacity_ = 255;
  gCArray<FPoint> points_;
  FPoint shape_[4] = {};
  // The band of the ring or ellipse last drawn, lit once for all the repaints that draw it.
  std::unique_ptr<OutlineKept> kept_;
};
