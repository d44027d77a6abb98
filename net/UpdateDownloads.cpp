// The download modes: a downloaded file or the server's reason for sending none, the updater
// program saved beside the program, and where a download of type "update" goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/SpecialFolders.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/gCFileDlg.h"
#include "net/CKVUTransferManager.h"
#include "net/UpdateMessages.h"

using namespace UpdateMessageId;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kLightRed = 0xFFFF4040u;

// Any entry at the path, a link included whatever it points to.
bool EntryPresent(const gCFPath& path) {
  gCString text;
  path.GetFullPath(&text);
  const gCByteString name = text.ToFileName();
  struct stat st;
  return !name.Failed() && ::lstat(name.CStr(), &st) == 0;
}

// The last part of a name the server gave, or empty when it names no plain file.
gCString BaseName(const gCString& text) {
  int64_t start = 0;
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (text.CharAt(i) == u'/' || text.CharAt(i) == u'\\') start = i + 1;
  gCString name = text.MidToEnd(start);
  if (name == u"." || name == u"..") return gCString();
  for (int64_t i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name.CharAt(i);
    if (c < 0x20 || c == 0x7F) return gCString();
  }
  return name;
}

}  // namespace

gCStatus CKVUTransferManager::HandleDownloadResult(CKVUHTTPSession& session) {
  gCMemFile& body = session.BodyMemory();
  if (state_ == kReadingUpdateList) return ReadUpdateList(body);
  if (state_ == kSavingUpdater) return SaveUpdaterProgram(body);
  const gCString& type = session.GetContentType();
  const bool startsText = type.Left(4) == u"text";
  bool hasText = false;
  for (int64_t i = 0; i + 4 <= type.GetLength() && !hasText; ++i)
    hasText = type.Mid(i, 4) == u"text";
  const auto self = reinterpret_cast<uint64_t>(this);
  const auto sessionParam = reinterpret_cast<uint64_t>(&session);
  if (session.GetBodyBytes() < session.GetContentLength()) {
    (void)ForwardToEngine(kFailureAnswer, self, sessionParam);  // a notice
    if (startsText) return ReportDownloadError(GetFailedDuringDownloadText());
    return ReportDownloadFailure();
  }
  if (!hasText) {
    (void)ForwardToEngine(kFileComplete, self, sessionParam);  // a notice
    return TakeDownloadedFile(body);
  }
  (void)ForwardToEngine(kFailureAnswer, self, sessionParam);  // a notice
  return ReportDownloadFailure();
}

gCStatus CKVUTransferManager::TakeDownloadedFile(gCMemFile& body) {
  gCString ok = GetOkText();
  const int64_t told = ForwardToUI(kStatusText, reinterpret_cast<uint64_t>(&ok), kBlack);
  if (told != 0) return MessageStatus(told);
  const gCStatus r = body.Rewind();
  if (r != kStatusOk) return r;
  return MessageStatus(ForwardToEngine(downloadFlag_ == 0 ? kDownloadedFile : kDownloadedFileOther,
                                       reinterpret_cast<uint64_t>(this),
                                       reinterpret_cast<uint64_t>(&body)));
}

gCStatus CKVUTransferManager::ReportDownloadFailure() {
  if (session_ == nullptr) return kStatusBadParameter;
  gCString reason;
  if (session_->FindHeader(gCString(u"KVU-FailReason"), reason) != kStatusOk)
    reason = GetHeaderNotFoundText();
  gCString typeText;
  if (session_->FindHeader(gCString(u"KVU-FailType"), typeText) != kStatusOk)
    typeText = gCString(u"-1");
  const int32_t type = typeText.TrimSetCopy(gCString(u"\t \n\r")).ToInt();
  auto post = [this](uint32_t id, gCString text, uint32_t colour) {
    return ForwardToUI(id, reinterpret_cast<uint64_t>(&text), colour);
  };
  int64_t told = 0;
  if (type == 2) {
    told = ForwardToUI(kFailureOfType2, reinterpret_cast<uint64_t>(this), 0);
    if (told == 0) told = post(kStatusText, reason, kGreen);
  } else {
    told = post(kStatusText, GetDownloadStartErrorText(), kRed);
    if (told == 0) told = post(kStatusText, reason, kRed);
    if (told == 0) told = post(kFailureText, GetDownloadStartFailText(), kRed);
  }
  if (told != 0) return MessageStatus(told);
  (void)ForwardToEngine(kFailureType, reinterpret_cast<uint64_t>(this),
                        static_cast<uint32_t>(type));  // a notice
  return kStatusOk;
}

