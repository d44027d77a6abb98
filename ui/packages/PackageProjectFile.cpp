/*
 * Reads and writes package creator projects as a flat run of chunks. Reading walks the stream and
 * tells a sink what it meets; the sink's answer to a group decides whether the files after it are
 * told too. Writing emits a group before its files because the reader ties them together by order
 * alone. A status carried from step to step stops the output at the first failure, and the saves
 * run their writers inside SaveFileAtomically.
 */
#include "ui/packages/PackageProjectFile.h"

#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/detail/PackageChunkWalk.h"

namespace {

uint64_t ProjectStreamLength(gCStream& stream) {
  // A negative length would turn into a huge unsigned one, so it counts as 0 and leaves the walk
  // nothing to read.
  const int64_t length = stream.GetLength();
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The text of a payload up to its zero unit, trimmed; bounded as a package's texts are.
gCStatus ReadProjectText(gCStream& stream, const PackageChunk& chunk, gCString* text) {
  gCString read;
  const gCStatus status = ReadPackageText(&stream, chunk, &read);
  if (status != kStatusOk) return status;
  // Cuts the text at its first zero unit; one without a zero unit is kept whole.
  for (int64_t i = 0; i < read.GetLength(); ++i) {
    if (read.CharAt(i) != 0) continue;
    read.SetLength(i);
    break;
  }
  read.TrimSet(gCString(u"\t \n\r"));
  return text->Assign(read) == kStatusOk ? kStatusOk : kStatusNoMemory;
}

gCStatus ReadProjectPreview(gCStream& stream, const PackageChunk& chunk, PackageProjectSink& sink) {
  // The claimed length is checked before any memory is asked for, so a damaged header cannot cause
  // a huge allocation.
  if (chunk.length >= kMaxPackagePreviewBytes) return kStatusCreateFailed;
  CMemBlock block;
  if (chunk.length != 0 && block.SetSize(chunk.length, 1) == 0) return kStatusNoMemory;
  if (stream.Seek(chunk.payloadStart) != kStatusOk ||
      (chunk.length != 0 && stream.ReadBytes(block.GetData(), chunk.length) != kStatusOk))
    return kStatusCreateFailed;
  CImage image;
  if (LoadImageFromMemory(&block, &image) != kStatusOk) return kStatusCreateFailed;
  // The image lives only until this function returns, so the sink has to copy what it wants to
  // keep.
  sink.OnPreview(image);
  return kStatusOk;
}

// The header comes first, so its byte count must match exactly what follows: a text of 3 units
// claims (3 + 1) * 2 = 8 bytes, and an empty one 2.
gCStatus WriteProjectText(gCStream& out, PackageProjectChunkType type, const gCString& text) {
  // UTF-16 units and the zero unit, whatever the stream's own line ends.
  gCStatus status =
      WriteChunkHeader(&out, static_cast<uint32_t>(type),
                       (text.GetLength() + 1) * static_cast<int64_t>(sizeof(char16_t)));
  for (int64_t i = 0; status == kStatusOk && i < text.GetLength(); ++i)
    status = out.WriteUInt16(text.CharAt(i));
  if (status == kStatusOk) status = out.WriteUInt16(0);
  return status;
}

}  // namespace

uint32_t GetPackageProjectVersion(gCStream& stream) {
  PackageChunkWalk walk(&stream, 0, ProjectStreamLength(stream));
  PackageChunk chunk;
  uint32_t version = kNoPackageProjectVersion;
  // Chunks of every type count towards the limit, so a version that stands sixth is not found.
  // WritePackageProject puts it first, where the first step meets it.
  for (uint32_t seen = 0; seen < kPackageProjectVersionChunks; ++seen) {
    const gCStatus step = walk.Next(&chunk);
    if (step == kStatusCompleted) break;
    if (step != kStatusOk) {
      (void)stream.Rewind();  // the failure is the answer
      return step;
    }
    uint32_t value = 0;
    // A version chunk too short for its number is passed over and the search goes on.
    if (chunk.type == static_cast<uint32_t>(PackageProjectChunkType::kVersion) &&
        ReadPackageU32(&stream, chunk, &value) == kStatusOk) {
      version = value;
      break;
    }
  }
  (void)stream.Rewind();  // the version stands whether or not the rewind works
  return version;
}

gCStatus ReadPackageProject(gCStream& stream, PackageProjectSink& sink) {
  PackageChunkWalk walk(&stream, 0, ProjectStreamLength(stream));
  PackageChunk chunk;
  // False until the sink accepts a group, so files before the first group, or after one the sink
  // turned down, are skipped.
  bool current = false;
  gCStatus step;
  while ((step = walk.Next(&chunk)) == kStatusOk) {
    switch (static_cast<PackageProjectChunkType>(chunk.type)) {
      case PackageProjectChunkType::kPreview:
        // A preview cut off by the end of the data is skipped without an error, while a whole one
        // that cannot be decoded ends the read.
        if (chunk.Whole())
          if (const gCStatus read = ReadProjectPreview(stream, chunk, sink); read != kStatusOk)
            return read;
        break;
      case PackageProjectChunkType::kName:
      case PackageProjectChunkType::kByline:
      case PackageProjectChunkType::kDescription: {
        gCString text;
        // Any failure to read a text, a shortage of memory included, is answered as
        // kStatusCreateFailed.
        if (ReadProjectText(stream, chunk, &text) != kStatusOk) return kStatusCreateFailed;
        sink.OnText(static_cast<PackageProjectChunkType>(chunk.type), text);
        break;
      }
      case PackageProjectChunkType::kGroup: {
        gCString text;
        if (ReadProjectText(stream, chunk, &text) != kStatusOk) return kStatusCreateFailed;
        gCArray<gCString> fields;
        if (text.Tokenize(fields, gCString(u"|")) != 3) break;
        // The fields are name, kind and tool word: "Stars|1|-1" is the group Stars of kind 1 with
        // the tool word 0xFFFFFFFF.
        const auto kind = static_cast<uint32_t>(fields[1].ToInt());
        auto tool = static_cast<uint32_t>(fields[2].ToInt());
        if (kind == static_cast<uint32_t>(PackageContentKind::kToolPresets))
          tool = ToolIdToCommand(tool);
        current = sink.OnGroup(kind, fields[0], tool);
        break;
      }
      case PackageProjectChunkType::kFile: {
        if (!current) break;
        gCString path;
        if (ReadProjectText(stream, chunk, &path) != kStatusOk) return kStatusCreateFailed;
        sink.OnFile(path);
        break;
      }
      // Unknown types are passed over, and so is the version chunk, which GetPackageProjectVersion
      // reads; a caller that cares about the version has to ask for it separately.
      default:
        break;
    }
  }
  // kStatusCompleted is the walk's normal end; any other status that leaves the loop is a failed
  // read and goes to the caller.
  return step == kStatusCompleted ? kStatusOk : step;
}

gCStatus WritePackageProject(gCStream& out, const PackageProject& project) {
  gCStatus status = WriteChunkUInt32(&out, static_cast<uint32_t>(PackageProjectChunkType::kVersion),
                                     kPackageProjectVersion);
  if (status == kStatusOk)
    status = WriteProjectText(out, PackageProjectChunkType::kName, project.name);
  if (status == kStatusOk)
    status = WriteProjectText(out, PackageProjectChunkType::kByline, project.byline);
  if (status == kStatusOk)
    status = WriteProjectText(out, PackageProjectChunkType::kDescription, project.description);
  if (status == kStatusOk && project.preview != nullptr) {
    // The PNG is built in memory first because its size has to stand in the chunk header ahead of
    // its bytes.
    gCMemFile png;
    status = SaveImageAs(&png, project.preview, gCString(u"PNG"), DefaultImageSaveParams);
    if (status == kStatusOk)
      status = WriteChunkHeader(&out, static_cast<uint32_t>(PackageProjectChunkType::kPreview),
                                png.GetSize());
    if (status == kStatusOk)
      status = out.WriteBytes(png.GetData(), static_cast<uint64_t>(png.GetSize()));
  }
  for (const PackageProjectGroup& group : project.groups) {
    if (status != kStatusOk) break;
    // Tool-preset groups keep the tool's id, which outlives the command numbering.
    const uint32_t word = group.kind == static_cast<uint32_t>(PackageContentKind::kToolPresets)
                              ? CommandToToolId(group.tool)
                              : group.tool;
    // The tool word is written as a signed number, so 0xFFFFFFFF goes out as -1, and the reader's
    // cast to unsigned restores it.
    const gCString text = group.name.Concat(gCString(u"|"))
                              .Concat(gCString::FromUInt(group.kind))
                              .Concat(gCString(u"|"))
                              .Concat(gCString::FromInt(static_cast<int32_t>(word)));
    status = WriteProjectText(out, PackageProjectChunkType::kGroup, text);
    for (const gCString& file : group.files) {
      // Also covers a failed group chunk: its files are not written without it.
      if (status != kStatusOk) break;
      status = WriteProjectText(out, PackageProjectChunkType::kFile, file);
    }
  }
  return status;
}

gCStatus SavePackageProject(const gCString& target, const PackageProject& project) {
  return SaveFileAtomically(target,
                            [&](gCStream& out) { return WritePackageProject(out, project); });
}

gCStatus SaveMissingFilesList(const gCString& target, const gCString& header,
                              const gCArray<gCString>& paths) {
  return SaveFileAtomically(target, [&](gCStream& out) -> gCStatus {
    // These lines are bare UTF-16 text, with neither a chunk header nor a zero unit, unlike
    // WriteProjectText.
    auto line = [&](const gCString& text) -> gCStatus {
      gCStatus status = kStatusOk;
      for (int64_t i = 0; status == kStatusOk && i < text.GetLength(); ++i)
        status = out.WriteUInt16(text.CharAt(i));
      if (status == kStatusOk) status = out.WriteUInt16(u'\r');
      if (status == kStatusOk) status = out.WriteUInt16(u'\n');
      return status;
    };
    gCStatus status = line(header);
    // With no paths the file holds the header line alone.
    for (int32_t i = 0; status == kStatusOk && i < paths.Count(); ++i) status = line(paths[i]);
    return status;
  });
}
