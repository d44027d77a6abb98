// The restart painting and the update query: the engine's links to the next run and to the
// update server.
#include "engine/backbone/document/RestartPainting.h"

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"

namespace {

gCString InFolder(const gCString& folder, const char16_t* name) {
  gCString path = folder;
  if (!path.IsEmpty() && path.CharAt(path.GetLength() - 1) != u'/')
    path = path.Concat(gCString(u"/"));
  return path.Concat(gCString(name));
}

// Part 0 or 1 of a text holding two parts split by a bar; a text without a bar is part 0.
gCString TextPart(const gCString& text, uint32_t part) {
  gCString head, tail;
  if (text.SplitAtFirst(head, tail, gCString(u"|"), 0) != 0) return part == 0 ? text : gCString();
  return part == 0 ? head : tail;
}

// A request line carries bytes: a name outside ASCII goes as its UTF-8 bytes, escaped.
gCString Encoded(const gCString& value) {
  const gCByteString bytes = value.ToUtf8();
  static constexpr char kHex[] = "0123456789ABCDEF";
  gCString out;
  for (uint64_t i = 0; i < bytes.Size(); ++i) {
    const auto c = static_cast<uint8_t>(bytes.CStr()[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      const char16_t unit[2] = {static_cast<char16_t>(c), 0};
      out = out.Concat(gCString(unit));
    } else {
      const char16_t escaped[4] = {u'%', static_cast<char16_t>(kHex[c >> 4]),
                                   static_cast<char16_t>(kHex[c & 15]), 0};
      out = out.Concat(gCString(escaped));
    }
  }
  return out;
}

}  // namespace

uint32_t FindRestartFile(PaintingDocumentEngine& engine) {
  const gCString folder = engine.GetUserDataFolder();
  if (folder.IsEmpty()) return 0;
  return FileExists(gCFRef(InFolder(folder, kRestartFileName))) ? 1 : 0;
}

gCStatus CheckRestartFile(PaintingDocumentEngine& engine, uint32_t restore) {
  const gCString folder = engine.GetUserDataFolder();
  if (folder.IsEmpty()) return kStatusOk;
  const gCString restart = InFolder(folder, kRestartFileName);
  const gCString old = InFolder(folder, kRestartOldFileName);
  if (!FileExists(gCFRef(restart))) return kStatusInvalidFile;
  CProjectInfo request;
  request.file = gCFRef(restart);
  request.name = engine.GetText(kStringRestartName);
  engine.SuspendAppState(1);
  gCStatus result = kStatusOk;
  if (restore)
    result = static_cast<uint32_t>(
        engine.EngineMessage(ptgmsg::kOpen, 0, reinterpret_cast<uintptr_t>(&request), 1));
  if (result == 0) {
    if (CProjectInfo* info = engine.GetProjectInfo()) info->file = gCFRef();
    (void)engine.EngineMessage(ptgmsg::kPaintingModified, 0, 0, 1);  // marks it changed
  }
  if (FileExists(gCFRef(old))) {
    const gCStatus deleted = DeleteFileNamed(old);
    if (deleted != 0) {
      const gCString detail =
          engine.GetText(kStringDeleteFailed).Concat(gCString(u" :-  ")).Concat(old);
      engine.ReportError(deleted, detail);
      engine.SuspendAppState(0);
      return kStatusOk;
    }
  }
  // The user is not asked again about a painting that could not be opened either; a move
  // that fails leaves the question for the next run.
  (void)MoveFileNamed(restart, old);
  engine.SuspendAppState(0);
  return result;
}

gCString ComposeUpdateRequest(PaintingDocumentEngine& engine) {
  const gCString build = engine.GetText(kStringBuild);
  const gCString server = engine.GetText(kStringUpdateServer);
  const gCString version = Encoded(TextPart(build, 1));
  return TextPart(server, 0)
      .Concat(gCString(u"|"))
      .Concat(TextPart(server, 1))
      .Concat(gCString(u"lang="))
      .Concat(Encoded(engine.GetLanguageName()))
      .Concat(gCString(u"&version="))
      .Concat(version)
      .Concat(gCString(u"&buildtype="))
      .Concat(Encoded(TextPart(build, 0)))
      .Concat(gCString(u"&buildstring="))
      .Concat(version)
      // The update server expects this value whatever the build runs on.
      .Concat(gCString(u"&platform=WIN32"));
}

gCStatus BuildUpdateQuery(PaintingDocumentEngine& engine) {
  if (engine.IsUpdateChecking() == 1) return kStatusOk;
  engine.SetUpdatePolling(1);
  return engine.StartUpdateCheck(ComposeUpdateRequest(engine));
}
