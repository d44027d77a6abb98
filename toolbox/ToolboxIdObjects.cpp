// The layer, stencil and reference objects: thumbnails, names, clicks, menus and their fields.
#include "toolbox/ToolboxIdObjects.h"

#include "content/stencils/CFrisketWidget.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCStream.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "toolbox/ToolboxHost.h"

namespace {

// Shared by all three kinds, but with different contents: a layer stores its index, a stencil or a
// reference its id.
constexpr uint32_t kTagKindField = 1000;

// Stencil menu items by the stencil's state.
constexpr uint32_t kItemsByMode[3] = {3000000350u, 3000000349u, 3000000351u};
// Indexed by the stencil's units value, and the item numbers are not in ascending order: first
// units 1 gives 3000000719, while 0 gives 3000000722. Sorting the entries would tick the wrong
// items.
constexpr uint32_t kItemsFirstUnits[4] = {3000000722u, 3000000719u, 3000000721u, 3000000720u};
constexpr uint32_t kItemsSecondUnits[4] = {3000000726u, 3000000723u, 3000000725u, 3000000724u};
constexpr uint32_t kItemsRulerDisabled[2] = {3000000354u, 3000000355u};

// A stencil's or reference's id field: the saved id looked up among the present ones. Without
// a match the object stands for nothing (id 0); that is still read, never a failure.
gCStatus ReadSavedIdField(uint32_t tag, int64_t size, gCStream* stream, uint32_t* id,
                          uint32_t (ToolboxHost::*lookup)(uint32_t)) {
  // A wrong tag, a missing stream, a short field or a failed read leaves the id untouched; only a
  // completed read replaces it, with 0 when the lookup finds no match.
  uint32_t saved = 0;
  if (tag == kTagKindField && stream != nullptr && size >= 4 &&
      stream->ReadUInt32(&saved) == kStatusOk)
    *id = (GetToolboxHost()->*lookup)(saved);
  return kStatusOk;
}

}  // namespace

// Copies the texts and values of a list resource to the end of the menu, after any entries it
// already has. A failure part way leaves the entries added so far.
gCStatus AppendToolboxMenuList(CTextList* menu, uint32_t listId) {
  if (menu == nullptr) return kStatusBadParameter;
  CTextList* list = CTextList::Get(listId, nullptr, nullptr, nullptr);
  if (list == nullptr) return kStatusResourceNotFound;
  for (int32_t i = 0; i < list->Count(); ++i) {
    gCString text;
    list->GetEntryText(&text, i);
    if (const gCStatus status = menu->AddEntry(text, list->GetValue(i))) return status;
  }
  return kStatusOk;
}

// Collects the item ids to tick and to disable from the stencil's present state. Either array may
// be null and is then skipped. A visible ruler with mode 2, first units 0 and second units 3 ticks
// 3000000351, 3000000722 and 3000000724.
gCStatus StencilMenuStates(CFrisketWidget& stencil, gCArray<uint32_t>* ticked,
                           gCArray<uint32_t>* disabled) {
  const bool ruler = stencil.GetKind() == FrisketKind::kRuler;
  if (ticked != nullptr) {
    // The tick stands for hidden: a visible stencil leaves this item unmarked.
    if (stencil.IsVisible() == 0)
      if (const gCStatus status = ticked->Add(tbx::kItemShowHide)) return status;
    // The limit is the length of the table; a mode beyond it ticks nothing instead of reading past
    // the end.
    if (stencil.GetMode() < 3)
      if (const gCStatus status = ticked->Add(kItemsByMode[stencil.GetMode()])) return status;
    if (ruler) {
      if (stencil.GetFirstUnits() < 4)
        if (const gCStatus status = ticked->Add(kItemsFirstUnits[stencil.GetFirstUnits()]))
          return status;
      if (stencil.GetSecondUnits() < 4)
        if (const gCStatus status = ticked->Add(kItemsSecondUnits[stencil.GetSecondUnits()]))
          return status;
    }
  }
  // Both items are disabled for every ruler, whatever its state; other stencils disable none.
  if (disabled != nullptr && ruler)
    for (uint32_t item : kItemsRulerDisabled)
      if (const gCStatus status = disabled->Add(item)) return status;
  return kStatusOk;
}

// ---- Layer ----

CKV4ToolboxLayer::CKV4ToolboxLayer(uint32_t layerId)
    : CKV4ToolboxObject(tbx::kKindLayer), layerId_(layerId) {}

