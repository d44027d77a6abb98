/*
 * Ties files that describe painting surfaces to the engine and to the menu that lists them. Init
 * has to run first, because importing, storing and the menu look categories up in the collections
 * it fills. Values travel to the engine as pointers to records on the stack, sent with
 * ForwardToEngineNoFlag to ask and with ForwardToEngine to apply, so the object that owns an image
 * must live until the call returns. ShowPresetMenu notes a list id and a pane, and HandleMessage
 * later matches menu choices against them. Many failures are shown to the user and then returned
 * as kStatusOk.
 */
#include "ui/data/CKV3CanvasPresetManager.h"

#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/PresetLines.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// Message parameters are 64-bit integers. The step through uintptr_t keeps a narrower pointer from
// being sign-extended, and the receiver may write through the result although the parameter is
// const.
uint64_t Ptr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

constexpr uint32_t kMsgPaperValues = 0xFF001006u;
constexpr uint64_t kWholePainting = ~0ull;  // -1: the painting, not a layer
// Category ids and item indexes are raised by this amount in menu values: a = 103 with b = 105
// means item 5 of category 3.
constexpr uint32_t kMenuValueOffset = 100;
constexpr uint32_t kBuiltInPaperImage = 80;

// The file is a local that ends with the call, so a caller can open the same path again to load
// it.
bool HasImageFormat(const gCFPath& path) {
  gCFile file;
  return file.OpenExisting(&path, FileAccessMode::kRead) == kStatusOk && IsKnownImageFormat(&file);
}

}  // namespace

CKV3CanvasPresetManager::CKV3CanvasPresetManager() = default;

// Runs before the members are destroyed, while the collections still exist. A slot is null when
// Init never ran or stopped before filling it.
CKV3CanvasPresetManager::~CKV3CanvasPresetManager() {
  for (CKV3ResourceCollection* c : {presets_.get(), grains_.get(), sizePresets_.get()})
    if (c) (void)c->ReleasePooledResources();
}

// Accepts a stream whose first line, once trimmed, equals the library's header text without regard
// to ASCII case. It reads from the stream, so the position has moved afterwards.
uint32_t CKV3CanvasPresetManager::IsCanvasPresetStream(gCStream* stream) {
  const gCString header = LibraryText(kCanvasPresetHeaderText);
  // With a header text that begins with a percent sign no file counts as a preset, and the stream
  // is not even read.
  if (header.GetLength() > 0 && header.CharAt(0) == u'%') return 0;
  gCString line;
  if (stream == nullptr || ReadPresetLine(stream, &line) != kStatusOk) return 0;
  TrimPresetLine(&line);
  // Equal lengths let one index walk both texts, and they rule out a line that merely begins with
  // the header.
  if (line.GetLength() != header.GetLength()) return 0;
  for (int64_t i = 0; i < line.GetLength(); ++i) {
    char16_t a = line.CharAt(i), b = header.CharAt(i);
    // Folds ASCII capitals only: 'Q' is 0x51, less 0x41 plus 0x61 gives 0x71, 'q'. Other
    // characters must match exactly.
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return 0;
  }
  return 1;
}

uint32_t CKV3CanvasPresetManager::IsPaperGrainStream(gCStream* stream) {
  return stream != nullptr && IsKnownImageFormat(stream) ? 1 : 0;
}

uint32_t CKV3CanvasPresetManager::IsSizePresetStream(gCStream* stream) {
  return CKV3SizePreset::IsSizePresetStream(stream);
}

