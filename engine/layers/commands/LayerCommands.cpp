/*
 * Answers the messages sent to the layer manager, turning each into a read, a change or a call to
 * a longer step of the class. HandleMessage offers a message to the property, list and canvas
 * handlers in turn, and the canvas handler passes what it does not know to the canvas image
 * handler; the handled flag stops the chain. The two 64-bit parameters carry either a number or a
 * pointer to the sender's record, which reads fill in. Where a change can be undone, its undo
 * record is written before the data is touched.
 */
#include <algorithm>
#include <cmath>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/core/gCResourceObject.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kStickerProgressSteps = 100;

// Turns a message parameter back into the pointer the sender packed into it. Nothing can check the
// type: the message id alone decides it, so a case has to name the same record type as its
// senders. A parameter of 0 comes out as null.
template <typename T>
T* LayerCommandsParam(uint64_t value) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// A locked position or the plain locked flag does not count here, so such a layer still takes
// opacity and blend changes.
bool PaintOrAllLocked(const CLayerBase* layer) {
  return layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0;
}

// Above 1 the alpha scaling of a composite carries into the next byte, and NaN compares false
// everywhere: held to 0..1, NaN taken as fully opaque as the property reader does.
float SaneOpacity(float value) {
  // The test has to come before the clamp, which would hand NaN through because both of its
  // comparisons are false. Ordinary values are only limited: 1.7 becomes 1 and -0.2 becomes 0.
  if (std::isnan(value)) return 1.0f;
  return std::clamp(value, 0.0f, 1.0f);
}

// A free function has no manager to send from, so a temporary target sends the message. What the
// UI answers becomes the result of the refused command.
gCStatus Refuse() {
  gCCmdTarget sender;
  return static_cast<uint32_t>(sender.ForwardToUI(kMsgLayerLocked, 0, 0));
}

}  // namespace

// A group marker is no paint layer with tiles of its own, so a change to it asks for a render of
// the canvas, while a paint layer refreshes just its own tiles. Without a canvas, or for a layer
// that is no CLayer, there is nothing to refresh and the answer is kStatusOk.
gCStatus CLayerManager::CommonRefresh(CLayerBase* layer) {
  if (IsGroupBeginMarker(layer->GetType()) || layer->GetType() == kLayerGroupEnd) {
    (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
    return kStatusOk;
  }
  CCanvas* canvas = GetCanvasObject();
  auto* paint = dynamic_cast<CLayer*>(layer);
  if (!canvas || !paint) return kStatusOk;
  return canvas->RefreshLayerTiles(paint);
}

// An answer of 0 is ambiguous, so the flag decides: 0 with handled set is final, 0 without it
// passes the message on. The last handler's flag is not looked at, so an unknown id answers 0.
int64_t CLayerManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  bool handled = false;
  int64_t answer = HandleLayerProperty(id, b, flag, &handled);
  if (handled) return answer;
  answer = HandleListMessage(id, a, b, flag, &handled);
  if (handled) return answer;
  return HandleCanvasMessage(id, a, b, flag, &handled);
}

