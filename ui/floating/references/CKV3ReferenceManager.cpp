/*
 * Keeps the painting's reference panes in one list, whose order gives the index used by messages
 * and script lines. Requests arrive through HandleMessage or direct calls. Each path that makes a
 * pane runs Create, then Open, and then hands the pane to Append, which stores it and tells the
 * UI. While the host is recording, adding a picture, deleting and showing also write a script
 * line. Panes leave the list in two ways: DeleteReference closes them and reports the change,
 * while ClearAll deletes them with neither step.
 */
#include "ui/floating/references/CKV3ReferenceManager.h"

#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/ReferenceHost.h"

namespace rm = reference_manager_messages;

namespace {

// Shared by all managers, since it belongs to the file and not to an object. While it is null,
// only kind 0 can be made.
ReferenceKindMaker gKindMaker = nullptr;
constexpr uint32_t kReferenceLocation = 0xFF004102u;
constexpr uint32_t kCreateReferenceFromStream = 0xB2DFA1D9u;

// The pane's name: a picture file's name without its folder; none for bytes in memory.
gCString StreamName(gCStream* stream) {
  // The cast tells a file on disk from other streams. A null stream also fails it and gives an
  // empty name.
  auto* file = dynamic_cast<gCFile*>(stream);
  if (file == nullptr) return gCString();
  gCString path;
  file->GetPathString(&path);
  gCString name;
  gCFPath(path).GetName(&name);
  return name;
}

}  // namespace

void CKV3ReferenceManager::SetKindMaker(ReferenceKindMaker maker) { gKindMaker = maker; }

CKV3ReferenceManager::CKV3ReferenceManager() = default;

CKV3ReferenceManager::~CKV3ReferenceManager() { ClearAll(); }

// Sends no painting-changed notice and writes no script line, which suits its two callers: the
// destructor and the message for a new painting.
void CKV3ReferenceManager::ClearAll() {
  for (CKV2Reference* reference : list_) delete reference;
  (void)list_.RemoveAll();
}

CKV2Reference* CKV3ReferenceManager::At(int32_t index) const {
  return index >= 0 && index < list_.Count() ? list_[index] : nullptr;
}

// Compares addresses only and never reads through the pointer, so any pointer value may be asked
// about; -1 means it is not in the list.
int32_t CKV3ReferenceManager::IndexOf(const CKV2Reference* reference) const {
  for (int32_t i = 0; i < list_.Count(); ++i)
    if (list_[i] == reference) return i;
  return -1;
}

// Takes ownership as soon as it is called: if the list cannot grow, the pane is deleted here.
// Callers therefore pass release() and must not touch the pane after a failure. `changed` is false
// for panes read from a painting file, because loading them is no edit of the painting.
gCStatus CKV3ReferenceManager::Append(CKV2Reference* reference, bool changed) {
  const gCStatus added = list_.Add(reference);
  if (added != kStatusOk) {
    delete reference;
    return added;
  }
  (void)ForwardToUI(rm::kCreated, reinterpret_cast<uint64_t>(reference), 0);
  if (changed) (void)ForwardToEngine(rm::kPaintingChanged, 0, 0);
  return kStatusOk;
}

int64_t CKV3ReferenceManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    // Every pane gets the same a and b, so their answers share one destination and the last pane
    // to write wins.
    case rm::kCursorQuery:
      for (CKV2Reference* reference : list_) (void)reference->HandleMessage(id, a, b, flag);
      return 0;
    case rm::kCount:
      if (b != 0) *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(list_.Count());
      return 0;
    case rm::kDelete:
      (void)DeleteReference(reinterpret_cast<CKV2Reference*>(b));
      return 0;
    case rm::kClear:
      ClearAll();
      return 0;
    // An index out of range leaves *result as it was, so the caller has to initialise it to
    // recognise a miss.
    case rm::kAtIndex:
      if (b != 0) {
        auto* query = reinterpret_cast<ReferenceLookup*>(b);
        if (query->result != nullptr && query->index >= 0 && query->index < list_.Count())
          *query->result = list_[query->index];
      }
      return 0;
    case rm::kLoadPicture:
    case rm::kLoadScrap:
    case rm::kLoadView:
      if (a == 0 || b == 0) return 0;
      // The message id picks the kind: 0 for a picture, 1 for a scrap, 2 for a view.
      return CreateReference(reinterpret_cast<gCStream*>(a), b,
                             id == rm::kLoadPicture ? 0 : (id == rm::kLoadScrap ? 1 : 2));
    case rm::kFromStream: {
      // The command and script playback hand the picture's stream itself.
      ReferenceStreamBlock block;
      block.stream = reinterpret_cast<gCStream*>(b);
      return CreateFromStream(&block);
    }
    case rm::kAddImage:
      return AddImageReference(reinterpret_cast<CImage*>(b));
    case rm::kRootResized: {
      // The low half of b is the width and the high half the height: 1920 by 1080 arrives as 1080
      // << 32 | 1920 and unpacks to {1920, 1080}.
      if (a == 0) return 0;  // only the backdrop's notice, which names itself
      // b packs the main root widget's size before the change; the first sizing has none.
      const IPoint previous{static_cast<int32_t>(static_cast<uint32_t>(b)),
                            static_cast<int32_t>(static_cast<uint32_t>(b >> 32))};
      for (CKV2Reference* reference : list_) (void)reference->KeepRelativePlace(previous);
      return 0;
    }
    default:
      return 0;
  }
}

