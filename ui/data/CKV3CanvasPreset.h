#pragma once
#include <cstdint>
#include <memory>

#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;
class CImage8;
class gCFPath;
class gCStream;

// The header line of canvas preset files.
inline constexpr uint32_t kCanvasPresetHeaderText = 282u;
inline constexpr int32_t kCanvasPresetVersion = 2;
// The chunk types of the file.
enum CanvasPresetChunk : uint32_t {
  kCanvasChunkVersion = 0,
  kCanvasChunkIgnoredText = 1,
  kCanvasChunkPaperReference = 2,
  kCanvasChunkColour = 3,
  kCanvasChunkOpacity = 4,
  kCanvasChunkScale = 5,
  kCanvasChunkIgnoredReal = 6,
  kCanvasChunkDepth = 7,
  kCanvasChunkShine = 8,
  kCanvasChunkReflect = 9,
  kCanvasChunkPaperImage = 10,
  kCanvasChunkCanvasImage = 11,
  kCanvasChunkCanvasScale = 12,
  kCanvasChunkCanvasOpacity = 13,
  kCanvasChunkFlag = 14,
  kCanvasChunkName = 15,
  kCanvasChunkCount = 16,
};

// A stored painting surface: the paper settings (grain image, paper values, name) with the
// canvas image record. The preset owns both images; the records' image links always point at
// them or are null, so no link outlives its image.
class CKV3CanvasPreset : public gCCmdTarget {
 public:
  CKV3CanvasPreset();
  ~CKV3CanvasPreset() override;
  CKV3CanvasPreset(const CKV3CanvasPreset&) = delete;
  CKV3CanvasPreset& operator=(const CKV3CanvasPreset&) = delete;

  // Copies of both records, with images of their own converted from the linked ones (a failed
  // conversion leaves that image out). 24 when a record cannot be made.
  gCStatus SetData(const PaperSettings* paper, const CanvasImageRecord* canvas);
  // The same from another preset. 6 without one.
  gCStatus CopyFrom(const CKV3CanvasPreset* other);
  // 6 without a path or file, 16 when it cannot be opened; else as LoadFromStream with the
  // file's full path as the paper name.
  gCStatus Load(const gCFPath* path);
  // A stream with the right header line always loads (0), whatever its chunks hold: the values
  // read before a damaged chunk stay. 6 without a stream, 16 for another header, 24 when the
  // records cannot be made.
  gCStatus LoadFromStream(gCStream* stream, const gCString& name);
  // 0; 6 for another header; 17 for a damaged chunk; 24 when a record or image cannot be made
  // or a present image chunk does not decode; a read's status. A file without a paper image
  // reads (the default paper stands in for it when applied).
  gCStatus Read(gCStream* stream);
  // The header line and the chunks in ascending order, images only where present. 6 for a
  // missing argument, 24 without the header text, else the first failing write's status.
  static gCStatus WriteFile(gCStream* stream, const PaperSettings* paper,
                            const CanvasImageRecord* canvas);
  // The header line equals text 282 exactly; rewound. 0 on a read failure.
  static uint32_t IsPresetFile(gCStream* stream);

  gCStatus LoadPaperImage(gCStream* stream);
  gCStatus LoadPaperImageFile(const gCFPath* path);
  gCStatus LoadCanvasImageFile(const gCFPath* path);
  // Points the records at the preset's own images again.
  void Relink();
  // Drops the paper image, leaving the paper values and name: the painting's default paper
  // stands in for it when applied. 2 when there was none.
  gCStatus RemovePaperImage();

  int32_t GetVersion() const { return version_; }
  PaperSettings* GetPaper() { return paper_.get(); }
  CanvasImageRecord* GetCanvasValues() { return canvas_.get(); }
  CImage8* GetPaperImage() { return paperImage_.get(); }
  CImage* GetCanvasImage() { return canvasImage_.get(); }

 private:
  gCStatus ApplyChunk(gCStream* stream, uint32_t type, uint64_t size);
  gCStatus ResolvePaperReference(const gCString& reference);
  gCStatus ResetRecords();

  int32_t version_ = -1;
  std::unique_ptr<PaperSettings> paper_;
  std::unique_ptr<CImage8> paperImage_;
  std::unique_ptr<CanvasImageRecord> canvas_;
  std::unique_ptr<CImage> canvasImage_;
};