gCStatus CKVUTransferManager::ReportDownloadError(const gCString& text) {
  auto post = [this](uint32_t id, gCString shown, uint32_t colour) {
    return ForwardToUI(id, reinterpret_cast<uint64_t>(&shown), colour);
  };
  const gCString quoted =
      gCString(u"\"").Concat(text.TrimSetCopy(gCString(u"\t \n\r"))).Concat(gCString(u"\""));
  int64_t told = post(kStatusText, GetDownloadErrorText(), kRed);
  if (told == 0) told = post(kStatusText, quoted, kLightRed);
  if (told == 0) told = post(kFailureText, GetDownloadFailText(), kRed);
  if (told != 0) return MessageStatus(told);
  (void)ForwardToEngine(kDownloadError, reinterpret_cast<uint64_t>(this), 0);  // a notice
  return kStatusOk;
}

void CKVUTransferManager::MakeUpdaterPath(gCFRelative& path) {
  // Bounded, so a folder full of earlier copies cannot hold the tick; the open then fails.
  for (uint32_t n = 1; n <= 9999; ++n) {
    path = gCFRelative(gCString(u"KolvaneUpdater").ConcatUInt(n).Concat(gCString(u".exe")), 0);
    if (!EntryPresent(path)) return;
  }
}

gCStatus CKVUTransferManager::SaveUpdaterProgram(gCMemFile& body) {
  const unsigned char* data = body.GetData();
  const int64_t size = body.GetLength();
  gCFRelative path;
  MakeUpdaterPath(path);
  // Mode 3 downloads the list's updater entry unless a caller named another.
  gCString text;
  path.GetFullPath(&text);
  const gCByteString name = text.ToFileName();
  if (name.Failed()) return kStatusOpenFailed;
  // A new file of our own: never one planted there, never through a link, and not runnable.
  const int fd = ::open(name.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return kStatusOpenFailed;
  int64_t written = 0;
  bool failed = false;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, static_cast<size_t>(size - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = true;
      break;
    }
    written += n;
  }
  if (::close(fd) != 0) failed = true;
  if (failed) {
    (void)::unlink(name.CStr());  // no partial program is left behind
    return kStatusReadWrite;
  }
  // Recorded once written, so the start deletes nothing but our own copy.
  CFileData* entry = currentEntry_ != nullptr ? currentEntry_ : &updaterEntry_;
  entry->path = path;
  return kStatusOk;
}

gCStatus CKVUTransferManager::ChooseDownloadPath(gCFRef& path) {
  if (serverFileName_.IsEmpty()) return kStatusOk;
  // The server names a file, never where it goes: only its last part is offered.
  const gCString name = BaseName(serverFileName_);
  if (name.IsEmpty()) return kStatusOk;
  gCFolderRef folder;
  const gCStatus r = GetDocumentsFolder(&folder);
  if (r != kStatusOk) return r;
  if (!folder.Exists()) return kStatusReadWrite;
  gCString folderText;
  folder.GetPath(&folderText);
  if (folderText.IsEmpty() || folderText.CharAt(folderText.GetLength() - 1) != u'/')
    folderText = folderText.Concat(gCString(u"/"));
  (void)path.SetPath(folderText.Concat(name));  // keeps the old text only when memory runs out
  return AskSaveFileName(path, nullptr);
}

gCStatus CKVUTransferManager::StartUpdater(CKVUHTTPSession* session, uint32_t quit) {
  (void)session;
  (void)quit;
  CFileData* entry = currentEntry_ != nullptr ? currentEntry_ : &updaterEntry_;
  if (!entry->path.IsSet()) return kStatusBadParameter;
  // Only a program the system has verified as the maker's may start, and no signature check
  // for a downloaded program exists here: the copy goes, nothing starts, the program stays.
  gCString text;
  entry->path.GetFullPath(&text);
  const gCByteString name = text.ToFileName();
  if (!name.Failed()) (void)::unlink(name.CStr());  // a copy already gone is as good
  entry->path.Clear();
  return kStatusBadParameter;
}

gCStatus CKVUHTTPSession::OpenDownloadTarget(gCFile** target) {
  if (target == nullptr) return kStatusBadParameter;
  *target = nullptr;
  gCString type = GetTypeText();
  type.MakeUpper();
  if (type != u"UPDATE") return kStatusOk;
  if (!downloadPath_.IsSet()) {
    const gCStatus chosen =
        owner_ != nullptr ? owner_->ChooseDownloadPath(downloadPath_) : kStatusBadParameter;
    // Cancelled, or no name the server may give: nothing to write into.
    if (chosen != kStatusOk || !downloadPath_.IsSet()) {
      SetDiscard(1);
      return kStatusOk;
    }
  }
  auto* file = new gCFile();  // null when memory runs out
  if (file == nullptr) return kStatusCreateFailed;
  // Created or emptied, but never through a link planted at the name.
  const gCStatus r = file->OpenForWritingHere(&downloadPath_, false);
  if (r != kStatusOk) {
    delete file;
    return r;
  }
  *target = file;
  return kStatusOk;
}
