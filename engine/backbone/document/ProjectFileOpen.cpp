// Opening a painting: recognising the file, the older record layout, and taking the file's
// name and path only once it has been read.
#include <algorithm>
#include <cmath>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/PsdPaintingImport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"

namespace {

// Bounds for the older layout only, both inclusive: a side of 50 or 32000 passes and 49 or 32001
// is refused. The current layout's reader has its own, wider range.
constexpr int32_t kSmallestSide = 50;
constexpr int32_t kLargestSide = 32000;

// NaN is tested first because std::clamp compares with less-than, which is false for NaN, and
// would hand the NaN on. It becomes 0 here.
float ProjectFileOpenClamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

bool IsOlderCreator(const gCString& line) {
  const gCString trimmed = line.TrimSetCopy(gCString(u" \t\r\n"));
  return trimmed == gCString(u"Kolvane") || trimmed == gCString(u"Daubware");
}

// What an older file's picture records put into the cells of the current layer.
enum class OlderPlane { kColour, kAmount, kSurface };

// Decodes one picture record and copies a single plane of it into the current layer's cells. Each
// call writes only its own field, so the colour, amount and surface records of a file build up the
// same cells in whatever order they come. No canvas, or a current layer that is not of a paint
// type, skips the record without an error.
gCStatus ReadOlderImage(CCanvas* canvas, gCMemFile& payload, OlderPlane plane) {
  auto* layer = canvas ? dynamic_cast<CLayer*>(canvas->GetCurrentLayer()) : nullptr;
  if (!layer || !IsPaintTypeLayer(layer->GetType())) return kStatusOk;
  CImage image;
  gCStatus status = LoadImageFromMemory(payload.GetBlock(), &image);
  if (status != 0) return status;
  // The cells are filled pixel for pixel without scaling, so a picture of another size is refused
  // before anything is written.
  if (image.GetWidth() != layer->GetWidth() || image.GetHeight() != layer->GetHeight())
    return kStatusInvalidFile;
  uint8_t* first = nullptr;
  if (image.LockAll(&first) != 0 || !first) return kStatusNoMemory;
  CPaintCellMap& cells = layer->Cells();
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    // The stride counts bytes, so the row address is worked out on the byte pointer before the
    // cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(first + y * image.GetLockedStride());
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint32_t pixel = row[x];
      const uint32_t colourAlpha = pixel >> 24;
      // The surface value is the pixel's top byte without its lowest bit, so 0xFF is stored as
      // 0xFE and 0x01 counts as nothing.
      const auto surface = static_cast<uint8_t>((pixel >> 24) & 0xFE);
      // The amount is the low 16 bits divided by three: 300 gives 100, 65535 gives 21845, and 1 or
      // 2 give 0, which counts as unpainted.
      const auto amount = static_cast<uint16_t>((pixel & 0xFFFF) / 3);
      const bool paints = plane == OlderPlane::kColour    ? colourAlpha != 0
                          : plane == OlderPlane::kSurface ? surface != 0
                                                          : amount != 0;
      // Only a pixel that paints may bring a new tile into being. An empty pixel merely looks for
      // one, so blank areas take no tiles, yet where a tile exists the empty value is still
      // written over what the cell held.
      CPaintCellMap::CPaintCellTile* tile =
          cells.GetTile(cells.TileIndexOf(x, y), paints ? 0u : 1u);
      if (!tile) {
        // A missing tile is normal for an empty pixel. For a painting pixel it means that none
        // could be made, and the image is unlocked before the function gives up.
        if (!paints) continue;
        (void)image.UnlockAll();  // plain images unlock without fail
        return kStatusNoMemory;
      }
      // The masks turn canvas coordinates into a position inside the tile, and the shift
      // multiplies the row by the tile's width.
      PaintCell& cell =
          tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
      if (plane == OlderPlane::kColour) cell.colour = pixel;
      if (plane == OlderPlane::kSurface) cell.surface = surface;
      if (plane == OlderPlane::kAmount) cell.amount = amount;
    }
  }
  (void)image.UnlockAll();  // the same
  return kStatusOk;
}

// The older numbers do not map by a fixed offset: 5, 6 and 7 become 4906, 4905 and 4904, and 3 and
// 4 share 4902. A code without a case of its own, 2 among them, selects 4900.
uint32_t OlderToolCode(int32_t code) {
  switch (code) {
    case 1:
      return 4901;
    case 3:
    case 4:
      return 4902;
    case 5:
      return 4906;
    case 6:
      return 4905;
    case 7:
      return 4904;
    default:
      return 4900;
  }
}