// Builds the collections in table order and stops at the first failure, so earlier slots stay
// filled and later ones stay null.
gCStatus CKV3CanvasPresetManager::Init() {
  struct Row {
    std::unique_ptr<CKV3ResourceCollection>* slot;
    FileLocationId location;
    uint32_t record;
    uint32_t (*test)(gCStream*);
  };
  // Size presets get kNoCollectionRecord, which matches HandleMessage: it saves the state of the
  // presets and the grains only.
  const Row rows[] = {
      {&presets_, kLocationCanvasPresets, kCanvasPresetsRecord, IsCanvasPresetStream},
      {&grains_, kLocationPaperImages, kPaperGrainsRecord, IsPaperGrainStream},
      {&sizePresets_, kLocationSizePresets, kNoCollectionRecord, IsSizePresetStream}};
  for (const Row& row : rows) {
    std::unique_ptr<CKV3ResourceCollection> collection(new CKV3ResourceCollection());
    if (!collection) return kStatusCreateFailed;
    gCFolderRef folder, userFolder;
    // The location's folder is required. The default folder asked for next is optional, and its
    // status is dropped.
    if (const gCStatus status = CKV3FileLocationManager::GetFolder(row.location, &folder))
      return status;
    (void)CKV3FileLocationManager::GetDefaultFolder(row.location, &userFolder, 1);
    collection->rootIsCategory = 0;
    // The lambda captures this copy of the function pointer, not the row, because the table is
    // gone once Init returns while the collection keeps its filter.
    auto* test = row.test;
    collection->SetFileFilterCallback(
        [test](gCStream* file, CKV3ResourceCategory*) -> uint32_t { return test(file); });
    // The slot is filled only after this succeeds, so the other methods never meet a collection
    // whose Init failed.
    if (const gCStatus status = collection->Init(0, this, &folder, &userFolder, 0, row.record))
      return status;
    *row.slot = std::move(collection);
  }
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  gCMemFile stored;
  // A stored preset is optional. Without a persistency manager, a record or any bytes in it the
  // current preset is left alone, an unreadable record clears it, and Init succeeds in each case.
  if (persistency != nullptr &&
      persistency->ReadBlob(kCurrentCanvasPresetRecord, &stored) == kStatusOk &&
      stored.GetSize() > 0) {
    std::unique_ptr<CKV3CanvasPreset> preset(new CKV3CanvasPreset());
    if (preset && preset->LoadFromStream(&stored, gCString()) == kStatusOk)
      currentPreset_ = std::move(preset);
    else
      currentPreset_.reset();
  }
  return kStatusOk;
}

int64_t CKV3CanvasPresetManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == kMsgWriteSettings) {
    // For this message b carries the settings stream as an integer.
    auto* settings = reinterpret_cast<gCStream*>(static_cast<uintptr_t>(b));
    (void)SaveCurrentPreset(settings);  // a failed record leaves the others to be written
    if (presets_) (void)presets_->Save(settings);
    if (grains_) (void)grains_->Save(settings);
    return 0;
  }
  // In a choice from this menu, a is either the list id itself or a category id plus
  // kMenuValueOffset. The lower bound is checked first because the subtraction would wrap for
  // smaller values.
  if (id == kMsgMenuChoice) {
    // Only the choices of this manager's menu: the UI manager passes every menu's along.
    const bool own = (menuListId_ != 0 && a == menuListId_) ||
                     (menuPane_ != nullptr && presets_ && a >= kMenuValueOffset &&
                      presets_->GetCategoryById(static_cast<uint32_t>(a - kMenuValueOffset)));
    // An own choice answers kStatusHandled and a foreign one answers 0. The cast through uint32_t
    // keeps the status from being sign-extended.
    return own ? static_cast<int64_t>(static_cast<uint32_t>(OnMenuCommand(a, b))) : 0;
  }
  return 0;
}

// Reads the file into a local preset, patches copies of its records and sends the paper record to
// the engine, with the canvas record hanging from it.
gCStatus CKV3CanvasPresetManager::LoadPresetFile(const gCFPath* path) {
  CKV3CanvasPreset preset;
  gCFile file;
  if (path == nullptr || file.OpenExisting(path, FileAccessMode::kRead) != kStatusOk ||
      preset.Read(&file) != kStatusOk) {
    ReportLibraryError(kStatusBadParameter, kCanvasPresetNotApplied);
    return kStatusOk;
  }
  // Works on copies so that image pointers can be set without touching the preset. The images
  // still belong to `preset`, which therefore has to outlive the engine call below.
  PaperSettings paper = *preset.GetPaper();
  CanvasImageRecord canvas = *preset.GetCanvasValues();
  canvas.image = preset.GetCanvasImage();
  paper.canvasImage = &canvas;
  // A preset without a grain of its own paints on the grain a new painting gets.
  std::unique_ptr<CImage8> builtIn;
  paper.grainImage = preset.GetPaperImage();
  if (paper.grainImage == nullptr) {
    // `builtIn` is declared outside this branch so that the image lives until the engine has
    // answered.
    builtIn.reset(CImage8::CreateFromResource(kBuiltInPaperImage, nullptr, nullptr));
    paper.grainImage = builtIn.get();
  }
  path->GetFullPath(&paper.name);
  // Any answer other than 0 counts as a refusal and is shown to the user.
  const int64_t answer = ForwardToEngine(kMsgPaperValues, kWholePainting, Ptr(&paper));
  if (answer != 0) ReportLibraryError(kStatusBadParameter, kCanvasPresetNotApplied);
  return kStatusOk;
}

