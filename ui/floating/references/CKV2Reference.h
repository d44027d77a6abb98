#pragma once
#include <cstdint>

#include "engine/layers/canvas/GridCanvasView.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/floating/references/ReferenceRecords.h"
#include "ui/panes/CKV3Pane.h"

class CCoWidget;
class CGaussianPyramid;
class CImage;
class CImageBase;
class CKV2Control;
class CTimeStep;
class CTxWidget;
class gCStream;
struct CanvasGridSettings;

namespace reference_ids {
inline constexpr uint32_t kPane = 100900;
inline constexpr uint32_t kHandle = 100901;
inline constexpr uint32_t kImage = 100903;
inline constexpr uint32_t kMenu = 100905;
inline constexpr uint32_t kHidden = 100908;
inline constexpr uint32_t kStrip = 151030;
inline constexpr uint32_t kStripContents = 151032;
inline constexpr uint32_t kPanButton = 151036;
inline constexpr uint32_t kZoomButton = 151037;
inline constexpr uint32_t kMenuButton = 151038;
inline constexpr uint32_t kTitle = 151060;
}  // namespace reference_ids

namespace reference_commands {
inline constexpr uint32_t kResetSize = 0xB2D05F38u;
inline constexpr uint32_t kDelete = 0xB2D05F39u;
inline constexpr uint32_t kTracingImage = 0xB2D05F3Au;
inline constexpr uint32_t kResetView = 0xB2D05F3Bu;
inline constexpr uint32_t kHide = 0xB2D05F3Cu;
inline constexpr uint32_t kToolbox = 0xB2D060B3u;
inline constexpr uint32_t kGrid = 0xB2D0610Cu;
}  // namespace reference_commands

namespace reference_messages {
inline constexpr uint32_t kViewChanged = 0xFF0010B9u;   // engine, a = the pane
inline constexpr uint32_t kShownChanged = 0xFF0010BCu;  // UI, b = 1 shown, 0 hidden
inline constexpr uint32_t kDeleteMe = 0xFF0010B5u;      // engine, b = the pane
inline constexpr uint32_t kTracingImage = 0xFF000028u;  // engine, b = the picture
inline constexpr uint32_t kShowTracing = 0xFF000029u;   // engine, b = 1
inline constexpr uint32_t kSetColour = 0xFF001175u;     // engine, b = three floats
inline constexpr uint32_t kToolId = 0xFF000036u;        // engine query, b = int32_t*
inline constexpr uint32_t kCurrentTool = 0xFF001101u;   // engine query, b = tool pointer*
inline constexpr uint32_t kCanvas = 0xFF001135u;        // engine query, b = canvas pointer*
inline constexpr uint32_t kCursorQuery = 0xFF00105Cu;   // a = widget, b = int32_t* cursor
}  // namespace reference_messages

// The failure text of the tracing-image command.
inline constexpr uint32_t kReferenceTracingFailed = 3000000247u;
inline constexpr int32_t kSamplerToolId = 4909;
inline constexpr int32_t kCloneToolId = 4923;

// A picture kept beside the canvas in a frameless floating card with a 10-pixel margin, a drag
// handle on top and a control strip that slides out from under it while the pointer is over the
// pane. It moves, resizes, turns, zooms and pans; shows a grid of its own; is the sampler's and
// the clone brush's source; and is saved in the painting file. Main thread only.
class CKV2Reference : public CKV3Pane, public GridReferenceView {
 public:
  explicit CKV2Reference(const gCString& name);
  ~CKV2Reference() override;

  // ---- The pane base ----
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override { return 0; }
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // `stream` is a gCStream* holding a picture file, or 0 to open with the picture set before.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t stream) override;
  gCStatus OnClose() override;
  gCStatus OnOpened() override;