// Passes over the stored name, reads the size and starts a new painting of it. The name is not
// kept, because TakeNameAndPath sets the painting's name from the request.
gCStatus ReadOlderHeader(PaintingDocumentEngine& engine, gCMemFile& payload) {
  CProjectInfo* info = engine.GetProjectInfo();
  gCString name;
  int32_t width = 0;
  int32_t height = 0;
  // Starting at 1 makes the loop read at least one unit, so an empty name is a single zero unit. A
  // payload that ends before the zero unit is refused.
  uint16_t unit = 1;
  while (unit != 0)
    if (payload.ReadUInt16(&unit) != 0) return kStatusInvalidFile;
  if (payload.ReadInt32(&width) != 0 || payload.ReadInt32(&height) != 0) return kStatusInvalidFile;
  // A second header, or one without a usable size, ends the file.
  if (!info || info->width != 0 || info->height != 0) return kStatusInvalidFile;
  if (width < kSmallestSide || width > kLargestSide || height < kSmallestSide ||
      height > kLargestSide)
    return kStatusInvalidFile;
  // The size must be in the record before the messages go out, since they carry only its address.
  // It also makes a further header record in the same file fail the test above.
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  const auto record = reinterpret_cast<uintptr_t>(info);
  (void)engine.UIMessage(ptgmsg::kNewPaintingSize, 0, record, 1);  // a notice
  const int64_t answer = engine.EngineMessage(kMsgNewPainting, 0, record, 1);
  GetProjectReadState().contentRead = 1;
  // Both 0 and kStatusHandled mean that the painting was started. For any other answer
  // headerFailed is set, so that ReadOlderLayout can tell this failure from a refused size and
  // pass it on to the caller.
  if (answer != 0 && answer != kStatusHandled) {
    GetProjectReadState().headerFailed = 1;
    return static_cast<uint32_t>(answer);
  }
  return kStatusOk;
}

// Applies one simple record of the older layout. A value that cannot be read is skipped with
// kStatusOk and the present setting stays. The picture records, the stroke count and the paper
// write return their own status, and a failure there ends the whole read in ReadOlderLayout.
gCStatus ReadOlderValue(PaintingDocumentEngine& engine, uint32_t tag, gCMemFile& payload) {
  CCanvas* canvas = engine.GetCanvas();
  ProjectReadState& state = GetProjectReadState();
  // Fetched anew for each record, so a size or stroke count record acts on the tool that an
  // earlier tool record selected.
  CToolBase* tool = engine.GetCurrentTool();
  int32_t i = 0;
  uint32_t u = 0;
  float f = 0.0f;
  PaperSettings paper;
  switch (tag) {
    case ptgtag::kFirstColourPacked:
      // The top byte is forced to 0xFF, so a stored 0x00336699 becomes the opaque 0xFF336699.
      if (payload.ReadUInt32(&u) == 0 && engine.GetColourState())
        SetColourFromPacked(&engine.GetColourState()->first, u | 0xFF000000u);
      return kStatusOk;
    case ptgtag::kCurrentTool:
      if (payload.ReadInt32(&i) == 0)
        (void)engine.EngineMessage(ptgmsg::kSelectTool, OlderToolCode(i), 0,
                                   1);  // the engine falls back by itself
      return kStatusOk;
    case ptgtag::kOldToolSize:
      // The size is stored in hundredths: 250 sets 2.5.
      if (payload.ReadInt32(&i) == 0 && tool) tool->SetSize(static_cast<float>(i) / 100.0f);
      return kStatusOk;
    case ptgtag::kOldStrokeCount:
      if (payload.ReadInt32(&i) == 0 && tool) return tool->SetStrokeCount(i);
      return kStatusOk;
    case ptgtag::kOldPaperColour:
    case ptgtag::kOldCellValue:
    case ptgtag::kOldMetallic: {
      if (!canvas) return kStatusOk;
      CLayerManager& layers = canvas->GetLayerManager();
      // The canvas paper is fetched whole (0), changed in one field and written back (1), so the
      // values that other records set are kept.
      if (layers.AccessPaperSettings(&paper, 0) != 0) return kStatusOk;
      if (tag == ptgtag::kOldPaperColour) {
        if (payload.ReadUInt32(&u) != 0) return kStatusOk;
        paper.colour = u | 0xFF000000u;
        state.contentRead = 1;
      } else {
        if (payload.ReadFloat(&f) != 0) return kStatusOk;
        (tag == ptgtag::kOldCellValue ? paper.shine : paper.reflect) = ProjectFileOpenClamp01(f);
      }
      return layers.AccessPaperSettings(&paper, 1);
    }
    // Unlike the other paper values, the grain depth goes to the current layer and not to the
    // canvas paper.
    case ptgtag::kOldGrainDepth: {
      auto* layer = canvas ? dynamic_cast<CLayer*>(canvas->GetCurrentLayer()) : nullptr;
      if (layer && IsPaintTypeLayer(layer->GetType()) && payload.ReadFloat(&f) == 0)
        layer->SetPaperDepth(ProjectFileOpenClamp01(f));
      return kStatusOk;
    }
    case ptgtag::kOldColourImage:
      return ReadOlderImage(canvas, payload, OlderPlane::kColour);
    case ptgtag::kOldAmountImage:
      return ReadOlderImage(canvas, payload, OlderPlane::kAmount);
    case ptgtag::kOldSurfaceImage:
      return ReadOlderImage(canvas, payload, OlderPlane::kSurface);
    default:
      return kStatusOk;
  }
}