// Asks the engine for the current surface, settles on a target path, writes the file there and
// then announces it.
gCStatus CKV3CanvasPresetManager::AddPreset(uint32_t categoryId, const gCFPath* path) {
  // The engine fills both records through their addresses. Its answers are not checked, so a
  // record it leaves alone keeps its default values.
  PaperSettings paper;
  CanvasImageRecord canvas;
  (void)ForwardToEngineNoFlag(kMsgPaperValues, kWholePainting, Ptr(&paper));
  (void)ForwardToEngineNoFlag(kMsgCanvasImageValues, Ptr(this), Ptr(&canvas));
  if (!presets_) return kStatusCreateFailed;
  // The id 0xFFFFFFFF is looked up only once the collection has been scanned; other ids go
  // straight to the lookup.
  if (categoryId == 0xFFFFFFFFu && !presets_->IsScanned()) (void)presets_->Rescan();
  CKV3ResourceCategory* category = presets_->GetCategoryById(categoryId);
  if (category == nullptr) return kStatusCreateFailed;
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr) return kStatusCreateFailed;
  if (!category->IsScanned()) (void)category->Scan(0);  // always 0

  gCFPath target;
  // A path from the caller is used as it is, without a dialog and without a check that it lies in
  // the category's folder.
  if (path != nullptr && path->IsSet()) {
    target = *path;
  } else {
    gCString name = LibraryText(kNewCanvasPresetName);
    if (IsMissingLibraryText(name)) name = gCString(u"Canvas");
    name = name.Concat(LibraryTextOrEmpty(213));
    // The suggested file starts out in the category's user folder, and the dialog may replace
    // `target` with another place.
    if (folder->Append(name, &target) != kStatusOk) return kStatusCreateFailed;
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    const gCStatus asked =
        locations ? locations->ShowFileDialog(kLocationCanvasPresets, 0, &target, name, 0)
                  : kStatusHandled;
    // A cancelled dialog is no error: nothing is written or shown. A missing location manager
    // takes the same way out.
    if (asked == kStatusHandled || asked == kStatusCancelled) return kStatusOk;
    if (asked != kStatusOk) {
      ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
      return kStatusOk;
    }
  }
  CKV3CanvasPreset preset;
  gCStatus status = preset.SetData(&paper, &canvas);
  gCString targetText;
  target.GetPath(&targetText);
  // Skipped when SetData failed, so that one report below covers both failures.
  if (status == kStatusOk) {
    // Written beside the target and renamed over it: a failed write keeps the file it replaces.
    status = SaveFileAtomically(targetText, [&](gCStream& out) {
      return CKV3CanvasPreset::WriteFile(&out, preset.GetPaper(), preset.GetCanvasValues());
    });
  }
  // Past this check the category is scanned before the interface is told, so whoever receives the
  // notice looks at a refreshed list.
  if (status != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
    return kStatusOk;
  }
  (void)category->Scan(0);  // always 0
  (void)ForwardToUI(kMsgCanvasPresetAdded, Ptr(this), categoryId);
  return kStatusOk;
}

// Shared by both imports: `preset` picks the content test and `notice` the message sent
// afterwards. The category is looked up before the dialog, so nobody is asked for a file that has
// nowhere to go.
gCStatus CKV3CanvasPresetManager::ImportInto(CKV3ResourceCollection* collection,
                                             uint32_t categoryId, uint32_t location,
                                             uint32_t notice, bool preset) {
  CKV3ResourceCategory* category = collection ? collection->GetCategoryById(categoryId) : nullptr;
  if (category == nullptr) return kStatusCreateFailed;
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFRef chosen;
  const gCStatus asked =
      locations ? locations->ShowFileDialog(location, 1, &chosen, gCString(), 0) : kStatusHandled;
  if (asked == kStatusHandled || asked == kStatusCancelled) return kStatusOk;
  if (asked != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
    return kStatusOk;
  }
  {
    // The enclosing block ends the life of this file object before CopyToFolder works on the same
    // path.
    gCFile file;
    if (file.OpenExisting(&chosen, FileAccessMode::kRead) != kStatusOk) {
      ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
      return kStatusOk;
    }
    // The content decides, not the file name's extension, so a renamed file of another kind is
    // refused before it is copied.
    const bool fits =
        preset ? CKV3CanvasPreset::IsPresetFile(&file) != 0 : IsKnownImageFormat(&file);
    if (!fits) {
      ReportLibraryError(kStatusReadWrite, kCanvasPresetNotReadable);
      return kStatusOk;
    }
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr || !folder->Exists()) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
    return kStatusOk;
  }
  const gCStatus copied = CopyToFolder(chosen, *folder, true);
  // A name already in use and a read or write failure share one text; other failures get the
  // general one.
  if (copied == kStatusTargetExists || copied == kStatusReadWrite) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetCopyTaken);
  } else if (copied != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetNotStored);
  } else {
    (void)category->Scan(0);  // always 0
    (void)ForwardToUI(notice, Ptr(this), categoryId);
  }
  return kStatusOk;
}

