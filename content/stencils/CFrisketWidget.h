#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CLifeAnchor.h"

class CImNav;
class CImage;
class CImage8;
class CImage16;
class CImageBase;
class CTimeStep;
class StencilHost;
class gCFPath;
class gCStream;

enum class FrisketKind : int32_t { kNone = -1, kBitmap = 0, kRuler = 1, kCircle = 2 };

// Which maps a stencil feeds: its coverage keeps paint off the canvas, its edge snaps strokes.
enum class FrisketMode : uint32_t { kMask = 0, kMaskAndRulerEdge = 1, kRulerEdge = 2 };

// Graduations of a ruler edge. Records may hold 4, drawn as pixels.
enum class RulerUnits : uint32_t {
  kPixels = 0,
  kInches = 1,
  kMillimetres = 2,
  kCentimetres = 3,
  kOther = 4
};

// Messages the stencil sends to the engine about itself.
inline constexpr uint32_t kMsgFrisketBeforeChange = 0xFF001084;
inline constexpr uint32_t kMsgFrisketDrawn = 0xFF0010A5;
inline constexpr uint32_t kMsgFrisketShown = 0xFF0010AA;
inline constexpr uint32_t kMsgFrisketToolQuery = 0xFF000036;
inline constexpr uint32_t kMsgFrisketRotationAnswer = 0xFF00105F;
inline constexpr uint32_t kMsgFrisketMenuChoice = 0xFF001126;
// The stencil's popup menus: a stencil's, a ruler's and a ruler's two units submenus.
inline constexpr uint32_t kFrisketMenu = 0xC800;
inline constexpr uint32_t kRulerMenu = 0xC801;
inline constexpr uint32_t kRulerFirstUnitsMenu = 0xC802;
inline constexpr uint32_t kRulerSecondUnitsMenu = 0xC803;
// A cursor answer meaning the stencil sets none of its own.
inline constexpr uint32_t kFrisketNoCursor = 0x6E6F7065;

// One stencil, ruler or circle guide lying over the canvas, placed and drawn in the stencil
// container from its shape and transform. Location and pin point are canvas pixels measured
// from the canvas centre.
class CFrisketWidget : public CImWidget {
 public:
  CFrisketWidget();
  ~CFrisketWidget() override;

  // The process-wide id counter: each stencil takes the next value. A new painting sets it
  // back to 0.
  static void ResetIdCounter();
  static uint32_t PeekIdCounter();

  // False when memory ran out while it was made: it must be deleted unused.
  bool IsWhole() const { return pinFade_ != nullptr && appearFade_ != nullptr; }

  void SetManager(StencilHost* manager) { manager_ = manager; }
  StencilHost* GetManager() const { return manager_; }

  // ---- Shape and transform ----
  // Replaces the mask chain with the image and its halvings; the kind becomes Bitmap. A pooled
  // image is copied, any other is taken over. kStatusNoMemory keeps the levels made and the
  // kind.
  gCStatus SetStencilImage(CImage8& image);
  gCStatus SetRotation(float turns, uint32_t aboutPin, uint32_t redraw);
  gCStatus SetScale(float scale, uint32_t aboutPin, uint32_t redraw);
  // Follow a quarter or half turn of the canvas.
  gCStatus RotateQuarterTurn(uint32_t clockwise);
  gCStatus RotateHalfTurn();
  gCStatus SetMirrorH(uint32_t on);
  gCStatus SetMirrorV(uint32_t on);
  void SetMode(uint32_t mode);
  // A recorded transform as script playback replays it. Values that are not finite leave their
  // field as it was; the aspect is kept within 0.1-10.
  gCStatus ApplyTransform(uint32_t mode, const FPoint& location, float scale, float rotation,
                          float aspect, uint32_t mirrorH, uint32_t mirrorV, uint32_t inverted,
                          float length, uint32_t firstUnits, uint32_t secondUnits,
                          const FPoint& pinOffset);