gCStatus CKV3ReferenceManager::OpenReferenceFile(gCStream* given) {
  UiHost* host = GetUiHost();
  if (host != nullptr) host->ClosePopupPanel();
  gCStream* stream = given;
  // Owns only a file opened here; a stream passed in stays the caller's. The file is destroyed on
  // return, so the command below can use the stream only during its call.
  std::unique_ptr<gCFile> file;
  if (stream == nullptr) {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    if (locations == nullptr) return kReferenceDialogFailed;
    gCFPath path;
    const gCStatus shown = locations->ShowFileDialog(kReferenceLocation, 1, &path, gCString(), 0);
    if (shown == kStatusHandled) return kStatusOk;  // cancelled
    if (shown != kStatusOk) return kReferenceDialogFailed;
    file = std::make_unique<gCFile>();
    const gCFRef ref(path);
    if (file->OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk) return kReferenceNotOpened;
    stream = file.get();
  }
  // Checked before the command is issued, so a file that is no picture creates no pane.
  if (!IsKnownImageFormat(stream)) return kReferenceNotAnImage;
  // The block's placement stays unset: the command hands the stream on.
  ReferenceStreamBlock block;
  block.stream = stream;
  if (host != nullptr) (void)host->HandleCommand(kCreateReferenceFromStream, block.stream, this);
  return kStatusOk;
}

gCStatus CKV3ReferenceManager::CreateFromStream(ReferenceStreamBlock* block) {
  if (block == nullptr || block->stream == nullptr) return kReferenceNotOpened;
  auto reference = std::make_unique<CKV2Reference>(StreamName(block->stream));
  // On failure the unique_ptr still owns the pane and deletes it; nothing has entered the list
  // yet.
  if (reference->Create(nullptr, nullptr, 0) != kStatusOk ||
      reference->Open(1, 1, reinterpret_cast<uint64_t>(block->stream), nullptr) != kStatusOk)
    return kReferenceNotOpened;
  const gCStatus added = Append(reference.release(), true);
  if (added != kStatusOk) return added;
  ReferenceHost& host = GetReferenceHost();
  if (!host.IsRecording()) return kStatusOk;
  // Append adds at the end, so the new pane's index is the last one: with two panes already
  // present it is 2.
  block->index = list_.Count() - 1;
  return host.RecordLoadReferenceImage(block->index, block->stream, block->image);
}

gCStatus CKV3ReferenceManager::AddImageReference(CImage* image) {
  auto reference = std::make_unique<CKV2Reference>(gCString());
  if (reference->Create(nullptr, nullptr, 0) != kStatusOk) return kReferenceNotOpened;
  (void)reference->SetImage(image);
  refrec::StoredPlacement stored;
  // The card's stored display size starts as the picture's own pixel size; a null picture leaves
  // the default.
  if (image != nullptr) stored.display = {image->GetWidth(), image->GetHeight()};
  reference->SetStored(stored);
  // The zero stream makes the pane open with the picture set above.
  if (reference->Open(0, 1, 0, nullptr) != kStatusOk) {
    // The picture stays the caller's when no pane took it.
    reference->SetImageShared(image);
    return kReferenceNotOpened;
  }
  const gCStatus added = Append(reference.release(), true);
  if (added != kStatusOk) return added;
  // Without a file the picture itself goes into the script, so playback opens the same pane.
  ReferenceHost& host = GetReferenceHost();
  return host.IsRecording() ? host.RecordLoadReferenceImage(list_.Count() - 1, nullptr, image)
                            : kStatusOk;
}

gCStatus CKV3ReferenceManager::CreateReference(gCStream* stream, uint64_t size, int32_t kind) {
  std::unique_ptr<CKV2Reference> reference;
  if (kind == 0) {
    reference = std::make_unique<CKV2Reference>(gCString());
  } else if (gKindMaker != nullptr) {
    reference.reset(gKindMaker(kind));
  }
  if (reference == nullptr) return kStatusCreateFailed;
  // Stays null for kinds 0 and 1, so Open below receives 0 and the pane uses what ReadContainer
  // restored.
  CCanvas* canvas = nullptr;
  if (kind == 2) {
    (void)ForwardToEngineNoFlag(reference_messages::kCanvas, 0,
                                reinterpret_cast<uint64_t>(&canvas));
    if (canvas == nullptr) return kStatusBadParameter;
    // The view shows the painting's own display image, which stays the canvas's.
    reference->SetImageShared(canvas->GetDisplayImage());
  }
  gCStatus s = reference->Create(nullptr, nullptr, 0);
  // The container is read between Create and Open, so the recorded state is in place when the pane
  // opens.
  if (s == kStatusOk) s = reference->ReadContainer(stream, size);
  if (s == kStatusOk) s = reference->Open(0, 0, reinterpret_cast<uint64_t>(canvas), nullptr);
  if (s != kStatusOk) return s;
  return Append(reference.release(), false);
}

