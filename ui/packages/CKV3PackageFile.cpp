/*
 * Reads a package as a run of typed chunks, either into an object with Load or into the caller's
 * variables with ReadInfo. Load lets IsPackageFile find the header text, then LoadChunks walks
 * again from offset 0, filling texts, preview and identifier and making a CKV3PackageFileGroup for
 * each whole group chunk. A version chunk counts only for the groups after it, since a group is
 * read with the version known at that moment. AskReplace shows the replace question, and
 * HandleMessage hands the answer to the question listener and a refusal to the general listener as
 * well.
 */
#include "ui/packages/CKV3PackageFile.h"

#include <cstring>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackageChunkWalk.h"
#include "ui/panes/CKV3Pane.h"

namespace {

// The question box, shown through the UI manager's command.
constexpr uint32_t kShowQuestionCommand = 0xB2DFA19Du;

// Folds only the letters a to z, so other characters must match exactly. Both texts must end
// together: "ABC" against "ABCD" leaves the loop at i = 3 with header[3] still 'D', which gives
// false.
bool SameHeaderText(const gCString& text, const char16_t* header) {
  const int64_t length = text.GetLength();
  int64_t i = 0;
  for (; i < length && header[i] != 0; ++i) {
    char16_t a = text.CharAt(i);
    char16_t b = header[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - u'a' + u'A');
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - u'a' + u'A');
    if (a != b) return false;
  }
  return i == length && header[i] == 0;
}

// A negative length becomes 0; cast directly it would turn into a huge unsigned end for the chunk
// walk.
uint64_t StreamLength(gCStream* stream) {
  const int64_t length = stream->GetLength();
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// Decodes a preview payload that lies wholly in the stream into a 32-bit image.
gCStatus DecodePackagePreview(gCStream* stream, uint64_t offset, uint64_t length, CImage* out) {
  // The limit itself is already refused, and the check comes before the allocation, so a length
  // from the file cannot ask for an arbitrarily large block.
  if (length >= kMaxPackagePreviewBytes) return kStatusCreateFailed;
  CMemBlock block;
  if (length != 0 && block.SetSize(length, 1) == 0) return kStatusCreateFailed;
  if (stream->Seek(offset) != kStatusOk ||
      (length != 0 && stream->ReadBytes(block.GetData(), length) != kStatusOk))
    return kStatusCreateFailed;
  CImage decoded;
  if (LoadImageFromMemory(&block, &decoded) != kStatusOk) return kStatusCreateFailed;
  // Only this step answers kStatusNoMemory. LoadPreview relies on the difference: it forgives a
  // failed copy but not an image that cannot be decoded.
  if (out->Create(decoded.GetWidth(), decoded.GetHeight()) != kStatusOk ||
      CopyImage(out, &decoded, false) != kStatusOk)
    return kStatusNoMemory;
  return kStatusOk;
}

}  // namespace

CKV3PackageFile::CKV3PackageFile() = default;

CKV3PackageFile::~CKV3PackageFile() {
  DeleteGroups();
  delete preview_;
}

void CKV3PackageFile::DeleteGroups() {
  for (CKV3PackageFileGroup* group : groups_) delete group;
  (void)groups_.RemoveAll();  // always kStatusOk
}

gCString CKV3PackageFile::GetIdentifierText() const {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  // Two digits for each of 16 bytes plus the terminating zero make 33. The high half comes first,
  // so the byte 0xA7 is written as "a7".
  char16_t text[33] = {};
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kDigits[identifier_[i] >> 4];
    text[2 * i + 1] = kDigits[identifier_[i] & 15];
  }
  return gCString(text);
}

bool CKV3PackageFile::IsPackageFile(gCStream& stream) {
  if (stream.Rewind() != kStatusOk) return false;
  const uint64_t length = StreamLength(&stream);
  if (length == 0) return false;
  PackageChunkWalk walk(&stream, 0, length);
  PackageChunk chunk;
  bool found = false;
  // Chunks of every type count toward the limit, not just headers. A header chunk with some other
  // text does not end the search, but one whose text cannot be read does.
  for (uint32_t seen = 0; seen < kPackageHeaderSearchChunks && !found; ++seen) {
    if (walk.Next(&chunk) != kStatusOk) break;
    if (chunk.type != static_cast<uint32_t>(PackageChunkType::kHeader)) continue;
    gCString text;
    if (ReadPackageText(&stream, chunk, &text) != kStatusOk) break;
    found =
        SameHeaderText(text, kOlderPackageHeaderText) || SameHeaderText(text, kPackageHeaderText);
  }
  (void)stream.Rewind();  // the answer stands whether or not the rewind works
  return found;
}