// The messages that read or set one property of a layer named by a LayerProp.
int64_t CLayerManager::HandleLayerProperty(uint32_t id, uint64_t b, int32_t flag, bool* handled) {
  // Membership is settled before the record is looked at, so an id of this group counts as handled
  // even with a null record or an empty list. A new property id has to go into both switches;
  // missing here, its case below is never reached.
  switch (id) {
    case kMsgLayerOpacity:
    case kMsgLayerVisibility:
    case kMsgBlendMode:
    case kMsgBumpBlend:
    case kMsgLayerName:
    case kMsgLockedFlag:
    case kMsgPositionLock:
    case kMsgPaintLock:
    case kMsgLockAll:
    case kMsgAnyLock:
    case kMsgGroupState:
    case kMsgCanDelete:
    case kMsgLayerIsEmpty:
    case kMsgLayerCanClear:
      break;
    default:
      return 0;
  }
  *handled = true;
  auto* prop = LayerCommandsParam<LayerProp>(b);
  const int32_t count = layers_.Count();
  // Nothing to address in an empty list: nothing changes.
  if (!prop || count == 0) return 0;
  const bool set = flag != 0;
  // Remembers whether the index was in range before the clamp. With 3 layers, index 7 is clamped
  // to 2, so an opacity read answers for layer 2, but valid is false and the empty and can-clear
  // questions leave the record as it was.
  const bool valid = prop->index >= 0 && prop->index < count;
  const int32_t index = std::clamp(prop->index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer) return 0;
  UndoJournal* journal = GetUndoJournal();
  gCStatus status = kStatusOk;
  switch (id) {
    case kMsgLayerOpacity:
      if (!set) {
        prop->number = layer->GetOpacity();
        return 0;
      }
      // Only the set is refused; the read above has already returned, so a locked layer can still
      // show its opacity.
      if (PaintOrAllLocked(layer)) return Refuse();
      // The record holds the old value and so comes before the change; when it fails, the layer is
      // left alone and no notice goes out.
      if ((status = journal->RecordLayerState(index, this)) != 0) return status;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      layer->SetOpacity(SaneOpacity(prop->number));
      UpdateGroups();
      return CommonRefresh(layer);
    case kMsgLayerVisibility:
      if (!set) {
        prop->number = layer->GetVisible() ? 1.0f : 0.0f;
        return 0;
      }
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      // Exactly -1 is a request and not a value: it solos this layer. Otherwise 0 hides and any
      // other number shows. Locks are not consulted, so a locked layer can be hidden too.
      if (prop->number == -1.0f) return SoloLayer(index);
      if ((status = journal->CaptureLayerState(index, this)) != 0) return status;
      layer->SetVisible(prop->number != 0.0f);
      // Follows the flag just set: a shown layer is paged in before the refresh needs its content,
      // and a hidden one is paged out.
      status = layer->GetVisible() ? layer->PageIn() : layer->PageOut();
      if (status != 0) return status;
      UpdateGroups();
      return CommonRefresh(layer);
    case kMsgBlendMode:
    case kMsgBumpBlend: {
      // The two modes share one path because they differ only in accessors and conversion tables.
      // The record carries string ids while the layer stores mode numbers, so both directions
      // convert.
      const bool blend = id == kMsgBlendMode;
      if (!set) {
        prop->value = static_cast<int32_t>(blend ? BlendModeToStringId(layer->GetBlendMode())
                                                 : BumpBlendToStringId(layer->GetBumpBlend()));
        return 0;
      }
      if (PaintOrAllLocked(layer)) return Refuse();
      if ((status = journal->RecordLayerState(index, this)) != 0) return status;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      const auto stringId = static_cast<uint32_t>(prop->value);
      const int32_t mode = blend ? StringIdToBlendMode(stringId) : StringIdToBumpBlend(stringId);
      // A string id without a mode converts to a negative number, which is stored as mode 0; cast
      // straight to unsigned, -1 would become 4294967295.
      const auto stored = static_cast<uint32_t>(mode < 0 ? 0 : mode);
      if (blend) {
        layer->SetBlendMode(stored);
      } else {
        layer->SetBumpBlend(stored);
      }
      return CommonRefresh(layer);
    }
    case kMsgLayerName:
      if (!prop->text) return 0;
      if (!set) {
        // The caller's text stays as it was when memory runs out.
        (void)prop->text->Assign(layer->GetName());
        return 0;
      }
      if ((status = journal->RecordLayerState(index, this)) != 0) return status;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      if ((status = layer->SetName(*prop->text)) != 0) return status;
      // The script gets the name read back from the layer, after SetName has succeeded, so a
      // rename that failed leaves no script line.
      if (GetLayerScriptRecorder()->IsRecording())
        GetLayerScriptRecorder()->RecordLayerName(index, layer->GetName());
      return 0;
    case kMsgLockedFlag:
    case kMsgPositionLock:
    case kMsgPaintLock:
    case kMsgLockAll: {
      using Getter = uint32_t (CLayerBase::*)() const;
      using Setter = void (CLayerBase::*)(uint32_t);
      // The pair starts out on the plain locked flag, so kMsgLockedFlag needs no branch; the other
      // three ids replace both pointers. Getter and setter have to be changed together, or a read
      // would report a different lock from the one a set changes.
      Getter get = &CLayerBase::GetLocked;
      Setter put = &CLayerBase::SetLocked;
      if (id == kMsgPositionLock) {
        get = &CLayerBase::GetPositionLocked;
        put = &CLayerBase::SetPositionLocked;
      } else if (id == kMsgPaintLock) {
        get = &CLayerBase::GetPaintLocked;
        put = &CLayerBase::SetPaintLocked;
      } else if (id == kMsgLockAll) {
        get = &CLayerBase::GetLockAll;
        put = &CLayerBase::SetLockAll;
      }
      if (!set) {
        prop->number = (layer->*get)() ? 1.0f : 0.0f;
        return 0;
      }
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      // No lock is checked before this change: refusing it on a locked layer would make the lock
      // impossible to take off.
      if ((status = journal->RecordLayerState(index, this)) != 0) return status;
      (layer->*put)(prop->number != 0.0f);
      return 0;
    }
    case kMsgAnyLock:
      // This question covers all four locks and is read-only; a set is accepted and does nothing.
      if (!set) {
        const bool any = layer->GetLocked() || layer->GetPositionLocked() ||
                         layer->GetPaintLocked() || layer->GetLockAll();
        prop->number = any ? 1.0f : 0.0f;
      }
      return 0;
    case kMsgGroupState:
      if (!IsGroupBeginMarker(layer->GetType())) return 0;
      if (!set) {
        prop->value = layer->GetType();
        return 0;
      }
      // Any value other than kLayerGroupOpen closes the group. No undo record is written here, so
      // opening and closing a group is not a step that undo takes back.
      layer->SetType(prop->value == kLayerGroupOpen ? kLayerGroupOpen : kLayerGroupClosed);
      UpdateGroups();
      return 0;
    case kMsgCanDelete:
      // Passes the index as it was sent, not the clamped one, so an index outside the list is not
      // answered for a neighbouring layer.
      prop->value = static_cast<int32_t>(CanDeleteLayer(prop->index));
      return 0;
    case kMsgLayerIsEmpty:
      if (valid && !set) prop->value = layer->IsEmpty() ? 1 : 0;
      return 0;
    case kMsgLayerCanClear:
      if (valid && !set) {
        const int32_t type = layer->GetType();
        // A text or sticker layer counts as clearable even when it is empty; a paint layer has to
        // hold something. The paint lock or lock-all turns the answer to 0 in either case.
        const bool content = type == kLayerText || type == kLayerSticker ||
                             (type == kLayerPaint && !layer->IsEmpty());
        prop->value = !PaintOrAllLocked(layer) && content ? 1 : 0;
      }
      return 0;
    default:
      return 0;
  }
}