  // ---- What the kinds change ----
  virtual gCStatus DrawImage(CImageBase* target, CImageBase* source, const IRect& update);
  virtual gCStatus DrawWholeImage(CImageBase* target, CImageBase* source);
  virtual gCStatus KeepRelativePlace(IPoint previousRootSize);
  virtual gCStatus OnCanvasDirty(void* canvas, const IRect& rect, uint32_t flag);
  virtual gCStatus OnCanvasChanged(void* canvas);
  virtual uint32_t GetRecordTag() const { return refrec::kPictureContainer; }
  virtual gCStatus ShowPopupMenu();
  virtual gCString GetText() const { return name_; }
  virtual int32_t GetKindId() const { return static_cast<int32_t>(reference_ids::kMenu); }
  virtual gCStatus WriteRecords(gCStream* stream);
  virtual gCStatus ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size);
  virtual uint32_t GetFrameColour() const { return 0xFFFFFFFFu; }
  // 2: the kind made every control itself.
  virtual gCStatus BuildStripControls();
  // 2 keeps the pan and zoom drags from starting.
  virtual gCStatus OnStripControlPressed(CKV2Control* control, uint64_t data);
  virtual gCStatus OnControlEvent(CKV2Control* control, uint64_t data);
  virtual gCStatus DrawGrid(CImageBase* target, IPoint size, const IRect& drawn);
  // The pane's own grid changed: the shown picture is drawn again with it.
  void RedrawGridPicture() override { RedrawShown(); }

  // ---- For the manager, the panels, the toolbox and the script player ----
  gCStatus SetImage(CImage* picture);
  // Pictures shared with the resource pool (or the canvas) are never deleted by the pane.
  void SetImageShared(CImage* picture);
  gCStatus DoMenuCommand(uint32_t menuId, uint32_t command);
  gCStatus DrawInto(CImageBase* target);
  gCStatus SetTransform(IPoint size, float zoom, float rotation, FPoint pan);
  FPoint MapFramePointToImage(FPoint point) const;
  FPoint MapImagePointToFrame(FPoint point) const;
  gCStatus WriteContainer(gCStream* stream);
  gCStatus ReadContainer(gCStream* stream, uint64_t size);
  CKV2Control* FindControl(uint32_t id) const;
  gCStatus SetShown(uint32_t visible, uint32_t redraw);
  gCStatus ResetFrame();
  gCStatus UpdateLayout(uint32_t redraw);
  // The wanted card size after the 120 minimum; resizes the strip and the shown image too.
  gCStatus ResizeCard(IPoint card);
  // The hit zone (-1 .. 9) of a card point; zone 8 also gives the picture point.
  int32_t HitZone(FPoint cardPoint, FPoint* picturePoint) const;
  // The cursor the pane asks for over `widget`, or -1 for the tool's own.
  int32_t CursorFor(CWidget* widget) const;
  // The strip's slide towards the pointer's presence, as the card's heartbeat runs it.
  gCStatus StepStrip();
  void ZoomBy(FPoint delta);
  void PanBy(FPoint delta);
  // The pane's centre as a fraction of the main root widget, as recorded and saved.
  FPoint CurrentLocation() const;
  void RecordTransform();

  // ---- State ----
  int32_t GetKind() const { return kind_; }
  uint32_t GetId() const { return id_; }
  uint32_t GetSavedId() const { return savedId_; }
  CImage* GetImage() const { return image_; }
  CImWidget* GetImageWidget() const { return imageWidget_; }
  CCoWidget* GetCard() const { return card_; }
  CCoWidget* GetStrip() const { return strip_; }
  CWidget* GetStripContents() const { return stripContents_; }
  CWidget* GetHandle() const;
  CTimeStep* GetStripStep() const;
  CanvasGridSettings* GetGrid() const { return grid_; }
  float GetRotation() const { return rotation_; }
  float GetScale() const { return scale_; }
  float GetZoom() const { return zoom_; }
  FPoint GetPanOffset() const { return pan_; }
  FPoint GetClampedOffset() const;
  IPoint GetDisplaySize() const { return display_; }
  FPoint GetLocation() const { return location_; }
  const refrec::StoredPlacement& GetStored() const { return stored_; }
  void SetStored(const refrec::StoredPlacement& stored);
  int32_t GetControlCount() const { return controls_.Count(); }
  void SetRotation(float radians) { rotation_ = radians; }
  void SetZoomAndPan(float zoom, FPoint pan) {
    zoom_ = zoom;
    pan_ = pan;
  }

  // ---- Pointer handling (the card's, strip's and handle's callbacks) ----
  static gCStatus OnFramePressed(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnHandlePressed(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnFrameRightPressed(void* pane, CWidget* widget, CWidget*& handledBy,
                                      IPoint point);
  static gCStatus OnCardHeartbeat(void* pane, CWidget* widget);
  // The card's hover: with a gesture record, the touch manipulation of the pane's window
  // (phase 0 start, 1 update, 2 end, all values counted from the start).
  static gCStatus OnManipulation(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point,
                                 const GestureRecord* gesture, uint32_t phase);
  gCStatus TrackPanZoomControl(CWidget* button);
  gCStatus SampleAt(CWidget* widget);

  // The next id a reference will take (the counter starts at 1 with the program).
  static uint32_t PeekNextId();
  // The pane at that address while it lives; null for any other pointer.
  static CKV2Reference* FindLive(const void* pane);

 protected:
  CImWidget* LoadFrameWidget() override;
  // The kind's fields for the subclasses.
  int32_t kind_ = 0;
  uint32_t stripContentsId_ = reference_ids::kStripContents;
  // Made for kinds 0 and 1.
  gCStatus MakeGrid();
  // A strip button bound to that child of the strip's contents, when it has one.
  gCStatus AddButton(uint32_t widgetId);
  // The opening puts a new card at its first place, where it keeps clear of the pods and of
  // the panes already shown; without this call the card stands where its record put it.
  void PlacedAnew() { placedAnew_ = true; }

 private:
  gCStatus BuildWidgets();
  gCStatus CreateStripControls();
  void FitTitle();
  void PlaceStripButtons();
  void PlaceWindowAtLocation();
  void DeleteImage();
  void RedrawShown();
  gCStatus RunTracingImage();
  IRect CardArea() const;
  IPoint RootSize() const;
  IPoint ClientOrigin() const;
  gCStatus DragCard(int32_t zone, IPoint start);

  gCString name_;
  CImage* image_ = nullptr;
  // The picture's reduced copies for large reductions; made when first drawn, dropped with
  // the picture.
  CGaussianPyramid* pyramid_ = nullptr;
  const CGaussianPyramid* Pyramid();
  bool imageShared_ = false;
  bool placedAnew_ = false;
  uint32_t id_ = 0;
  uint32_t savedId_ = 0;
  CanvasGridSettings* grid_ = nullptr;
  float rotation_ = 0.0f;
  float scale_ = 1.0f;
  float zoom_ = 1.0f;
  FPoint pan_{};
  refrec::StoredPlacement stored_{};
  IPoint display_{};
  FPoint location_{};
  CImWidget* imageWidget_ = nullptr;
  CCoWidget* card_ = nullptr;
  CCoWidget* strip_ = nullptr;
  CWidget* stripContents_ = nullptr;
  gCArray<CKV2Control*> controls_;
};