// Opens `path` for reading; a dialog when the request names no file.
gCStatus OpenForReading(PaintingDocumentEngine& engine, CProjectInfo* request, gCFile* file,
                        gCString* path) {
  // The path is empty only when the request names no file. The chosen path is then stored in the
  // request too: ReopenProjectFile opens from the same request and would otherwise ask a second
  // time, and TakeNameAndPath copies the file from it.
  request->GetPathText(path);
  if (path->IsEmpty()) {
    const gCStatus asked = engine.AskOpenPath(path);
    if (asked != 0) return asked;
    (void)request->file.SetPath(*path);  // the text is the one just chosen
  }
  const gCFRef ref(*path);
  return file->Open(&ref, FileAccessMode::kRead);
}

// The painting takes the request's name and path; a damaged read leaves it without a path and
// changed, so that the next save cannot overwrite the file with what was read of it.
void TakeNameAndPath(PaintingDocumentEngine& engine, const CProjectInfo& request) {
  // Must run after the read, since the damage counters in the read state decide whether the path
  // is taken. The name is taken in both cases.
  CProjectInfo* info = engine.GetProjectInfo();
  if (!info) return;
  info->name = request.name;
  const ProjectReadState& state = GetProjectReadState();
  if (state.lostRecords || state.truncated) {
    info->file = gCFRef();
    engine.SetModified(1);
  } else {
    info->file = request.file;
  }
}

// The last steps that all layouts share. The colour and file notices go first, then the groups are
// brought up to date, and only then does the refresh run. The refresh's answer is the result of
// the whole open.
gCStatus FinishOpen(PaintingDocumentEngine& engine, const gCString& path) {
  ColourState* colours = engine.GetColourState();
  (void)engine.EngineMessage(ptgmsg::kColoursChanged, 0,
                             reinterpret_cast<uintptr_t>(colours ? &colours->first : nullptr),
                             1);  // a notice
  gCString text = path;
  (void)engine.EngineMessage(ptgmsg::kFileOpened, 0, reinterpret_cast<uintptr_t>(&text),
                             1);  // a notice
  if (CCanvas* canvas = engine.GetCanvas()) canvas->GetLayerManager().UpdateGroups();
  // The parameter 1 tells the interface that the layer list changed: the layer panel lists the
  // layers read, not the one the new painting began with.
  return static_cast<uint32_t>(engine.EngineMessage(ptgmsg::kRefresh, 0, 1, 1));
}

