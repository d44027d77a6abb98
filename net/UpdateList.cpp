// The update list: "*version", "+note" and "folder|IdRevision%FileName" lines, in 8-bit text
// or UTF-16 after its mark.
#include <cstring>

#include "net/CKVUTransferManager.h"
#include "net/UpdateMessages.h"

namespace {

// Built on first use and then shared by every trim in the list parser.
const gCString& Blanks() {
  static const gCString blanks(u"\t \n\r");
  return blanks;
}

// Splits at the first `separator`; false (both parts left as they are) without one.
bool SplitAtFirst(const gCString& text, char16_t separator, gCString& before, gCString& after) {
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    if (text.CharAt(i) != separator) continue;
    before = text.Left(i);
    after = text.MidToEnd(i + 1);
    return true;
  }
  return false;
}

}  // namespace

// Keeps a raw copy of the body, parses it line by line into updateFiles_, notes_ and
// latestVersion_, then reports the version and notes to the engine. Any failure on the way returns
// before the engine is told.
gCStatus CKVUTransferManager::ReadUpdateList(gCMemFile& body) {
  const int64_t length = body.GetLength();
  if (length > 0) {
    // SetSize answers 0 on failure, which is why an empty body takes the other branch.
    if (updateListCopy_.SetSize(static_cast<uint64_t>(length), 0) == 0) return kStatusNoMemory;
    std::memcpy(updateListCopy_.GetData(), body.GetData(), static_cast<size_t>(length));
  } else {
    (void)updateListCopy_.SetSize(0, 0);  // freeing cannot fail
  }
  (void)notes_.RemoveAll();
  gCStatus r = body.Rewind();
  if (r != kStatusOk) return r;
  uint16_t mark = 0;
  const bool wide = body.ReadUInt16(&mark) == kStatusOk && (mark == 0xFEFF || mark == 0xFFEF);
  // The caller's text mode is saved here and put back after the loop, on failure too; an early
  // return in between would leave the body in the wrong mode.
  const uint32_t mode8 = body.IsTextMode8();
  body.SetTextMode8(wide ? 0 : 1);
  // Looking for the mark moved the read position, so the body is rewound again before the lines
  // are read.
  r = body.Rewind();
  bool first = true;
  while (r == kStatusOk && body.IsEOF() == 0) {
    const int64_t before = body.Tell();
    gCString text;
    // A read that does not move the position would repeat forever, so it ends the loop.
    if (body.ReadString(&text) != kStatusOk || body.Tell() == before) break;
    // The stream's own mark is no part of the first line.
    if (first && wide && !text.IsEmpty() && (text.CharAt(0) == 0xFEFF || text.CharAt(0) == 0xFFEF))
      text.Delete(0, 1);
    first = false;
    text.TrimSet(Blanks());
    gCArray<gCString> parts;
    (void)text.Split(parts, u'\n');
    for (int32_t i = 0; r == kStatusOk && i < parts.Count(); ++i) {
      gCString part = parts[i];
      part.TrimSet(Blanks());
      if (part.IsEmpty()) continue;
      auto* entry = new CFileData();  // null when memory runs out
      if (entry == nullptr) {
        r = kStatusNoMemory;
        break;
      }
      // Until Add succeeds the entry belongs to this function and must be deleted here; afterwards
      // it stays in the list even when parsing its line fails.
      r = updateFiles_.Add(entry);
      if (r != kStatusOk) {
        delete entry;
        break;
      }
      r = ParseUpdateListLine(part, *entry);
      if (r != kStatusOk) break;
      entry->needsUpdate = IsInstalled(*entry) ? 0 : 1;
      entry->reserved = 0;
      gCString name = entry->fileName;
      name.MakeUpper();
      // The updater's own entry is kept apart from the ordinary files. It was added last, so the
      // last index removes it, and it must be copied before the delete.
      if (name == u"KOLVANEUPDATER.EXE") {
        updaterEntry_ = *entry;
        updateFiles_.RemoveAt(updateFiles_.Count() - 1);
        delete entry;
      }
    }
  }
  body.SetTextMode8(mode8);
  if (r != kStatusOk) return r;
  gCArray<gCString> list;
  // The receiver relies on position: the version is element 0, even when empty, and the notes
  // follow in file order.
  r = list.Add(latestVersion_);
  for (int32_t i = 0; r == kStatusOk && i < notes_.Count(); ++i) r = list.Add(notes_[i]);
  if (r != kStatusOk) return r;
  const auto told = MessageStatus(ForwardToEngine(UpdateMessageId::kUpdateListRead,
                                                  reinterpret_cast<uint64_t>(this),
                                                  reinterpret_cast<uint64_t>(&list)));
  // The state moves on only when the engine accepts the list; otherwise it stays as it was.
  if (told == kStatusOk) state_ = kFinished;
  return told;
}

gCStatus CKVUTransferManager::ParseUpdateListLine(const gCString& line, CFileData& entry) {
  if (line.CharAt(0) == u'*' && !line.IsEmpty()) {
    latestVersion_ = line.MidToEnd(1);
    return kStatusOk;
  }
  if (line.CharAt(0) == u'+' && !line.IsEmpty()) return notes_.Add(line.MidToEnd(1));
  gCString head;
  gCString name;
  (void)SplitAtFirst(line, u'%', head, name);
  name.TrimSet(Blanks());
  head.TrimSet(Blanks());
  gCString folder;
  gCString number;
  if (head.CharAt(0) == u'|' && !head.IsEmpty())
    number = head.MidToEnd(1);
  else
    (void)SplitAtFirst(head, u'|', folder, number);
  folder.TrimSet(Blanks());
  number.TrimSet(Blanks());
  entry.fileName = name;
  entry.folder = folder;
  // The id is exactly the first two characters and the revision is whatever follows, so a
  // one-digit id needs padding to keep the split in place.
  entry.id = static_cast<uint32_t>(number.Left(2).ToInt());
  entry.revision = static_cast<uint32_t>(number.MidToEnd(2).ToInt());
  return kStatusOk;
}

bool CKVUTransferManager::IsInstalled(const CFileData& entry) const {
  // The first installed file with the same id decides. Revisions are compared for equality, so an
  // installed revision higher than the listed one also counts as needing the update.
  for (const CFileData* installed : installedFiles_)
    if (installed->id == entry.id) return installed->revision == entry.revision;
  return false;
}