  // ---- Show, hide and handles ----
  gCStatus Show(uint32_t visible, uint32_t animate, uint32_t redraw);
  void StartAppear(uint32_t animate);
  void RestartPinFade();
  gCStatus OnHeartbeat() override;
  // -1 outside both end zones, 0 the start end, 1 the far end; the point in widget coordinates.
  int32_t HitTestRulerEnd(const IPoint& point);
  // The pin widget's left-button-down callback, the stencil as its context: the pin follows
  // the pointer while the button is held (along one axis with Shift) and, released, becomes
  // the stencil's new pin point.
  static gCStatus DragPin(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  // The pin widget, then the stencil, leave their parent and are deleted: after the call the
  // stencil is gone. The toolkit's unlinking overload stays as it is.
  void DetachFromParent();
  using CImWidget::DetachFromParent;

  // ---- Placement ----
  gCStatus UpdatePlacement(uint32_t redraw);
  IRect& GetCanvasBounds(IRect& out);
  // Draws a Bitmap into the widget image or a preview image: the mask as a tinted relief,
  // in quick quality while interactive.
  void DrawBitmap(CImage& target);
  // Draws a Ruler: the tinted band, graduations along its long edges, numbers, unit labels
  // and end caps. Nothing when the target is not ready or the glyphs cannot be had.
  void DrawRuler(CImage& target);
  // The glyphs every ruler shares: digits, "." and the unit labels, rendered once. A failure
  // leaves the cache as far as it got: kStatusNoMemory, or the text renderer's status.
  static gCStatus BuildRulerGlyphs();
  // Frees the glyphs the pool does not own; also at shut-down.
  static void FreeRulerGlyphs();
  // A number of digits and "." centred on a point, reading along a unit direction; other
  // characters are skipped. kStatusBadParameter when a glyph it needs is missing.
  static gCStatus DrawRulerNumber(CImage& target, const gCString& text, const FPoint& centre,
                                  const FPoint& direction, uint32_t colour);
  // One glyph centred on a point and turned along a unit direction; the pixels it covers
  // darken by its coverage.
  static void DrawRulerGlyph(CImage& target, uint32_t colour, CImage8& glyph, const FPoint& centre,
                             const FPoint& direction);
  // The stencil as it is turned and mirrored, fitted into 95 percent of a preview image.
  void DrawPreview(CImage& target);
  // Adds the stencil's coverage into the low byte of the stencil map by maximum, inside clip,
  // which is narrowed to the stencil's bounds.
  gCStatus RenderMask(CImage16& map, IRect& clip);
  // Invalidates a quadrilateral in the parent's coordinates by 10 horizontal bands.
  void InvalidateQuad(const std::array<FPoint, 4>& quad);
  // The on-screen band sizes of a ruler, in canvas pixels, never below 10 by 2 view pixels.
  FPoint RulerSize(float zoom) const;

  // ---- Messages and the popup menu ----
  // The cursor query (from the widget itself), the rotation prompt's answer, the document's
  // resolution and units for a ruler, and a popup-menu choice (answered with kStatusHandled).
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // A menu item: changes go to the engine as requests the stencil manager applies. Removal
  // deletes the stencil before the call returns.
  gCStatus HandleMenuCommand(uint32_t menuId, uint32_t itemId);

  // ---- Records ----
  // The block body after the caller's 0xFF003800: size, records, the image when asked.
  gCStatus Write(gCStream& stream, uint32_t withImage);
  // From the block's tag or its first record, for `length` bytes.
  gCStatus Read(gCStream& stream, int64_t length);
  // Mask level 0 as a PNG file at the path, written beside it and renamed on success, so a
  // failed save leaves no truncated file and keeps a file that stood there. kStatusHandled
  // without a path or a mask; else the save's status.
  gCStatus ExportImage(const gCFPath& path);

  // ---- Fields ----
  int32_t GetLevelCount() const { return levelCount_; }
  CImage8* GetLevel(int32_t index) const;
  uint32_t IsDirty() const { return dirty_; }
  void MarkDirty() { dirty_ = 1; }
  float GetScale() const { return scale_; }
  float GetRotation() const { return rotation_; }
  FPoint GetPinOffset() const { return pinOffset_; }
  void SetPinOffset(FPoint offset) { pinOffset_ = offset; }
  FPoint GetLocation() const { return location_; }
  void SetLocation(FPoint location) { location_ = location; }
  FPoint GetPinPoint() const { return {location_.x + pinOffset_.x, location_.y + pinOffset_.y}; }
  const IRect& GetImageBounds() const { return imageBounds_; }
  float GetAspect() const { return aspect_; }
  void SetAspect(float aspect);
  uint32_t GetMirrorH() const { return mirrorH_; }
  uint32_t GetMirrorV() const { return mirrorV_; }
  uint32_t GetInverted() const { return inverted_; }
  void SetInverted(uint32_t inverted) { inverted_ = inverted ? 1 : 0; }
  CImWidget* GetPinWidget() const { return pinWidget_; }
  void SetPinWidget(CImWidget* pin) { pinWidget_ = pin; }
  CTimeStep& GetPinFade() { return *pinFade_; }
  CTimeStep& GetAppearFade() { return *appearFade_; }
  uint32_t GetInteractive() const { return interactive_; }
  void SetInteractive(uint32_t interactive) { interactive_ = interactive; }
  uint32_t GetDrawnQuickly() const { return drawnQuickly_; }
  uint32_t GetRestingOpacity() const { return restingOpacity_; }
  FrisketKind GetKind() const { return kind_; }
  void SetKind(FrisketKind kind) { kind_ = kind; }
  uint32_t GetMode() const { return mode_; }
  float GetRulerLength() const { return rulerLength_; }
  void SetRulerLength(float length) { rulerLength_ = length; }
  uint32_t GetFirstUnits() const { return firstUnits_; }
  uint32_t GetSecondUnits() const { return secondUnits_; }
  void SetUnits(uint32_t first, uint32_t second);
  uint32_t GetId() const { return id_; }
  // Script playback gives a stencil the id it was recorded with.
  void SetId(uint32_t id) { id_ = id; }
  // The journal's stencil notices carry the address of the id, which is how it keeps them.
  const uint32_t* GetIdSlot() const { return &id_; }
  int64_t GetSavedId() const { return savedId_; }
  const std::array<FPoint, 4>& GetLastQuad() const { return lastQuad_; }
  // Tells a drag that the stencil went away during one of its ticks.
  const CLifeAnchor* GetLife() const { return &life_; }
  uint32_t GetVisibleOnLoad() const { return visibleOnLoad_; }
  void SetVisibleOnLoad(uint32_t visible) { visibleOnLoad_ = visible; }
  const gCString& GetName() const { return name_; }
  void SetName(const gCString& name) { name_ = name; }

 private:
  void FreeLevels();
  // Colour and both opacities of a mode, without marking the placement dirty.
  void ApplyModeLook(uint32_t mode);
  struct Margins {
    float left = 0, top = 0, right = 0, bottom = 0;
  };
  // The base or outer corners of the current placement in view coordinates; the margins are
  // view pixels.
  void PlacementCorners(float inflate, Margins margins, std::array<FPoint, 4>& out) const;
  // Redraws the widget image for the kind.
  void DrawContentImage(CImage& image);
  IRect WidgetRect() const;
  // The placement update after a transform change, as SetRotation's step 2 asks.
  gCStatus Replace(uint32_t redraw);
  // The stencil's box in a target laid out like the widget image, with its centre and the
  // target pixels per mask pixel.
  IRect DrawingRect(const CImage& target, FPoint& centre, float& perX, float& perY) const;
  // The relief built at half resolution and spread back.
  void QuickRelief(CImNav& nav, const IRect& r);
  gCStatus RenderBitmapMask(CImage16& map, IRect& clip);
  gCStatus RenderRulerMask(CImage16& map, IRect& clip);
  gCStatus ReadRecord(gCStream& stream, uint32_t tag, int64_t size);
  gCStatus DragPinHeld();

  StencilHost* manager_ = nullptr;
  std::array<CImage8*, 32> levels_{};
  int32_t levelCount_ = 0;
  uint32_t dirty_ = 1;
  float scale_ = 1.0f;
  float rotation_ = 0.0f;
  FPoint pinOffset_;
  FPoint location_;
  IRect imageBounds_;
  float aspect_ = 1.0f;
  uint32_t mirrorH_ = 0;
  uint32_t mirrorV_ = 0;
  uint32_t inverted_ = 0;
  CImWidget* pinWidget_ = nullptr;
  std::unique_ptr<CTimeStep> pinFade_;
  std::unique_ptr<CTimeStep> appearFade_;
  uint32_t interactive_ = 0;
  uint32_t drawnQuickly_ = 1;
  uint32_t restingOpacity_ = 180;
  FrisketKind kind_ = FrisketKind::kNone;
  uint32_t mode_ = 0;
  float rulerLength_ = 350.0f;
  uint32_t firstUnits_ = 0;
  uint32_t secondUnits_ = 1;
  uint32_t id_ = 0;
  int64_t savedId_ = -1;
  std::array<FPoint, 4> lastQuad_{};
  uint32_t visibleOnLoad_ = 1;
  gCString name_;
  // Tells a pin drag that the stencil went away during one of its ticks.
  CLifeAnchor life_;
};