// Walks the records of the older layout. Damage is noted in the read state and still gives
// kStatusOk, so the caller keeps what was read. A failure status comes back only when the new
// painting could not be started.
gCStatus ReadOlderLayout(PaintingDocumentEngine& engine, gCFile& file, int64_t length) {
  ProjectReadState& state = GetProjectReadState();
  uint32_t version = 0;
  if (file.ReadUInt32(&version) != 0) {
    state.truncated = 1;
    return kStatusOk;
  }
  state.fileVersion = version;
  gCProgress progress(100, gCString(), 0);
  while (true) {
    // The record's start is kept because the next position is worked out from it, whatever the
    // record's reader consumed.
    const int64_t at = file.Tell();
    ChunkHeader header;
    if (at < 0 || ReadChunkHeader(&file, &header) != 0) break;
    // A record must hold at least one byte and fit in what is left. With a length of 1000 and a
    // record at 900, the 12 header bytes leave room for 88.
    if (header.size < 1 || header.size > length - at - static_cast<int64_t>(kChunkHeaderSize)) {
      state.truncated = 1;
      break;
    }
    const gCStatus status = ReadProjectRecord(engine, &file, header.tag, header.size);
    // This test comes before the next one: a new painting that failed must be reported even if its
    // status happens to be kStatusInvalidFile, which otherwise ends the file quietly.
    if (header.tag == ptgtag::kHeader && state.headerFailed) return status;
    if (header.tag == ptgtag::kHeader && status == kStatusInvalidFile) return kStatusOk;
    // Another failed record ends the read here, whereas the current layout's loop goes on with the
    // record after it.
    if (status != 0) {
      ++state.lostRecords;
      break;
    }
    // A record at 100 with 40 bytes of payload puts the next one at 100 + 12 + 40 = 152.
    const int64_t next = at + static_cast<int64_t>(kChunkHeaderSize) + header.size;
    if (file.Seek(static_cast<uint64_t>(next)) != 0) break;
    (void)progress.SetFraction(static_cast<float>(next) / static_cast<float>(length));  // shown
  }
  return kStatusOk;
}

}  // namespace

// Reads one record of the older layout from its own copy in memory, so its reader cannot run into
// the next record. The stream must stand at the first payload byte.
gCStatus ReadProjectRecord(PaintingDocumentEngine& engine, gCStream* stream, uint32_t tag,
                           int64_t size) {
  gCMemFile payload;
  if (size < 0 || size > stream->GetLength() - stream->Tell()) return kStatusInvalidFile;
  gCStatus status =
      payload.CopyFrom(stream, static_cast<uint64_t>(stream->Tell()), static_cast<uint64_t>(size));
  // A copy that came out short is treated as a lack of memory, because the size was checked
  // against the stream before.
  if (status == 0 && payload.GetSize() != size) status = kStatusNoMemory;
  if (status == 0) status = payload.Rewind();
  if (status != 0) return status;
  switch (tag) {
    case ptgtag::kHeader:
      return ReadOlderHeader(engine, payload);
    case ptgtag::kTracingVisible:
    case ptgtag::kTracingAuto:
    case ptgtag::kTracingImage:
    case ptgtag::kTracingScaleMode:
      GetProjectReadState().contentRead = 1;
      // The other reader copies the payload again from the present position, so it has to stand at
      // the start.
      if (payload.Seek(0) != 0) return kStatusOk;
      // The current layout's reader applies these the same way.
      return ReadProjectRecordIntoCanvas(engine, &payload, tag, size, engine.GetProjectInfo(),
                                         engine.GetCanvas(), nullptr);
    default:
      return ReadOlderValue(engine, tag, payload);
  }
}

// Opens the request's file with a handle of its own and reads it as a painting of the current
// layout. The two header lines are checked here first, so a file that is refused leaves the script
// and the open painting alone.
gCStatus ReopenProjectFile(PaintingDocumentEngine& engine, CProjectInfo* request) {
  if (!request) return kStatusBadParameter;
  DocumentBusyScope busy;
  ProjectReadState& state = GetProjectReadState();
  state.contentRead = 0;
  gCFile file;
  gCString path;
  gCStatus status = OpenForReading(engine, request, &file, &path);
  if (status != 0) return status;
  // The recorded script is discarded only once the file is known to be a painting.
  gCString banner, creator;
  if (ReadProjectHeaderLine(&file, &banner) != 0 || ReadProjectHeaderLine(&file, &creator) != 0)
    return kStatusFailure;
  if (!(banner == gCString(u"Qelmar Studios Project file. ")) ||
      !CreatorLineIs(creator, ProjectCreatorLine(engine)))
    return kStatusInvalidFile;
  engine.ResetScript();
  // ReadProjectIntoCanvas reads and checks both header lines itself, so the file goes back to its
  // start.
  if ((status = file.Rewind()) != 0) return status;
  status = ReadProjectIntoCanvas(engine, &file, file.GetLength(), request->name,
                                 engine.GetProjectInfo(), engine.GetCanvas());
  // Set back before the status is looked at, so that a failed read does not leave a scale behind
  // for the next one.
  state.loadScale = 1.0f;
  if (status != 0) return status;
  TakeNameAndPath(engine, *request);
  (void)engine.EngineMessage(ptgmsg::kFitView, 0, 0, 1);  // a view change, nothing to fail
  status = FinishOpen(engine, path);
  engine.DiscardPenMessages();
  // Recording resumes even when the refresh failed. Its own status is returned only if FinishOpen
  // succeeded.
  const gCStatus resumed = engine.ResumeScriptRecording();
  return status != 0 ? status : resumed;
}