// Asks the engine for the layer's present position each time, because the object holds only the id
// and the position can change. Callers take a negative result as no such layer.
int32_t CKV4ToolboxLayer::FindLayerIndex() {
  LayerLookup lookup;
  lookup.id = layerId_;
  (void)ForwardToEngineNoFlag(kMsgIndexOfId, ToolboxPtr(this), ToolboxPtr(&lookup));  // a query
  return lookup.found;
}

// The engine draws the layer into the widget, which needs the layer's index. Unlike the stencil
// and reference versions, this one updates the widget on request even when the layer is gone.
gCStatus CKV4ToolboxLayer::DrawThumbnail(CImWidget* widget, uint32_t redraw) {
  if (widget == nullptr) return kStatusOk;
  const int32_t index = FindLayerIndex();
  if (index >= 0) {
    LayerThumbnailRequest request;
    request.index = index;
    request.request.widget = widget;
    (void)ForwardToEngine(kMsgUpdateThumbnail, ToolboxPtr(this), ToolboxPtr(&request));
    (void)widget->Refresh(0);  // the engine drew into the image; a refresh cannot fail it
  }
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

// Gives the widget the size of the canvas fitted into the box. Only the width and height of the
// fitted rectangle are used, not its position. Without a box, or with no painting or an empty one,
// the size stays as it is.
gCStatus CKV4ToolboxLayer::PrepareThumbnail(CImWidget* widget, const IRect* box) {
  if (widget == nullptr) return kStatusOk;
  widget->SetOpaqueBlit(1);
  if (box == nullptr) return kStatusOk;
  // Stays null if nothing answers the query, which the check below relies on.
  CProjectInfo* painting = nullptr;
  (void)ForwardToEngineNoFlag(tbx::kMsgPaintingInfo, ToolboxPtr(this), ToolboxPtr(&painting));
  if (painting == nullptr || painting->width == 0 || painting->height == 0) return kStatusOk;
  const IRect canvas{0, 0, static_cast<int32_t>(painting->width),
                     static_cast<int32_t>(painting->height)};
  const IRect fitted = FitRectCentred(canvas, *box);
  return widget->SetSize(fitted.right - fitted.left, fitted.bottom - fitted.top, 0);
}

gCString CKV4ToolboxLayer::GetName() {
  // Id 0 is no layer: the lookup would take the layer at index 0 instead.
  if (layerId_ != 0) {
    LayerLookup lookup;
    lookup.id = layerId_;
    (void)ForwardToEngineNoFlag(kMsgFindLayer, ToolboxPtr(this), ToolboxPtr(&lookup));
    // A layer without a name is treated like a missing one and shows the default name.
    if (lookup.layer != nullptr && !lookup.layer->GetName().IsEmpty())
      return lookup.layer->GetName().Copy();
  }
  return ToolboxWholeString(tbx::kTextDefaultName);
}

gCStatus CKV4ToolboxLayer::Activate() {
  // The same message serves both ways: here it fills in the current index, and below, sent through
  // ForwardToEngine, it sets one. The start value -1 means that nobody answered, and then no layer
  // is selected.
  int32_t current = -1;
  (void)ForwardToEngineNoFlag(kMsgCurrentLayer, ToolboxPtr(this), ToolboxPtr(&current));
  int32_t index = FindLayerIndex();
  // Sent only for a change, so a click on the layer that is already current does nothing.
  if (current >= 0 && index >= 0 && current != index)
    (void)ForwardToEngine(kMsgCurrentLayer, ToolboxPtr(this), ToolboxPtr(&index));  // a setting
  return kStatusOk;
}

// kStatusHandled tells the caller that this object dealt with its menu, even if the list was
// missing. Layers have no ticked or disabled items, so the two arrays are ignored.
gCStatus CKV4ToolboxLayer::BuildMenu(CTextList* menu, gCArray<uint32_t>*, gCArray<uint32_t>*) {
  if (menu == nullptr) return kStatusOk;
  (void)AppendToolboxMenuList(menu, tbx::kLayerMenu);  // a missing list leaves the menu empty
  return kStatusHandled;
}

uint32_t CKV4ToolboxLayer::IsSameAs(CKV4ToolboxObject& other) {
  auto* layer = dynamic_cast<CKV4ToolboxLayer*>(&other);
  return layer != nullptr && layer->layerId_ == layerId_ ? 1 : 0;
}

// Saves the position and not the id, which Read turns back into an id: a layer at index 2 is
// stored as 2 and becomes whichever layer is at index 2 when it is read. A layer that is no longer
// there fails the write.
gCStatus CKV4ToolboxLayer::Write(gCStream* stream) {
  const int32_t index = FindLayerIndex();
  if (index < 0) return kStatusCreateFailed;
  return WriteChunkInt32(stream, kTagKindField, index);
}

// Stricter than the stencil and reference versions: a short field or an index without a layer is a
// failure, and the object keeps its previous id.
gCStatus CKV4ToolboxLayer::Read(uint32_t tag, int64_t size, gCStream* stream) {
  ForgetSameKey();
  if (tag != kTagKindField) return kStatusOk;
  int32_t index = 0;
  if (size < 4 || stream == nullptr || stream->ReadInt32(&index) != kStatusOk)
    return kStatusCreateFailed;
  LayerLookup lookup;
  lookup.index = index;
  (void)ForwardToEngineNoFlag(kMsgIdOfIndex, ToolboxPtr(this), ToolboxPtr(&lookup));
  // Id 0 stands for no layer, so it is never stored from here.
  if (lookup.id == 0) return kStatusCreateFailed;
  layerId_ = lookup.id;
  return kStatusOk;
}

// ---- Stencil ----

CKV4ToolboxStencil::CKV4ToolboxStencil(uint32_t stencilId)
    : CKV4ToolboxObject(tbx::kKindStencil), stencilId_(stencilId) {}

// Looked up at every use and not kept, so a stencil that has gone is found to be missing instead
// of being reached through an old pointer. Id 0 never reaches the host.
CFrisketWidget* CKV4ToolboxStencil::Find() const {
  return stencilId_ != 0 ? GetToolboxHost()->FindStencil(stencilId_) : nullptr;
}

// Without a shown stencil nothing is drawn and the widget is not updated, even when a redraw is
// asked for.
gCStatus CKV4ToolboxStencil::DrawThumbnail(CImWidget* widget, uint32_t redraw) {
  CFrisketWidget* stencil = Find();
  if (widget == nullptr || stencil == nullptr || widget->GetImage() == nullptr) return kStatusOk;
  stencil->DrawPreview(*widget->GetImage());
  (void)widget->Refresh(0);  // drawn already; a refresh only marks it
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

gCString CKV4ToolboxStencil::GetName() {
  CFrisketWidget* stencil = Find();
  if (stencil != nullptr && !stencil->GetName().IsEmpty()) return stencil->GetName().Copy();
  return ToolboxWholeString(tbx::kTextDefaultName);
}

// A click is carried out as the show/hide item of the stencil's own menu, so both take the same
// path. Rulers have a separate menu, and the id passed must fit the kind.
gCStatus CKV4ToolboxStencil::Activate() {
  CFrisketWidget* stencil = Find();
  if (stencil == nullptr) return kStatusOk;
  const uint32_t menu =
      stencil->GetKind() == FrisketKind::kRuler ? tbx::kRulerMenu : tbx::kStencilMenu;
  return stencil->HandleMenuCommand(menu, tbx::kItemShowHide);
}

// Without a stencil the menu is left alone and the result is kStatusOk; once the menu is built it
// is kStatusHandled. The stencil found here is passed on, which spares GetMenuStates a second
// lookup.
gCStatus CKV4ToolboxStencil::BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                                       gCArray<uint32_t>* disabled) {
  CFrisketWidget* stencil = Find();
  if (stencil == nullptr) return kStatusOk;
  const uint32_t list =
      stencil->GetKind() == FrisketKind::kRuler ? tbx::kRulerMenu : tbx::kStencilMenu;
  (void)AppendToolboxMenuList(menu, list);         // a missing list leaves the menu empty
  (void)GetMenuStates(ticked, disabled, stencil);  // marks that cannot be stored stay off
  return kStatusHandled;
}

gCStatus CKV4ToolboxStencil::GetMenuStates(gCArray<uint32_t>* ticked, gCArray<uint32_t>* disabled,
                                           gCCmdTarget* target) {
  // A null target means this object's own stencil. A target of another type gives null and
  // therefore no marks; it does not fall back to the own stencil.
  CFrisketWidget* stencil = target != nullptr ? dynamic_cast<CFrisketWidget*>(target) : Find();
  if (stencil == nullptr) return kStatusOk;
  (void)StencilMenuStates(*stencil, ticked, disabled);  // a mark that cannot be stored stays off
  return kStatusOk;
}

uint32_t CKV4ToolboxStencil::IsSameAs(CKV4ToolboxObject& other) {
  auto* stencil = dynamic_cast<CKV4ToolboxStencil*>(&other);
  return stencil != nullptr && stencil->stencilId_ == stencilId_ ? 1 : 0;
}

// Writes the present id as it is. Read maps it through the host, since the stencil may have a
// different id by then.
gCStatus CKV4ToolboxStencil::Write(gCStream* stream) {
  return WriteChunkUInt32(stream, kTagKindField, stencilId_);
}

gCStatus CKV4ToolboxStencil::Read(uint32_t tag, int64_t size, gCStream* stream) {
  ForgetSameKey();
  // With no match the id becomes 0, so Find returns null and drawing, clicks and the menu do
  // nothing.
  return ReadSavedIdField(tag, size, stream, &stencilId_, &ToolboxHost::StencilIdForSavedId);
}

// ---- Reference ----

CKV4ToolboxRef::CKV4ToolboxRef(uint32_t referenceId)
    : CKV4ToolboxObject(tbx::kKindReference), referenceId_(referenceId) {}

gCStatus CKV4ToolboxRef::DrawThumbnail(CImWidget* widget, uint32_t redraw) {
  if (widget == nullptr || widget->GetImage() == nullptr || referenceId_ == 0) return kStatusOk;
  // When the host drew nothing, the widget is neither refreshed nor updated and keeps its old
  // picture.
  if (!GetToolboxHost()->DrawReference(referenceId_, *widget->GetImage())) return kStatusOk;
  (void)widget->Refresh(0);  // drawn already; a refresh only marks it
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

// Uses the pane's text as the name; id 0, a closed reference and an empty text all give the
// default name.
gCString CKV4ToolboxRef::GetName() {
  if (referenceId_ != 0 && GetToolboxHost()->ReferenceExists(referenceId_)) {
    gCString text = GetToolboxHost()->GetReferenceText(referenceId_);
    if (!text.IsEmpty()) return text;
  }
  return ToolboxWholeString(tbx::kTextDefaultName);
}

gCStatus CKV4ToolboxRef::Activate() {
  // Asks whether the reference still exists, because the object may outlive it; a click then has
  // no effect.
  if (referenceId_ != 0 && GetToolboxHost()->ReferenceExists(referenceId_))
    GetToolboxHost()->ToggleReferenceImage(referenceId_);
  return kStatusOk;
}

// The reference itself names its menu list, so the list can differ from one reference to the next.
// A reference that is gone leaves the menu untouched and gives kStatusOk.
gCStatus CKV4ToolboxRef::BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                                   gCArray<uint32_t>* disabled) {
  if (referenceId_ == 0 || !GetToolboxHost()->ReferenceExists(referenceId_)) return kStatusOk;
  (void)AppendToolboxMenuList(menu, GetToolboxHost()->GetReferenceMenuId(referenceId_));
  (void)GetMenuStates(ticked, disabled, nullptr);  // a mark that cannot be stored stays off
  return kStatusHandled;
}

gCStatus CKV4ToolboxRef::GetMenuStates(gCArray<uint32_t>* ticked, gCArray<uint32_t>*,
                                       gCCmdTarget*) {
  if (ticked == nullptr || referenceId_ == 0 || !GetToolboxHost()->ReferenceExists(referenceId_))
    return kStatusOk;
  // The one mark a reference has is set while its image is hidden; a shown image adds nothing, and
  // no item is ever disabled.
  if (!GetToolboxHost()->IsReferenceImageShown(referenceId_))
    return ticked->Add(tbx::kItemReferenceHidden);
  return kStatusOk;
}

uint32_t CKV4ToolboxRef::IsSameAs(CKV4ToolboxObject& other) {
  auto* reference = dynamic_cast<CKV4ToolboxRef*>(&other);
  return reference != nullptr && reference->referenceId_ == referenceId_ ? 1 : 0;
}

gCStatus CKV4ToolboxRef::Write(gCStream* stream) {
  return WriteChunkUInt32(stream, kTagKindField, referenceId_);
}

gCStatus CKV4ToolboxRef::Read(uint32_t tag, int64_t size, gCStream* stream) {
  ForgetSameKey();
  // Works as for stencils, but looks among the references; an unmatched id becomes 0, which the
  // other methods take as no reference.
  return ReadSavedIdField(tag, size, stream, &referenceId_, &ToolboxHost::ReferenceIdForSavedId);
}
