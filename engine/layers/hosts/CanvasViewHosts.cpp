/*
 * Keeps five independent hooks for services around the canvas view, each in its own slot that
 * pairs a do-nothing default with a pointer to the host in use. The setters and getters only
 * forward to their slot: installing a host changes what the getter answers from then on, and null
 * brings the default back. Hosts are not owned, so whoever installs one must keep it alive until
 * it is replaced.
 */
#include "engine/layers/hosts/CanvasViewHosts.h"

namespace {

class CNoTracing final : public CanvasTracingHost {
 public:
  // Zero leaves the message unanswered, so offering it here does not stop any other handling.
  int64_t OfferMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }
  gCStatus PickColour(const FPoint&) override { return kStatusOk; }
  bool HasTracingImage() override { return false; }
  void DrawOverlay(const IRect&, const CImNav&) override {}
  void DrawOverlayTransformed(const IRect&, const CImNav&) override {}
};

class CNoTransformOverlay final : public CanvasTransformOverlayHost {
 public:
  CWidget* GetOverlayWidget() override { return nullptr; }
  CCanvasHighlightOverlayManager* GetHighlight() override { return nullptr; }
  void ReapplyTransform() override {}
  void EndTransform() override {}
};

class CNoSymmetryGuides final : public CanvasSymmetryGuidesHost {
 public:
  // Stays false even after ShowGuides(true), because the default keeps no state.
  bool AreGuidesShown() override { return false; }
  void ShowGuides(bool) override {}
  void InvalidateGuides(const IRect&) override {}
};

class CNoReferenceViews final : public CanvasReferenceNotices {
 public:
  gCStatus NotifyCanvasDirty(CCanvas*, const IRect&, uint32_t) override { return kStatusOk; }
  gCStatus NotifyCanvasChanged(CCanvas*) override { return kStatusOk; }
};

class CNoViewOverlays final : public CanvasViewOverlayHost {
 public:
  void DrawTextLayerFrame(CLayerBase*, CCanvas*, const IRect&, CImage*) override {}
  void DrawSelectionOutline(CCanvas*, CBackdrop*, const IRect&, CImage*) override {}
  void DrawSelectionPolyline(const IRect&, CImage*) override {}
  void DrawCursor(const IRect&, CImage*) override {}
};

// One installed host per hook, the default standing in for null.
template <class Host, class None>
struct HostSlot {
  None none;
  // Points into this same object, so a copied slot would still refer to the default of the slot it
  // was copied from; keep slots in place. `none` is declared first so that it is constructed
  // before its address is taken as a Host.
  Host* current = &none;
  // `current` is never null after this, and the previous host is dropped without being deleted.
  void Set(Host* host) { current = host ? host : &none; }
};

HostSlot<CanvasTracingHost, CNoTracing> gTracing;
HostSlot<CanvasTransformOverlayHost, CNoTransformOverlay> gOverlay;
HostSlot<CanvasSymmetryGuidesHost, CNoSymmetryGuides> gGuides;
HostSlot<CanvasReferenceNotices, CNoReferenceViews> gReferences;
HostSlot<CanvasViewOverlayHost, CNoViewOverlays> gViewOverlays;

}  // namespace

// The default lives inside the slot, so passing this pointer to the setter has the same effect as
// passing null.
CanvasTracingHost* DefaultCanvasTracingHost() { return &gTracing.none; }
void SetCanvasTracingHost(CanvasTracingHost* host) { gTracing.Set(host); }
CanvasTracingHost* GetCanvasTracingHost() { return gTracing.current; }

CanvasTransformOverlayHost* DefaultCanvasTransformOverlayHost() { return &gOverlay.none; }
void SetCanvasTransformOverlayHost(CanvasTransformOverlayHost* host) { gOverlay.Set(host); }
CanvasTransformOverlayHost* GetCanvasTransformOverlayHost() { return gOverlay.current; }

CanvasSymmetryGuidesHost* DefaultCanvasSymmetryGuidesHost() { return &gGuides.none; }
void SetCanvasSymmetryGuidesHost(CanvasSymmetryGuidesHost* host) { gGuides.Set(host); }
CanvasSymmetryGuidesHost* GetCanvasSymmetryGuidesHost() { return gGuides.current; }

CanvasReferenceNotices* DefaultCanvasReferenceNotices() { return &gReferences.none; }
void SetCanvasReferenceNotices(CanvasReferenceNotices* host) { gReferences.Set(host); }
CanvasReferenceNotices* GetCanvasReferenceNotices() { return gReferences.current; }

CanvasViewOverlayHost* DefaultCanvasViewOverlayHost() { return &gViewOverlays.none; }
void SetCanvasViewOverlayHost(CanvasViewOverlayHost* host) { gViewOverlays.Set(host); }
CanvasViewOverlayHost* GetCanvasViewOverlayHost() { return gViewOverlays.current; }