gCStatus CKV3CanvasPresetManager::ImportPresets(uint32_t categoryId) {
  return ImportInto(presets_.get(), categoryId, kLocationCanvasPresets, kMsgCanvasPresetAdded,
                    true);
}

gCStatus CKV3CanvasPresetManager::ImportPaperGrain(uint32_t categoryId) {
  return ImportInto(grains_.get(), categoryId, kLocationPaperImages, kMsgPaperGrainAdded, false);
}

gCStatus CKV3CanvasPresetManager::LoadPaperImage(const gCFPath* path) {
  if (path == nullptr || !path->IsSet()) return kStatusBadParameter;
  if (!FileExists(*path) || !HasImageFormat(*path)) return kStatusReadWrite;
  PaperSettings paper;
  // The current values are fetched first because the whole record is sent back and only the grain
  // should change. A nonzero answer ends the call quietly with kStatusOk.
  if (ForwardToEngineNoFlag(kMsgPaperValues, kWholePainting, Ptr(&paper)) != 0) return kStatusOk;
  CKV3CanvasPreset loader;
  if (loader.LoadPaperImageFile(path) != kStatusOk) return kStatusReadWrite;
  // The image belongs to `loader`, which stays alive until the engine call has returned.
  paper.grainImage = loader.GetPaperImage();
  (void)ForwardToEngine(kMsgPaperValues, kWholePainting, Ptr(&paper));
  return kStatusOk;
}

gCStatus CKV3CanvasPresetManager::LoadCanvasImage(const gCFPath* path) {
  if (path == nullptr || !path->IsSet()) return kStatusBadParameter;
  if (!FileExists(*path) || !HasImageFormat(*path)) return kStatusReadWrite;
  PaperSettings paper;
  // Serves only as a test whether the engine answers for a painting: the values in `paper` are not
  // used afterwards.
  if (ForwardToEngineNoFlag(kMsgPaperValues, kWholePainting, Ptr(&paper)) != 0) return kStatusOk;
  CKV3CanvasPreset loader;
  if (const gCStatus status = loader.LoadCanvasImageFile(path)) return status;
  CanvasImageRecord canvas;  // the other values at their defaults, whatever the painting held
  canvas.image = loader.GetCanvasImage();
  (void)ForwardToEngine(kMsgCanvasImageValues, Ptr(this), Ptr(&canvas));
  return kStatusOk;
}

// Runs in two passes: without a stream it asks for a file and issues the command with that file,
// and the pass with a stream loads the grain.
gCStatus CKV3CanvasPresetManager::LoadGrainCommand(gCStream* stream) {
  if (stream != nullptr) {
    if (!IsKnownImageFormat(stream)) {
      ReportLibraryError(kStatusReadWrite, kCanvasPresetNotReadable);
      return kStatusOk;
    }
    // The chosen grain becomes the painting's, as a grain file chosen by path does.
    PaperSettings paper;
    if (ForwardToEngineNoFlag(kMsgPaperValues, kWholePainting, Ptr(&paper)) != 0) return kStatusOk;
    CKV3CanvasPreset loader;
    if (loader.LoadPaperImage(stream) != kStatusOk) {
      ReportLibraryError(kStatusReadWrite, kCanvasPresetNotReadable);
      return kStatusOk;
    }
    paper.grainImage = loader.GetPaperImage();
    (void)ForwardToEngine(kMsgPaperValues, kWholePainting, Ptr(&paper));
    return kStatusOk;
  }
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFRef chosen;
  const gCStatus asked =
      locations ? locations->ShowFileDialog(kLocationPaperImages, 1, &chosen, gCString(), 0)
                : kStatusHandled;
  if (asked == kStatusHandled || asked == kStatusCancelled) return kStatusOk;
  gCFile file;
  // The format test has read from the file, so it is rewound to let the command start at the first
  // byte.
  if (asked != kStatusOk || file.OpenExisting(&chosen, FileAccessMode::kRead) != kStatusOk ||
      !IsKnownImageFormat(&file) || file.Rewind() != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kCanvasPresetNotReadable);
    return kStatusOk;
  }
  // The stream is a local file object, so the command must be done with it when this call returns.
  return GetUiHost()->HandleCommand(kCmdLoadGrainFromStream, static_cast<gCStream*>(&file), this);
}