// Opens a file by its content and not by its extension: first a PSD file, then a painting of the
// current layout, which is handed to ReopenProjectFile, then the older layout. Anything else is
// refused with kStatusInvalidFile.
gCStatus OpenProjectFile(PaintingDocumentEngine& engine, CProjectInfo* request) {
  if (!request) return kStatusBadParameter;
  ProjectReadState& state = GetProjectReadState();
  // Runs on each way out of the function, early returns included, so the load scale is 1 again
  // afterwards.
  struct Reset {
    ~Reset() { GetProjectReadState().loadScale = 1.0f; }
  } reset;
  DocumentBusyScope busy;
  // ReadProjectIntoCanvas clears these itself, but the PSD and older paths do not go through it,
  // and old damage marks would make TakeNameAndPath drop the path.
  state.contentRead = 0;
  state.lostRecords = 0;
  state.truncated = 0;
  state.headerFailed = 0;
  gCFile file;
  gCString path;
  gCStatus status = OpenForReading(engine, request, &file, &path);
  if (status != 0) return status;
  gCString opening = path;
  (void)engine.EngineMessage(ptgmsg::kFileOpening, 0, reinterpret_cast<uintptr_t>(&opening),
                             1);  // a notice
  CProjectInfo* info = engine.GetProjectInfo();
  if (engine.GetCanvas() && IsPsdStream(&file)) {
    engine.DropTracingImage();
    if (info) {
      info->width = 0;
      info->height = 0;
      info->paper = PaperForPsdImport(info->paper);
    }
    // Separates a failure before the import began, which is returned at once, from a later one,
    // where the part that was read is kept as a damaged painting.
    bool started = false;
    status = ImportPsdAsPainting(engine, &file, engine.GetCanvas(), info, &started);
    if (status != 0 && !started) return status;
    // What was read stays open as a changed painting without a file, so that a save cannot
    // write it over the file it came from; the damage is told once, as for painting files.
    if (status != 0) state.truncated = 1;
    // Comes after truncated is set, because that mark is what makes the painting a changed one
    // here.
    TakeNameAndPath(engine, *request);
    gCString text = path;
    (void)engine.EngineMessage(ptgmsg::kFileOpened, 0, reinterpret_cast<uintptr_t>(&text),
                               1);  // a notice
    // A later save asks for a name: the painting is no longer that file.
    if (info) info->file = gCFRef();
    // The refresh runs before the error is reported. The function then returns the refresh's
    // status, so the caller does not get the import's failure as well.
    const gCStatus finished = FinishOpen(engine, path);
    if (status != 0) engine.ReportError(status, gCString(u"File = ").Concat(request->name));
    return finished;
  }
  gCProgress progress(100, engine.GetText(kStringOpening), 0);
  gCString banner, creator;
  if (ReadProjectHeaderLine(&file, &banner) != 0 ||
      !(banner == gCString(u"Qelmar Studios Project file. ")))
    return kStatusInvalidFile;
  if (ReadProjectHeaderLine(&file, &creator) != 0) return kStatusInvalidFile;
  // The creator line decides which layout follows. The copy opened here is closed first, as
  // ReopenProjectFile opens the file again.
  if (CreatorLineIs(creator, ProjectCreatorLine(engine))) {
    (void)file.Close();  // only read from
    return ReopenProjectFile(engine, request);
  }
  if (!IsOlderCreator(creator)) return kStatusInvalidFile;
  engine.DropTracingImage();
  // ReadOlderHeader refuses a header when either side is already set, so both must be zero before
  // the records are read.
  if (info) {
    info->width = 0;
    info->height = 0;
  }
  status = ReadOlderLayout(engine, file, file.GetLength());
  if (status != 0) return status;
  TakeNameAndPath(engine, *request);
  return FinishOpen(engine, path);
}
