/*
 * Reads one group of a package and its entries from nested chunk ranges, and works out where the
 * group's files belong. CKV3PackageFileGroup::Load walks the group's range and hands each whole
 * entry chunk to LoadEntry, which makes a CKV3PackageFileGroupData that records its path and the
 * position of its bytes. After the walk, ResolveTargetFolder turns kind, tool and name into an
 * existing folder or clears the target. The stream is needed again to get at an entry's bytes,
 * because only offset and length are kept.
 */
#include "ui/packages/CKV3PackageFileGroup.h"

#include <new>

#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCStream.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageNames.h"
#include "ui/packages/PackageTargets.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackageChunkWalk.h"

namespace {

uint64_t GroupStreamLength(gCStream* stream) {
  const int64_t length = stream != nullptr ? stream->GetLength() : 0;
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

}  // namespace

gCStatus CKV3PackageFileGroupData::Load(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  return Load(stream, 0, GroupStreamLength(stream));
}

gCStatus CKV3PackageFileGroupData::Load(gCStream* stream, uint64_t begin, uint64_t end) {
  if (stream == nullptr) return kStatusBadParameter;
  PackageChunkWalk walk(stream, begin, end);
  PackageChunk chunk;
  gCStatus step;
  while ((step = walk.Next(&chunk)) == kStatusOk) {
    if (chunk.type == kEntryChunkPath) {
      gCString text;
      if (ReadPackageText(stream, chunk, &text) != kStatusOk) return kStatusCreateFailed;
      // An empty path text is passed over and leaves path_ as it was.
      if (!text.IsEmpty() && path_.SetPathByValue(text) != kStatusOk) return kStatusNoMemory;
    } else if (chunk.type == kEntryChunkBytes) {
      // The bytes stay in the file; only where they lie is kept, and only when all of them do.
      // Bytes that run past the entry spoil only this entry: it keeps its path, installs
      // nothing and says so, while the package's other entries install.
      if (!chunk.Whole()) continue;
      hasBytes_ = true;
      // The offset counts from the start of the stream, not of the entry, so it can be used
      // without knowing the group. If several whole byte chunks occur, the last one counts.
      bytesOffset_ = chunk.payloadStart;
      bytesLength_ = chunk.length;
    }
  }
  return step == kStatusCompleted ? kStatusOk : kStatusCreateFailed;
}

gCString CKV3PackageFileGroupData::GetPathText() const {
  gCString text;
  path_.GetPath(&text);
  return text;
}

gCString CKV3PackageFileGroupData::GetBaseName() const { return PackageBaseName(GetPathText()); }

CKV3PackageFileGroup::~CKV3PackageFileGroup() {
  for (CKV3PackageFileGroupData* entry : entries_) delete entry;
}

gCStatus CKV3PackageFileGroup::Load(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  // A group read on its own gets the full entry allowance and the current format version, as there
  // is no package to supply them.
  uint32_t entriesLeft = kMaxPackageEntries;
  return Load(stream, 0, GroupStreamLength(stream), kPackageVersion, &entriesLeft);
}

// Brings the stored tool to a command number. Version 1 stored commands, of which those from
// kOldToolCommandFirst to kOldToolCommandLast, both included, are shifted; version 2 stored tool
// ids, which are looked up. For any other version the value is returned unchanged.
uint32_t MapPackageTool(uint32_t value, uint32_t version) {
  if (version == 1) {
    if (value >= kOldToolCommandFirst && value <= kOldToolCommandLast)
      return value + kOldToolCommandShift;
    return value;
  }
  if (version == 2) return ToolIdToCommand(value);
  return value;
}

gCStatus CKV3PackageFileGroup::LoadEntry(gCStream* stream, const PackageChunk& chunk,
                                         uint32_t* entriesLeft) {
  if (*entriesLeft == 0) return kStatusCreateFailed;
  // Counted before the entry is read, and the counter belongs to the whole package, so entries of
  // a group that is later dropped stay counted.
  --*entriesLeft;
  auto* entry = new CKV3PackageFileGroupData(this);
  if (entry == nullptr) return kStatusNoMemory;
  const gCStatus read = entry->Load(stream, chunk.payloadStart, chunk.payloadStart + chunk.length);
  // Until Add succeeds the entry belongs to this function and must be deleted here; afterwards the
  // group's destructor deletes it.
  if (read != kStatusOk || entries_.Add(entry) != kStatusOk) {
    delete entry;
    return read == kStatusOk ? kStatusNoMemory : kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV3PackageFileGroup::Load(gCStream* stream, uint64_t begin, uint64_t end,
                                    uint32_t version, uint32_t* entriesLeft) {
  if (stream == nullptr || entriesLeft == nullptr) return kStatusBadParameter;
  PackageChunkWalk walk(stream, begin, end);
  PackageChunk chunk;
  gCStatus step;
  while ((step = walk.Next(&chunk)) == kStatusOk) {
    switch (chunk.type) {
      // The kind has to come before the tool: a tool chunk met while kind_ is not yet tool presets
      // keeps its raw value, even if the kind follows later.
      case kGroupChunkKind:
        if (chunk.available >= 4 && ReadPackageU32(stream, chunk, &kind_) != kStatusOk)
          return kStatusCreateFailed;
        break;
      case kGroupChunkName:
        name_.SetLength(0);
        if (ReadPackageText(stream, chunk, &name_) != kStatusOk) return kStatusCreateFailed;
        break;
      case kGroupChunkTool:
        if (chunk.available < 4) break;
        if (ReadPackageU32(stream, chunk, &tool_) != kStatusOk) return kStatusCreateFailed;
        // Only a tool read after the kind of a tool-preset group is mapped.
        if (kind_ == static_cast<uint32_t>(PackageContentKind::kToolPresets)) {
          tool_ = MapPackageTool(tool_, version);
          // Tells the package to delete this group and carry on, unlike an error status, which
          // would end the whole load.
          if (tool_ == kDroppedToolCommand) return kStatusHandled;
        }
        break;
      case kGroupChunkEntry:
        // An entry that runs past the group is passed over and uses up nothing of the allowance.
        if (!chunk.Whole()) break;
        if (const gCStatus read = LoadEntry(stream, chunk, entriesLeft); read != kStatusOk)
          return read;
        break;
      default:
        break;
    }
  }
  if (step != kStatusCompleted) return kStatusCreateFailed;
  (void)ResolveTargetFolder();  // a group without a folder still loads; it installs nowhere
  return kStatusOk;
}

// Goes down from the base folder one level at a time. Each appended path gets a closing slash to
// become a folder again: levels "b" and "c" lead to base/b/ and then base/b/c/.
gCStatus CKV3PackageFileGroup::ResolveTargetFolder() {
  PackageGroupPlace place;
  if (FindPackageGroupPlace(kind_, tool_, name_, 0, &place) != kStatusOk) {
    target_.Clear();
    return kStatusBadParameter;
  }
  gCFolderRef folder = place.base;
  for (const gCString& level : place.levels) {
    gCFPath next;
    gCString text;
    if (folder.Append(level, &next) != kStatusOk) {
      target_.Clear();
      return kStatusBadParameter;
    }
    next.GetPath(&text);
    if (folder.SetPath(text.Concat(gCString(u"/"))) != kStatusOk) {
      target_.Clear();
      return kStatusBadParameter;
    }
  }
  // A folder that does not exist leaves the target cleared but still answers kStatusOk, so callers
  // must look at the target and not only at the status.
  if (folder.Exists())
    target_ = folder;
  else
    target_.Clear();
  return kStatusOk;
}

gCString CKV3PackageFileGroup::GetTitle() const {
  return MakePackageGroupTitle(kind_, tool_, name_);
}

// Joins the kind's text and the name with " - ", putting the command name first for tool presets
// unless kTitleWithoutTool is given. A kind outside the known range has no text, so the name "Ink"
// gives " - Ink".
gCString MakePackageGroupTitle(uint32_t kind, uint32_t toolCommand, const gCString& name) {
  gCString title;
  if (kind == static_cast<uint32_t>(PackageContentKind::kToolPresets)) {
    if (toolCommand != kTitleWithoutTool)
      title = GetCommandName(toolCommand).Concat(gCString(u" "));
    title = title.Concat(PackageText(PackageKindTitleText(kind), 0));
  } else if (kind < kPackageKindCount) {
    title = PackageText(PackageKindTitleText(kind), 0);
  }
  return title.Concat(gCString(u" - ")).Concat(name);
}