gCStatus CKV3CanvasPresetManager::ShowPresetMenu(uint32_t listId, CKV3UIBaseObject* pane) {
  // The old list goes first, so a failure below leaves no list, while the pane and list id keep
  // their earlier values until the new list is complete.
  menuList_.reset();
  std::unique_ptr<CTextList> list(CTextList::CreateFromResource(listId, nullptr, nullptr, nullptr));
  if (!list) return kStatusCreateFailed;
  if (!presets_ || presets_->BuildMenu(list.get()) != kStatusOk) return kStatusCreateFailed;
  menuList_ = std::move(list);
  menuPane_ = pane;
  menuListId_ = listId;
  (void)disabled_.RemoveAll();  // always 0
  // Without a current preset the two entries that work on one are disabled. The array was emptied
  // just before, so ids from an earlier menu do not linger.
  if (!currentPreset_ && (disabled_.Add(kCanvasMenuNeedsPresetA) != kStatusOk ||
                          disabled_.Add(kCanvasMenuNeedsPresetB) != kStatusOk))
    return kStatusNoMemory;
  CKV3MenuInfo info;
  // `info` gets the addresses of the list and the disabled ids, which are members and so outlast
  // this call.
  info.list = menuList_.get();
  info.menuId = listId;
  info.disabled = &disabled_;
  info.x = -1;
  info.y = -1;
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&info, this);
  return kStatusOk;
}

gCStatus CKV3CanvasPresetManager::OnMenuCommand(uint64_t a, uint64_t b) {
  // The list's own id marks a fixed entry, which goes to the pane unchanged. Otherwise a names a
  // category and b an item in it.
  if (a == menuListId_) {
    if (menuPane_) (void)menuPane_->HandleMessage(kMsgMenuChoice, a, b, 0);
  } else if (menuPane_ != nullptr && presets_) {
    gCFRef* item = presets_->GetItem(static_cast<uint32_t>(a - kMenuValueOffset),
                                     static_cast<int32_t>(b - kMenuValueOffset));
    if (item != nullptr)
      (void)menuPane_->HandleMessage(kMsgCanvasPresetChosen, Ptr(this), Ptr(item), 0);
  }
  // Comes after the pane has handled the choice, because the item passed to it belongs to the
  // collection.
  if (presets_) (void)presets_->ReleasePooledResources();
  return kStatusHandled;
}

// menuPane_ does not own its pane and would dangle. The list id stays, so later choices still
// count as this manager's but reach nobody.
void CKV3CanvasPresetManager::ForgetPane(const CKV3UIBaseObject* pane) {
  if (pane != nullptr && pane == menuPane_) menuPane_ = nullptr;
}

gCStatus CKV3CanvasPresetManager::SetCurrentPreset(const CKV3CanvasPreset* preset) {
  if (preset == nullptr) {
    currentPreset_.reset();
    return kStatusOk;
  }
  // An existing preset object is reused, so a pointer from GetCurrentPreset stays valid until null
  // is set here.
  if (!currentPreset_) currentPreset_.reset(new CKV3CanvasPreset());
  if (!currentPreset_) return kStatusCreateFailed;
  (void)currentPreset_->CopyFrom(preset);  // a copy that fails keeps what it could take
  return kStatusOk;
}

gCStatus CKV3CanvasPresetManager::SaveCurrentPreset(gCStream* settings) {
  if (settings == nullptr || !currentPreset_) return kStatusOk;
  currentPreset_->Relink();
  // The preset is written to memory first, so a failure halfway leaves no partial chunk in the
  // settings stream.
  gCMemFile payload;
  if (CKV3CanvasPreset::WriteFile(&payload, currentPreset_->GetPaper(),
                                  currentPreset_->GetCanvasValues()) != kStatusOk)
    return kStatusOk;
  return WriteSettingsChunk(settings, kCurrentCanvasPresetRecord, payload);
}

gCStatus CKV3CanvasPresetManager::RemovePaperImage() {
  if (!currentPreset_) return kStatusBadParameter;
  return currentPreset_->RemovePaperImage();
}
