/*
 * Joins the transform overlay to the layers and the canvas view, which know it through two
 * separate host interfaces. While it lives, one object is registered as both hosts. A layer's
 * request comes in through HandleInput, is converted to the overlay's record and starts a
 * transform. The overlay then calls back through LayerClient, which converts the record, calls the
 * layer's client and converts its edits back. A small list of bindings links each callback to the
 * client and index it began with.
 */
#include "engine/backbone/detail/BackboneOverlay.h"

#include <list>

#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"

namespace {

// The two records hold the same values under different names: rect is bounds, position is
// pivotOffset, flipX is flipH. ToLayers is the exact reverse, and LayerClient runs both on each
// callback, so a field added to one must be added to the other or its value is lost on the way.
CXFormParams FromLayers(const XFormParams& in) {
  CXFormParams out;
  out.flags = in.flags;
  out.bounds = in.rect;
  out.pivotOffset = in.position;
  out.scaleX = in.scaleX;
  out.scaleY = in.scaleY;
  out.rotation = in.rotation;
  out.offset = in.offset;
  for (int k = 0; k < 4; ++k) out.corners[k] = in.corners[k];
  out.flipH = in.flipX;
  out.flipV = in.flipY;
  return out;
}

XFormParams ToLayers(const CXFormParams& in) {
  XFormParams out;
  out.flags = in.flags;
  out.rect = in.bounds;
  out.position = in.pivotOffset;
  out.scaleX = in.scaleX;
  out.scaleY = in.scaleY;
  out.rotation = in.rotation;
  out.offset = in.offset;
  for (int k = 0; k < 4; ++k) out.corners[k] = in.corners[k];
  out.flipX = in.flipH;
  out.flipY = in.flipV;
  return out;
}

class BackboneOverlay final : public CXFormOverlayManager,
                              public LayerTransformOverlay,
                              public CanvasTransformOverlayHost {
 public:
  BackboneOverlay()
      : previousLayers_(GetLayerTransformOverlay()),
        previousCanvas_(GetCanvasTransformOverlayHost()) {
    // Registers itself only after the initialisers have saved the hosts in place before, which the
    // destructor needs.
    SetLayerTransformOverlay(this);
    SetCanvasTransformOverlayHost(this);
  }
  ~BackboneOverlay() override {
    // Puts the former host back only if this object is still the registered one. If another has
    // taken over since, it stays in place.
    if (GetLayerTransformOverlay() == this) SetLayerTransformOverlay(previousLayers_);
    if (GetCanvasTransformOverlayHost() == this) SetCanvasTransformOverlayHost(previousCanvas_);
  }
  // Both registrations and the context of a running transform depend on this object's address, so
  // a copy could not stand in for it.
  BackboneOverlay(const BackboneOverlay&) = delete;
  BackboneOverlay& operator=(const BackboneOverlay&) = delete;

  // ---- LayerTransformOverlay ----
  gCStatus HandleInput(const XFormParams& options, XFormClient client, void* target,
                       int32_t index) override {
    if (client == nullptr || target == nullptr) return kStatusOk;
    // Added before the transform begins, because the overlay may call the client back during
    // BeginTransform. A std::list keeps its elements at fixed addresses, so the pointer passed as
    // context survives later additions and removals.
    bindings_.push_back({client, index});
    Binding* binding = &bindings_.back();
    const gCStatus status = BeginTransform(FromLayers(options), &BackboneOverlay::LayerClient,
                                           target, reinterpret_cast<uintptr_t>(binding));
    // Only the transform on show can be called back again.
    const uint64_t current = GetTarget() != nullptr ? GetContext() : 0;
    // Drops every binding but the one the overlay now points to. If a new transform is refused
    // while the old one stays, the old binding survives and the new one goes; with no target,
    // current is 0 and the list is emptied.
    for (auto it = bindings_.begin(); it != bindings_.end();) {
      if (reinterpret_cast<uintptr_t>(&*it) == current)
        ++it;
      else
        it = bindings_.erase(it);
    }
    return status;
  }
  bool HideForViewChange() override {
    // Read before hiding, since the caller needs to know whether there was an overlay to show
    // again.
    const bool shown = IsActive();
    SetShown(0, 0);
    return shown;
  }
  void ShowAfterViewChange() override { SetShown(1, 1); }
  bool IsOverlaySender(uint64_t sender) override { return sender == Self(); }

  // ---- CanvasTransformOverlayHost ----
  CWidget* GetOverlayWidget() override { return GetWidget(); }
  CCanvasHighlightOverlayManager* GetHighlight() override { return &Highlight(); }
  void ReapplyTransform() override { UpdateOutline(0); }
  void EndTransform() override {
    // The class name is needed because the method without arguments hides the base's method of the
    // same name. With no target there is nothing to end.
    if (GetTarget() != nullptr) CXFormOverlayManager::EndTransform(GetTarget(), 1);
  }

 private:
  // A layer client and the list index it began with; the overlay's context points to one.
  struct Binding {
    XFormClient client;
    int32_t index;
  };

  static gCStatus LayerClient(void* target, uint64_t context, CXFormParams* record, int32_t phase) {
    // Turns the context back into the binding that HandleInput passed; a context of 0 gives null
    // and the call does nothing.
    auto* binding = reinterpret_cast<Binding*>(static_cast<uintptr_t>(context));
    if (binding == nullptr || record == nullptr) return kStatusOk;
    XFormParams state = ToLayers(*record);
    const gCStatus status = binding->client(target, binding->index, &state, phase);
    // The client may edit the record (its flags follow the corner setting).
    *record = FromLayers(state);
    // The edits have been copied back whatever the status, so a client that fails may still have
    // changed the overlay's record.
    return status;
  }

  LayerTransformOverlay* previousLayers_;
  CanvasTransformOverlayHost* previousCanvas_;
  std::list<Binding> bindings_;
};

}  // namespace

std::unique_ptr<EngineTransformOverlay> MakeBackboneOverlay() {
  return std::make_unique<BackboneOverlay>();
}