gCStatus CKV3PackageFile::Load(const gCFPath& path) {
  // Cleared here as well as in the stream overload, so that a file that fails to open does not
  // leave the groups and identifier of the previous package behind. The path is kept even then.
  DeleteGroups();
  std::memset(identifier_, 0, sizeof identifier_);
  path_ = path;
  gCFile file;
  const gCStatus opened = file.OpenExisting(&path, FileAccessMode::kRead);
  if (opened != kStatusOk) return opened;
  const gCStatus loaded = Load(&file);
  (void)file.Close();  // read only: nothing to lose
  return loaded;
}

gCStatus CKV3PackageFile::Load(gCStream* stream) {
  DeleteGroups();
  std::memset(identifier_, 0, sizeof identifier_);
  if (stream == nullptr) return kStatusBadParameter;
  if (!IsPackageFile(*stream)) return kStatusBadParameter;
  const gCStatus walked = LoadChunks(stream, StreamLength(stream));
  if (walked != kStatusOk) return walked;
  // One non-zero byte is enough. An identifier of zeros counts as none, and the load then fails
  // although the groups have already been read.
  for (uint8_t byte : identifier_)
    if (byte != 0) return kStatusOk;
  return kStatusCreateFailed;
}

// The previous preview is deleted whatever the outcome, so preview_ is either the newly decoded
// image or null.
gCStatus CKV3PackageFile::LoadPreview(gCStream* stream, uint64_t offset, uint64_t length) {
  auto* image = new CImage();
  if (image == nullptr) return kStatusCreateFailed;
  const gCStatus decoded = DecodePackagePreview(stream, offset, length, image);
  delete preview_;
  preview_ = nullptr;
  if (decoded == kStatusNoMemory) {
    // The copy failed: the package goes on without a preview.
    delete image;
    return kStatusOk;
  }
  if (decoded != kStatusOk) {
    delete image;
    return kStatusCreateFailed;
  }
  preview_ = image;
  return kStatusOk;
}

gCStatus CKV3PackageFile::LoadChunks(gCStream* stream, uint64_t length) {
  PackageChunkWalk walk(stream, 0, length);
  PackageChunk chunk;
  // One allowance for the whole package: every group gets the same counter and lowers it, so many
  // small groups cannot together exceed kMaxPackageEntries.
  uint32_t entriesLeft = kMaxPackageEntries;
  gCStatus step;
  while ((step = walk.Next(&chunk)) == kStatusOk) {
    switch (static_cast<PackageChunkType>(chunk.type)) {
      case PackageChunkType::kVersion:
        // With fewer than 4 bytes there is no number to read, and version_ keeps its earlier
        // value, which is 2 in a new object.
        if (chunk.available >= 4 && ReadPackageU32(stream, chunk, &version_) != kStatusOk)
          return kStatusCreateFailed;
        break;
      case PackageChunkType::kName:
      case PackageChunkType::kByline:
      case PackageChunkType::kDescription: {
        gCString* target = chunk.type == 2 ? &name_ : chunk.type == 3 ? &byline_ : &description_;
        // Emptied before the read, so when a chunk type occurs twice the later text replaces the
        // earlier one.
        target->SetLength(0);
        const gCStatus read = ReadPackageText(stream, chunk, target);
        if (read != kStatusOk) return read == kStatusNoMemory ? read : kStatusCreateFailed;
        break;
      }
      case PackageChunkType::kPreview:
        // A preview cut off by the end of the data is passed over, while a complete one that does
        // not decode fails the whole load.
        if (chunk.Whole() && LoadPreview(stream, chunk.payloadStart, chunk.length) != kStatusOk)
          return kStatusCreateFailed;
        break;
      case PackageChunkType::kGroup: {
        if (!chunk.Whole()) break;
        if (static_cast<uint32_t>(groups_.Count()) >= kMaxPackageGroups) return kStatusCreateFailed;
        auto* group = new CKV3PackageFileGroup(this);
        if (group == nullptr) return kStatusNoMemory;
        // The group gets absolute stream positions: a payload at 40 with length 100 is read from
        // 40 up to 140.
        const gCStatus read = group->Load(
            stream, chunk.payloadStart, chunk.payloadStart + chunk.length, version_, &entriesLeft);
        // The list owns the group only once Add has succeeded; on every other way out it is
        // deleted below. kStatusHandled means the group asked to be left out, so the walk goes on
        // with the next chunk.
        if (read == kStatusOk && groups_.Add(group) == kStatusOk) break;
        delete group;
        if (read == kStatusHandled) break;
        return read == kStatusNoMemory ? kStatusNoMemory : kStatusCreateFailed;
      }
      case PackageChunkType::kIdentifier:
        if (chunk.length != 16) return kStatusCreateFailed;
        if (stream->Seek(chunk.payloadStart) != kStatusOk) return kStatusCreateFailed;
        if (const gCStatus read = stream->ReadBytes(identifier_, 16); read != kStatusOk)
          return read;
        break;
      default:
        break;
    }
  }
  // The walk reports its regular end as kStatusCompleted; any other status that stopped the loop
  // is passed on as the error.
  return step == kStatusCompleted ? kStatusOk : step;
}