// The messages that change the list, the current layer, a layer's content or the clipboard.
int64_t CLayerManager::HandleListMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag,
                                         bool* handled) {
  *handled = true;
  // The flag is set up front and only the default case takes it back, so the other cases can
  // return from any point and still count as handled.
  const bool set = flag != 0;
  const int32_t count = layers_.Count();
  // The low 32 bits are read as a signed index, so a sender's -1 arrives as -1 although b is
  // unsigned. For messages whose b is a pointer the number means nothing and must not be used.
  const auto bIndex = static_cast<int32_t>(b);
  switch (id) {
    case kMsgLayerCount:
    case kMsgFilterLayerCount:
      if (int32_t* out = LayerCommandsParam<int32_t>(b)) *out = count;
      return 0;
    case kMsgCountLayers:
      CountLayers(LayerCommandsParam<LayerCountQuery>(b));
      return 0;
    case kMsgCurrentLayer: {
      auto* value = LayerCommandsParam<int32_t>(b);
      if (!value) return 0;
      if (!set) {
        *value = current_;
        return 0;
      }
      // Choosing the layer that is current already sends no notices, so the UI is not told of a
      // change that did not happen.
      if (*value == current_ || count == 0) return 0;
      (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
      // Called once while current_ still names the old layer and again after the switch, so both
      // the layer left and the layer entered are covered.
      NoteEditedLines(0);
      // An index outside the list lands on the nearest end: with 4 layers, 9 gives 3 and -2 gives
      // 0.
      current_ = std::max(std::min(*value, count - 1), 0);
      NoteEditedLines(0);
      (void)ForwardToUI(kMsgCurrentLayerChanged, PointerParam(this),
                        static_cast<uint64_t>(current_));
      return 0;
    }
    case kMsgPaperSettings:
      // The record travels in a and the index in b here, because both are needed. The index is not
      // clamped, since -1 stands for the canvas-wide paper.
      return AccessLayerPaper(LayerCommandsParam<PaperSettings>(a), bIndex, flag);
    case kMsgDryPaint:
    case kMsgWetPaint: {
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);                    // a notice
      const bool dry = id == kMsgDryPaint;
      if (count == 0) return 0;
      // A layer of another type counts as done rather than failed, so a run over the whole list is
      // not spoiled by text layers or group markers.
      auto run = [dry](CLayerBase* layer) -> gCStatus {
        auto* paint = dynamic_cast<CLayer*>(layer);
        if (!paint || layer->GetType() != kLayerPaint) return kStatusOk;
        return dry ? paint->DryPaint() : paint->WetPaint();
      };
      // Only -1 means all layers. Other values are clamped to the list, so -5 addresses layer 0.
      if (bIndex != -1) return run(layers_.GetAtChecked(std::clamp(bIndex, 0, count - 1)));
      gCStatus first = kStatusOk;
      for (int32_t i = 0; i < count; ++i) {
        const gCStatus status = run(layers_.GetAtChecked(i));
        // Keeps the first failure but still treats the remaining layers.
        if (first == 0) first = status;
      }
      return first;
    }
    case kMsgLayerPaperImage: {
      auto* out = LayerCommandsParam<CImage8*>(a);
      if (!out || count == 0) return 0;
      // Here any negative index means the current layer, not just -1.
      const int32_t index = bIndex < 0 ? current_ : bIndex;
      auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(std::clamp(index, 0, count - 1)));
      // Lends out the layer's own image pointer, not a copy, so the receiver must not delete it.
      // For a layer without paper the receiver's variable is not written and keeps what it held.
      if (paint && IsPaintTypeLayer(paint->GetType()))
        *out = const_cast<CImage8*>(paint->GetPaperImage());
      return 0;
    }
    case kMsgLayerGroupInfo: {
      auto* info = LayerCommandsParam<LayerInfoRecord>(b);
      if (!info || count == 0) return 0;
      const CLayerBase* layer = layers_.GetAtChecked(std::clamp(info->index, 0, count - 1));
      if (!layer) return 0;
      // The type is the layer's own, while the other values are its stored group fields. The
      // opacity and visibility given here are the effective ones and can differ from what the
      // single property messages answer.
      info->type = layer->GetType();
      info->depth = layer->groupDepth;
      info->header = layer->groupBeginIndex;
      info->opacity = layer->effectiveOpacity;
      info->expanded = static_cast<int32_t>(layer->effectiveExpanded);
      info->visible = static_cast<int32_t>(layer->effectiveVisible);
      return 0;
    }
    case kMsgAddLayer:
    case kMsgAddLayerForStroke:
      return AddLayerOrGroup(id, bIndex);
    case kMsgDeleteLayer:
      // The last remaining layer is not deleted. Permission is asked for the index as sent, and
      // only then is it clamped for the removal.
      if (count <= 1 || !CanDeleteLayer(bIndex)) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return RemoveLayer(std::clamp(bIndex, 0, count - 1));
    case kMsgClearLayer:
      if (count == 0) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return ClearLayer(bIndex);
    case kMsgMergeLayers:
    case kMsgMoveLayer:
    case kMsgDuplicateLayer: {
      auto* pair = LayerCommandsParam<LayerPairRecord>(b);
      if (!pair || count == 0) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      if (id == kMsgMergeLayers) return MergeLayers(pair, 1);
      if (id == kMsgDuplicateLayer) return DuplicateLayer(pair, 1);
      // Only the move asks for a canvas render here, and it does so even after a failure; the
      // status is kept so that the notice cannot replace it.
      const gCStatus status = MoveLayer(pair, 1);
      (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
      return status;
    }
    case kMsgFlattenLayers:
      if (count == 0) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return FlattenLayers(1);
    case kMsgMergeGroup:
      if (count == 0) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return MergeGroup(bIndex, 1);
    case kMsgCopyLayer: {
      if (count == 0) return 0;
      CLayerBase* layer = layers_.GetAtChecked(std::clamp(bIndex, 0, count - 1));
      LayerContentHost* content = GetLayerContentHost();
      // While its text is being edited, copying a text layer takes the selected text and leaves
      // the layer clipboard alone.
      if (layer && layer->GetType() == kLayerText && content->IsEditing(layer))
        return content->CopySelectedText(layer);
      return CopyLayerToClipboard(bIndex);
    }
    case kMsgPasteLayer:
      return PasteCommand();
    case kMsgTransformLayer: {
      if (bIndex == -1) return BeginLayersTransform(-1);
      CLayerBase* layer = layers_.GetAtChecked(bIndex);
      if (!layer) return 0;
      // Lock-all and the position lock stop a transform of one layer; a paint lock on its own does
      // not.
      if (layer->GetLockAll() || layer->GetPositionLocked()) return Refuse();
      const int32_t type = layer->GetType();
      if (type == kLayerSticker) {
        LayerContentHost* content = GetLayerContentHost();
        // A layer with exactly one sticker gives the transform to that sticker, at index 0. With
        // none or several, the layer as a whole is transformed.
        if (content->PlacedStickerCount(layer) == 1) return content->BeginStickerXForm(layer, 0);
        return layer->BeginTransform();
      }
      if (type == kLayerPaint || type == kLayerText) return layer->BeginTransform();
      if (IsGroupBeginMarker(type)) return BeginLayersTransform(bIndex);
      return 0;
    }
    case kMsgFinishTransform:
      // A commit that failed part way says so; the record written before undoes it.
      return FinishTransform(b != 0 ? 1 : 0);
    case kMsgCanPaste:
      if (auto* out = LayerCommandsParam<int32_t>(b)) *out = static_cast<int32_t>(CanPasteLayer());
      return 0;
    case kMsgRevealLayer: {
      if (!set || count == 0) return 0;
      const CLayerBase* layer = layers_.GetAtChecked(std::clamp(bIndex, 0, count - 1));
      // Starts at the header of the group around the layer and works outwards. For a layer in a
      // group headed at 5, itself inside one headed at 8, it opens 5, then 8, and stops when the
      // next header is -1.
      int32_t header = layer ? layer->groupBeginIndex : -1;
      // The step limit ends the walk even if the headers form a loop, since a proper chain cannot
      // be longer than the list.
      for (int32_t steps = 0; header >= 0 && steps < count; ++steps) {
        CLayerBase* marker = layers_.GetAtChecked(header);
        if (!marker || !IsGroupBeginMarker(marker->GetType())) break;
        if (marker->GetType() == kLayerGroupClosed) marker->SetType(kLayerGroupOpen);
        header = marker->groupBeginIndex;
      }
      UpdateGroups();
      return 0;
    }
    case kMsgCutLayer: {
      CLayerBase* layer = layers_.GetAtChecked(bIndex);
      if (!layer) return 0;
      if (PaintOrAllLocked(layer)) return Refuse();
      LayerContentHost* content = GetLayerContentHost();
      if (layer->GetType() == kLayerText && content->IsEditing(layer))
        return content->CutSelectedText(layer);
      const gCStatus copied = CopyLayerToClipboard(bIndex);
      // Nothing is cleared unless the copy succeeded; otherwise the cut content would be in
      // neither place.
      if (copied != 0) return copied;
      return ClearSelectedArea(bIndex);
    }
    case kMsgClearSelected: {
      CLayerBase* layer = layers_.GetAtChecked(bIndex);
      if (!layer) return 0;
      if (PaintOrAllLocked(layer)) return Refuse();
      CCanvas* canvas = GetCanvasObject();
      // Without a selection nothing is cleared: the message does not fall back to the whole layer.
      // Text layers are passed over as well.
      if (layer->GetType() != kLayerText && canvas && canvas->GetSelectionOn())
        return ClearSelectedArea(bIndex);
      return 0;
    }
    case kMsgRasterise: {
      // An index outside the list is ignored and not clamped, because clamping would convert a
      // layer nobody named.
      if (bIndex < 0 || bIndex >= count) return 0;
      // Has to be written while the layer still has its old type and content, which the conversion
      // replaces.
      gCStatus status = GetUndoJournal()->RecordConvertToPaint(bIndex);
      if (status != 0) return status;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return ConvertToPaintLayer(bIndex);
    }
    case kMsgTextEditing: {
      auto* value = LayerCommandsParam<int32_t>(b);
      if (!value) return 0;
      CLayerBase* layer = count > 0 ? layers_.GetAtChecked(current_) : nullptr;
      const bool text = layer && layer->GetType() == kLayerText;
      LayerContentHost* content = GetLayerContentHost();
      if (!set) {
        *value = text && content->IsEditing(layer) ? 1 : 0;
        return 0;
      }
      if (!text) return 0;
      if (PaintOrAllLocked(layer)) return Refuse();
      content->SetEditing(layer, static_cast<uint32_t>(*value));
      return 0;
    }
    case kMsgFindLayer: {
      auto* lookup = LayerCommandsParam<LayerLookup>(b);
      if (!lookup) return 0;
      // An id other than 0 wins and the index is then not looked at; with id 0 the index decides.
      lookup->layer =
          lookup->id != 0 ? FindLayerById(lookup->id) : layers_.GetAtChecked(lookup->index);
      return 0;
    }
    case kMsgIndexOfId: {
      auto* lookup = LayerCommandsParam<LayerLookup>(b);
      if (!lookup) return 0;
      // Stays at -1 when no layer has the id. The loop condition tests it as well, so the search
      // ends at the first match.
      lookup->found = -1;
      for (int32_t i = 0; i < count && lookup->found < 0; ++i) {
        const CLayerBase* layer = layers_.GetAtChecked(i);
        if (layer && layer->GetUniqueId() == lookup->id) lookup->found = i;
      }
      return 0;
    }
    case kMsgIdOfIndex: {
      auto* lookup = LayerCommandsParam<LayerLookup>(b);
      if (!lookup) return 0;
      const CLayerBase* layer = layers_.GetAtChecked(lookup->index);
      // Answers 0 when there is no layer, the same value that kMsgFindLayer reads as no id given.
      lookup->id = layer ? layer->GetUniqueId() : 0;
      return 0;
    }
    case kMsgSetCurrentQuietly:
      if (!set) return 0;
      return SetCurrentLayer(bIndex);
    case kMsgApplyTransform: {
      auto* record = LayerCommandsParam<LayerTransformRecord>(b);
      // A missing record is an error here, unlike in the lookups above, which answer 0: the sender
      // asked for a change that cannot be made.
      if (!record) return kStatusBadParameter;
      return ApplyTransformRecord(record->index, record->transform);
    }
    case kMsgTextEditingBegan: {
      if (!set) return 0;
      auto* layer = LayerCommandsParam<CLayerBase>(b);
      const int32_t index = IndexOf(layer);
      // The layer is looked into only after IndexOf has found it in the list, so a pointer to a
      // layer no longer listed is not followed.
      if (index >= 0 && layer->GetType() == kLayerText)
        return GetUndoJournal()->RecordLayerState(index, this);
      return 0;
    }
    case kMsgConvertAnswer: {
      // An answer of 0 cancels the transform, 1 converts and commits, 2 commits without
      // converting, and anything larger leaves the transform as it is. The flag has to be set
      // before the finish message goes out, because FinishTransform reads it while committing.
      if (b == 1) {
        if (CDynamicRenderer* live = InstalledLiveView()) live->convertFlag = 1;
      }
      if (b <= 2) (void)ForwardToEngine(kMsgFinishTransform, PointerParam(this), b == 0 ? 0 : 1);
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

// Text and sticker relays, thumbnails, filters, the pool and the canvas-wide values.
int64_t CLayerManager::HandleCanvasMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag,
                                           bool* handled) {
  *handled = true;
  const bool set = flag != 0;
  const int32_t count = layers_.Count();
  CLayerBase* current = count > 0 ? layers_.GetAtChecked(current_) : nullptr;
  const bool currentIsText = current && current->GetType() == kLayerText;
  // Text messages belong to the current layer when that is a text layer, and its answer is
  // returned unchanged. Without one, a read answers 0 and writes nothing.
  if (id == kMsgTextLayerTool || id == kMsgTextLayerScript ||
      (id >= kMsgFirstTextFormat && id <= kMsgLastTextFormat)) {
    if (currentIsText) return current->HandleMessage(id, a, b, flag);
    if (id >= kMsgFirstTextFormat && set) {
      // Formatting chosen while no text layer is current waits in the text tool.
      LayerEngineHost* engine = GetLayerEngineHost();
      CanvasTool* const* tools = nullptr;
      int32_t toolCount = 0;
      engine->GetToolList(&tools, &toolCount);
      if (CanvasTool* text = FindToolById(tools, toolCount, kTextToolId))
        text->SetTextProperty(id, b);
    }
    return 0;
  }
  switch (id) {
    case kMsgPlaceImageInLayer: {
      if (!set) return 0;
      (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
      return PlaceImageInLayer(LayerCommandsParam<CImage>(b), 0, 1);
    }
    case kMsgPoolObject:
      if (auto* object = LayerCommandsParam<gCResourceObject>(b)) return pool_.Add(object);
      return 0;
    case kMsgIsPooled: {
      auto* object = LayerCommandsParam<gCResourceObject>(a);
      auto* out = LayerCommandsParam<int32_t>(b);
      // An object counts as pooled when it is in this pool or when the interface shares it; the
      // interface is asked only if the pool does not have it.
      if (!object || !out) return 0;
      *out = pool_.IndexOf(object) != CResourcePool::kNotFound ||
                     GetLayerInterfaceCommands()->IsSharedResource(object)
                 ? 1
                 : 0;
      return 0;
    }
    case kMsgThumbnailSize: {
      auto* size = LayerCommandsParam<IPoint>(b);
      if (!size) return 0;
      if (!set) {
        *size = CLayer::GetThumbnailSize();
        return 0;
      }
      // The size belongs to the class and not to a layer, so it is set once before the loop brings
      // each layer's thumbnail image to it.
      CLayer::SetThumbnailSize(*size);
      for (int32_t i = 0; i < count; ++i) {
        auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
        if (!paint || !IsPaintTypeLayer(paint->GetType())) continue;
        // A new thumbnail is no painting, so the fresh mark is saved and put back. That happens
        // before the status is tested, so a failure keeps the mark as well; PasteCommand relies on
        // it to tell an untouched layer.
        const uint32_t fresh = paint->GetFresh();
        gCStatus status = paint->SetImageSize(size->x, size->y);
        if (status == 0) status = paint->RefreshThumbnail(LayerSizeOf(*paint));
        paint->SetFresh(fresh);
        if (status != 0) return status;
      }
      return 0;
    }
    case kMsgUpdateThumbnail: {
      auto* request = LayerCommandsParam<LayerThumbnailRequest>(b);
      if (!request) return 0;
      const int32_t index = request->index == -1 ? current_ : request->index;
      auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(index));
      // An index outside the list is ignored and not clamped, so no other layer's thumbnail is
      // updated in its place.
      if (index < 0 || index >= count || !paint || !IsPaintTypeLayer(paint->GetType())) return 0;
      // Works on a copy, so the mask and scratch image added below do not end up in the sender's
      // request.
      ThumbnailRequest thumbnail = request->request;
      CCanvas* canvas = GetCanvasObject();
      // The active selection is applied to the current layer only; other layers get the request as
      // it was sent.
      if (index == current_ && canvas) {
        if (CImage16* mask = canvas->GetActiveSelectionMask()) {
          thumbnail.mask = mask;
          thumbnail.other = scratch_;
        }
      }
      const uint32_t fresh = paint->GetFresh();
      const gCStatus status = paint->UpdateThumbnail(&thumbnail, LayerSizeOf(*paint));
      if (status != 0) return status;
      paint->SetFresh(fresh);
      return 0;
    }
    case kMsgThumbnailImage: {
      auto* out = LayerCommandsParam<CImage*>(a);
      if (!out) return 0;
      *out = nullptr;
      auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(static_cast<int32_t>(b)));
      // Hands out the address of the layer's own thumbnail, which is good only as long as that
      // layer lives. The answer was cleared to null first, and stays so for an index or type
      // without a thumbnail.
      if (paint && IsPaintTypeLayer(paint->GetType())) *out = &paint->Thumbnail();
      return 0;
    }
    case kMsgFilterOpen:
      return OpenFilterRun(LayerCommandsParam<FilterLayerRequest>(b));
    case kMsgFilterTransfer:
      return TransferFilterChannels(LayerCommandsParam<LayerChannelRequest>(b), set ? 1 : 0);
    case kMsgFilterEnd:
      return FinishFilterRun(LayerCommandsParam<FilterLayerRequest>(b));
    case kMsgFilterDescribeLayer:
      return DescribeLayer(LayerCommandsParam<FilterLayerDescription>(b));
    case kMsgStickerA:
    case kMsgStickerB:
    case kMsgStickerC:
      // Goes to the sticker layers from the bottom of the list up; the first answer other than 0
      // ends the round and is returned, so later layers do not see the message.
      for (int32_t i = 0; i < count; ++i) {
        CLayerBase* layer = layers_.GetAtChecked(i);
        if (!layer || layer->GetType() != kLayerSticker) continue;
        const int64_t answer = layer->HandleMessage(id, a, b, flag);
        if (answer != 0) return answer;
      }
      return 0;
    case kMsgRestampStickers: {
      // One progress object serves all the sticker layers, so the user sees a single run and not
      // one for each layer.
      gCProgress progress(kStickerProgressSteps, gCString(), 0);
      bool any = false;
      for (int32_t i = 0; i < count; ++i) {
        CLayerBase* layer = layers_.GetAtChecked(i);
        if (!layer || layer->GetType() != kLayerSticker) continue;
        any = true;
        const gCStatus status = GetLayerContentHost()->RestampStickers(layer, &progress);
        if (status != 0) return status;
      }
      // The canvas is rendered once after the last layer, and not at all when the list holds no
      // sticker layer.
      if (any) (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
      return 0;
    }
    case kMsgCanvasColour: {
      auto* colour = LayerCommandsParam<uint32_t>(b);
      if (!colour) return 0;
      if (set) {
        SetCanvasColour(*colour);
      } else {
        *colour = canvasColour_;
      }
      return 0;
    }
    case kMsgClearPaperName:
      paperName_ = gCString();
      return 0;
    default:
      break;
  }
  // The canvas image ids arrive here with handled already set; the next handler takes it back for
  // an id it does not know either.
  return HandleCanvasImageMessage(id, a, b, flag, handled);
}

// The canvas image: its record, image, slider, offset and opacity, and undo's playback.
int64_t CLayerManager::HandleCanvasImageMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag,
                                                bool* handled) {
  const bool set = flag != 0;
  UndoJournal* journal = GetUndoJournal();
  gCStatus status = kStatusOk;
  switch (id) {
    case kMsgCanvasImageRecord: {
      auto* record = LayerCommandsParam<CanvasImageRecord>(b);
      if (!record) return 0;
      // Only a set needs the undo record, and it comes before AccessCanvasImage overwrites the
      // present values.
      if (set && (status = journal->RecordPaperChange(1)) != 0) return status;
      if ((status = AccessCanvasImage(record, flag, 1)) != 0) return status;
      if (set) (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
      return 0;
    }
    case kMsgCanvasImage: {
      auto* image = LayerCommandsParam<CImageBase*>(b);
      if (!image) return 0;
      if (!set) {
        *image = canvasImage_.image;
        return 0;
      }
      if ((status = journal->RecordPaperChange(1)) != 0) return status;
      // Starts from the present values, so the slider, offset and opacity survive while only the
      // image is replaced.
      CanvasImageRecord record = canvasImage_;
      // Null, or an image of a class other than CImage, gives a record without an image.
      record.image = dynamic_cast<CImage*>(*image);
      // The image it holds already: dropping it first would leave nothing to copy.
      if (record.image && record.image == canvasImage_.image) return 0;
      if ((status = AccessCanvasImage(&record, 1, 1)) != 0) return status;
      // A copy that could not be made leaves no canvas image and nothing to render again.
      if (record.image && !canvasImage_.image) return 0;
      (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
      return 0;
    }
    case kMsgCanvasImageSlider:
    case kMsgCanvasImageOffset:
    case kMsgCanvasImageOpacity: {
      // The offset message reads or writes two floats, so its sender has to supply room for both;
      // the slider and opacity messages use only the first.
      auto* values = LayerCommandsParam<float>(b);
      if (!values) return 0;
      if (!set) {
        if (id == kMsgCanvasImageSlider) values[0] = canvasImage_.scaleSlider;
        if (id == kMsgCanvasImageOpacity) values[0] = canvasImage_.opacity;
        if (id == kMsgCanvasImageOffset) {
          values[0] = canvasImage_.offsetX;
          values[1] = canvasImage_.offsetY;
        }
        return 0;
      }
      // A value that is no number would reach the renderer's scaling and placing.
      if (!std::isfinite(values[0]) || (id == kMsgCanvasImageOffset && !std::isfinite(values[1])))
        return 0;
      // Passes 0 where the image messages pass 1, because only numbers change here and the image
      // stays.
      if ((status = journal->RecordPaperChange(0)) != 0) return status;
      if (id == kMsgCanvasImageSlider) {
        canvasImage_.scaleSlider = values[0];
        // Only the slider changes the scale, so only it rebuilds the reduced image; opacity and
        // offset leave that image as it is.
        RebuildReducedCanvasImage();
      } else if (id == kMsgCanvasImageOpacity) {
        canvasImage_.opacity = values[0];
      } else {
        canvasImage_.offsetX = values[0];
        canvasImage_.offsetY = values[1];
      }
      (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
      return 0;
    }
    case kMsgCanvasImagePlayback: {
      auto* record = LayerCommandsParam<CanvasImageRecord>(a);
      if (!set || !record) return 0;
      // Writes no undo record, unlike the other sets here: this is undo putting a state back, and
      // a record would add a new step in the middle of the playback.
      if ((status = AccessCanvasImage(record, 1, b != 0 ? 1 : 0)) != 0) return status;
      (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}