// Unlike a scrap loaded from a painting, this one counts as an edit, so Append reports the
// painting as changed.
gCStatus CKV3ReferenceManager::NewScrapReference() {
  if (gKindMaker == nullptr) return kReferenceNotOpened;
  std::unique_ptr<CKV2Reference> reference(gKindMaker(1));
  if (reference == nullptr || reference->Create(nullptr, nullptr, 0) != kStatusOk ||
      reference->Open(1, 1, 0, nullptr) != kStatusOk)
    return kReferenceNotOpened;
  return Append(reference.release(), true);
}

gCStatus CKV3ReferenceManager::NewSubCanvasReference() {
  CCanvas* canvas = nullptr;
  (void)ForwardToEngineNoFlag(reference_messages::kCanvas, 0, reinterpret_cast<uint64_t>(&canvas));
  // A view opens on the canvas, so without one nothing is created.
  if (canvas == nullptr || gKindMaker == nullptr) return kStatusBadParameter;
  std::unique_ptr<CKV2Reference> reference(gKindMaker(2));
  if (reference == nullptr || reference->Create(nullptr, nullptr, 0) != kStatusOk ||
      reference->Open(1, 1, reinterpret_cast<uint64_t>(canvas), nullptr) != kStatusOk)
    return kReferenceNotOpened;
  return Append(reference.release(), true);
}

// Null means all panes. That case is recorded first, as index -1, and a failed recording leaves
// every pane open. A single pane is recorded after its removal, with the index it had before.
gCStatus CKV3ReferenceManager::DeleteReference(CKV2Reference* reference) {
  ReferenceHost& host = GetReferenceHost();
  if (reference == nullptr && host.IsRecording()) {
    const gCStatus recorded = host.RecordDeleteReferenceImage(-1);
    if (recorded != kStatusOk) return recorded;
  }
  const bool hadAny = list_.Count() > 0;
  int32_t removed = -1;
  // Runs backwards so that RemoveAt shifts only entries already visited.
  for (int32_t i = list_.Count() - 1; i >= 0; --i) {
    CKV2Reference* pane = list_[i];
    if (reference != nullptr && pane != reference) continue;
    list_.RemoveAt(i);
    // A closed pane goes to the UI host's destroy list.
    (void)pane->Close(0, 0, 0);
    removed = i;
  }
  if (reference != nullptr) {
    // A pane that is not in the list counts as success, with no notice and no script line.
    if (removed < 0) return kStatusOk;
    (void)ForwardToEngine(rm::kPaintingChanged, 0, 0);
    return host.IsRecording() ? host.RecordDeleteReferenceImage(removed) : kStatusOk;
  }
  // Clearing an already empty list does not mark the painting as changed.
  if (hadAny) (void)ForwardToEngine(rm::kPaintingChanged, 0, 0);
  return kStatusOk;
}

gCStatus CKV3ReferenceManager::ShowReference(uint32_t show, int32_t index) {
  for (int32_t i = 0; i < list_.Count(); ++i) {
    // Index -1 addresses every pane; any other value only the pane at that place.
    if (index != -1 && i != index) continue;
    CKV2Reference* pane = list_[i];
    // A pane without a root widget has nothing to show or hide and is passed over.
    if (pane->GetRootWidget() == nullptr) continue;
    (void)pane->SetShown(show != 0 ? 1 : 0, 0);
  }
  ReferenceHost& host = GetReferenceHost();
  return host.IsRecording() ? host.RecordShowReferenceImage(index, show != 0) : kStatusOk;
}

CKV2Reference* CKV3ReferenceManager::FindReference(uint32_t id) const {
  for (CKV2Reference* reference : list_)
    if (reference->GetId() == id) return reference;
  return nullptr;
}

CKV2Reference* CKV3ReferenceManager::FindReferenceBySavedId(uint32_t savedId) const {
  for (CKV2Reference* reference : list_)
    if (reference->GetSavedId() == savedId) return reference;
  return nullptr;
}

gCStatus CKV3ReferenceManager::NotifyCanvasDirty(void* canvas, const IRect& rect, uint32_t flag) {
  for (CKV2Reference* reference : list_) {
    // The first pane to report an error ends the round, so panes later in the list do not get this
    // notice.
    const gCStatus s = reference->OnCanvasDirty(canvas, rect, flag);
    if (s != kStatusOk) return s;
  }
  return kStatusOk;
}

gCStatus CKV3ReferenceManager::NotifyCanvasChanged(void* canvas) {
  for (CKV2Reference* reference : list_) {
    const gCStatus s = reference->OnCanvasChanged(canvas);
    if (s != kStatusOk) return s;
  }
  return kStatusOk;
}