gCStatus CKV3PackageFile::ReadInfo(gCStream* stream, gCString* name, gCString* byline,
                                   gCString* description, CImage* preview,
                                   gCArray<gCString>* lines) {
  if (stream == nullptr) return kStatusBadParameter;
  if (stream->Rewind() != kStatusOk) return kStatusCreateFailed;
  // A null output means the caller does not want that part, so its chunk is passed over unread.
  const bool nameOnly = name != nullptr && byline == nullptr && description == nullptr &&
                        preview == nullptr && lines == nullptr;
  PackageChunkWalk walk(stream, 0, StreamLength(stream));
  PackageChunk chunk;
  // Header chunks can repeat here, each adding one line. The allowance is the highest number of
  // entries plus groups, and running out of it is an error.
  uint32_t linesLeft = kMaxPackageEntries + kMaxPackageGroups;
  gCStatus step;
  while ((step = walk.Next(&chunk)) == kStatusOk) {
    gCString* text = nullptr;
    switch (static_cast<PackageChunkType>(chunk.type)) {
      case PackageChunkType::kHeader:
        if (lines == nullptr) break;
        if (linesLeft-- == 0) return kStatusCreateFailed;
        {
          gCString line;
          if (ReadPackageText(stream, chunk, &line) != kStatusOk) return kStatusCreateFailed;
          if (lines->Add(line) != kStatusOk) return kStatusNoMemory;
        }
        break;
      case PackageChunkType::kName:
        text = name;
        break;
      case PackageChunkType::kByline:
        text = byline;
        break;
      case PackageChunkType::kDescription:
        text = description;
        break;
      case PackageChunkType::kPreview:
        // Stricter than LoadPreview: here a failed copy also ends the read with
        // kStatusCreateFailed.
        if (preview != nullptr && chunk.Whole() &&
            DecodePackagePreview(stream, chunk.payloadStart, chunk.length, preview) != kStatusOk)
          return kStatusCreateFailed;
        break;
      default:
        break;
    }
    if (text != nullptr) {
      text->SetLength(0);
      if (ReadPackageText(stream, chunk, text) != kStatusOk) return kStatusCreateFailed;
    }
    if (nameOnly && chunk.type == static_cast<uint32_t>(PackageChunkType::kName)) break;
  }
  // Leaving early after the name chunk keeps step at kStatusOk, so that value counts as success
  // beside kStatusCompleted.
  return step == kStatusOk || step == kStatusCompleted ? kStatusOk : step;
}

int64_t CKV3PackageFile::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id != kMsgPaneAnswer || a == 0) return 0;
  const auto* dialog = dynamic_cast<const CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
  // The question box keeps its own pane id, so the package remembers that it asked.
  if (dialog == nullptr || (dialog->paneId != kPackageReplaceQuestion && !asking_)) return 0;
  // Reset before the listeners run, so that a new question asked from OnReplaceAnswer keeps its
  // own flag.
  asking_ = false;
  // Only the value 1 is consent; every other answer, such as 0 or a negative one, is a refusal.
  const bool replace = static_cast<int64_t>(b) == 1;
  if (question_ != nullptr) question_->OnReplaceAnswer(replace);
  if (!replace && listener_ != nullptr)
    (void)listener_->HandleMessage(kMsgPackageFinished, reinterpret_cast<uint64_t>(this),
                                   kFinishClose, 1);
  return 0;
}

gCStatus CKV3PackageFile::AskReplace(const gCString& fileName) {
  CKV3YesNoDialogSetup setup;
  setup.questionId = kPackageReplaceQuestion;
  setup.titleText = PackageText(kPackageReplaceQuestion, 0);
  setup.questionText = PackageText(kPackageReplaceQuestion, 1)
                           .Concat(fileName)
                           .Concat(PackageText(kPackageReplaceQuestion, 2));
  setup.owner = this;
  // Set before the command, so that an answer arriving while the command still runs is accepted by
  // HandleMessage.
  asking_ = true;
  UiHost* host = GetUiHost();
  const uint32_t shown =
      host != nullptr ? host->HandleCommand(kShowQuestionCommand, &setup, this) : 24u;
  // Without a box no answer will come; a flag left set would make HandleMessage take another
  // pane's answer for this one. A missing host counts as such a failure through the non-zero 24.
  if (shown != 0) asking_ = false;
  return shown == 0 ? kStatusOk : kStatusCreateFailed;
}
