// Reads arbitrary bytes as a reference pane's container in a painting file: the first 8 bytes
// are the container size the painting's reader would pass, the rest the stream from the
// payload on. No input may crash, hang or read past what it was given. Each input is read once
// as a picture pane's container, once as a scrap's, whose canvas is a whole painting project, and
// once as a canvas view's, which keeps only its placement.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/floating/references/CScrapReference.h"
#include "ui/floating/references/CSubCanvasReference.h"
#include "ui/floating/references/ReferenceRecords.h"

namespace {

struct FuzzPane {
  refrec::StoredPlacement stored;
  CImage* picture = nullptr;
  ~FuzzPane() { delete picture; }
};

gCStatus ReadFuzzRecord(void* context, gCStream* stream, uint32_t tag, uint64_t* size) {
  auto* pane = static_cast<FuzzPane*>(context);
  CImage* before = pane->picture;
  const gCStatus s = refrec::ReadPlacementRecord(stream, tag, size, &pane->stored, &pane->picture);
  if (pane->picture != before) delete before;
  return s;
}

gCStatus WriteFuzzPicture(void* context, gCStream* stream) {
  return refrec::WritePictureRecord(stream, static_cast<CImage*>(context));
}

// The scrap's own record as the pane writes it: a small painted canvas as a painting project.
gCStatus WriteFuzzScrap(void* context, gCStream* stream) {
  auto* canvas = static_cast<CScrapCanvas*>(context);
  ChunkSizePatch patch;
  gCStatus s = BeginChunk(stream, scrap_ids::kCanvasRecord, &patch);
  if (s != kStatusOk) return s;
  CProjectInfo info;
  info.width = static_cast<uint32_t>(canvas->GetWidth());
  info.height = static_cast<uint32_t>(canvas->GetHeight());
  info.name = gCString(u"Scrap Canvas");
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  if (engine == nullptr) return kStatusBadParameter;
  s = SaveProjectFile(engine->GetDocument(), canvas, &info, stream, kProjectContentScrap);
  return s != kStatusOk ? s : EndChunk(stream, patch);
}

// A view's reserved record, which a reader steps over whatever it holds.
gCStatus WriteFuzzReserved(void*, gCStream* stream) {
  ChunkSizePatch patch;
  gCStatus s = BeginChunk(stream, view_ids::kReservedRecord, &patch);
  if (s != kStatusOk) return s;
  s = stream->WriteUInt32(0x5EED5EEDu);
  return s != kStatusOk ? s : EndChunk(stream, patch);
}

void WriteSeed(const char* name, CImage* picture, CScrapCanvas* scrap = nullptr,
               bool view = false) {
  refrec::PlacementRecord placement;
  placement.id = 4;
  placement.rotation = 0.05f;
  placement.display = {48, 32};
  placement.location = {0.4f, 0.3f};
  placement.zoom = 2.0f;
  placement.pan = {3.0f, 1.5f};
  gCMemFile file;
  if (view) {
    (void)refrec::WriteContainer(&file, refrec::kViewContainer, placement, WriteFuzzReserved,
                                 nullptr);
  } else if (scrap != nullptr) {
    (void)refrec::WriteContainer(&file, refrec::kScrapContainer, placement, WriteFuzzScrap, scrap);
  } else {
    (void)refrec::WriteContainer(&file, refrec::kPictureContainer, placement,
                                 picture != nullptr ? WriteFuzzPicture : nullptr, picture);
  }
  // The payload's size first, then the payload as the reader is handed it.
  const auto payload = static_cast<uint64_t>(file.GetSize()) - 12;
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(payload >> (8 * i));
  bytes.insert(bytes.end(), file.GetData() + 12, file.GetData() + file.GetSize());
  WriteFuzzSeed(name, bytes);
}

void WriteSeeds() {
  CImage picture(24, 16);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 16 && nav.IsLocked(); ++y)
      for (int32_t x = 0; x < 24; ++x)
        nav.Row(y)[x] =
            0xFF000000u | static_cast<uint32_t>(x * 10) << 16 | static_cast<uint32_t>(y * 15);
  }
  WriteSeed("picture", &picture);
  WriteSeed("placement-only", nullptr);
  WriteSeed("view", nullptr, nullptr, true);

  CScrapCanvas scrap;
  CProjectInfo info;
  info.width = 24;
  info.height = 16;
  if (scrap.Init() != kStatusOk ||
      scrap.HandleMessage(kMsgSetUpProject, 0, reinterpret_cast<uint64_t>(&info), 1) != 0)
    return;
  if (auto* layer = dynamic_cast<CLayer*>(scrap.GetLayer(0))) {
    CPaintCellNav cells(&layer->Cells(), nullptr);
    for (int32_t x = 2; x < 20 && cells.GetStatus() == kStatusOk; ++x) {
      cells.MoveTo(x, 8);
      if (PaintCell* cell = cells.Step(true)) cell->colour = 0xFF3060C0u;
    }
  }
  WriteSeed("scrap", nullptr, &scrap);
}

CDWXBackbone& FuzzEngine() {
  static CDWXBackbone engine;
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (fuzzimage::SetUpCodecs(), SetEngineCommandTarget(&FuzzEngine()),
                              WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  if (size < 8) return 0;
  uint64_t length = 0;
  std::memcpy(&length, data, 8);
  gCMemFile in;
  if (size > 8) (void)in.WriteBytes(data + 8, size - 8);
  (void)in.Rewind();
  {
    FuzzPane pane;
    (void)refrec::ReadContainer(&in, length, ReadFuzzRecord, &pane);
  }
  (void)in.Rewind();
  {
    CScrapReference scrap;
    (void)scrap.ReadContainer(&in, length);
  }
  (void)in.Rewind();
  CSubCanvasReference view;
  (void)view.ReadContainer(&in, length);
  return 0;
}
