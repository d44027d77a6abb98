#pragma once
#include <cstdint>

#include "framework/core/WorkerJob.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CProjectInfo;
class PaintingDocumentEngine;
class gCStream;

// Writes a painting file into an open stream at its position: the header lines, the version
// and the records `content` selects (kProjectContentAll for a complete save). `info` gives the
// header's name and size; the canvas its layers, grid, selection and display image; the engine
// everything else. The first failing write's status; what was written before stays.
class PreviewEncoding;
gCStatus SaveProjectFile(PaintingDocumentEngine& engine, CCanvas* canvas, CProjectInfo* info,
                         gCStream* stream, uint32_t content, PreviewEncoding* previews = nullptr);

// A complete save's two previews encoded on a worker while the save pages its layers out and
// writes the records before them: the full-size one alone is a large image's whole compression.
// SaveProjectFile given a started one writes its bytes, the same as encoding them in turn. The
// display image must not change from Start until the file is written or this is destroyed.
class PreviewEncoding {
 public:
  PreviewEncoding() = default;
  ~PreviewEncoding() { Finish(); }
  PreviewEncoding(const PreviewEncoding&) = delete;
  PreviewEncoding& operator=(const PreviewEncoding&) = delete;

  void Start(CCanvas* canvas, const CProjectInfo& info);
  // Waits for the encoding; true when Start had an image to encode.
  bool Finish();

  // What the worker made: each preview's encoding status, and whether the thumbnail could be
  // made at all (a record is written only for what was made and encoded).
  bool thumbnailMade = false;
  gCStatus thumbnailStatus = kStatusOk;
  gCStatus fullStatus = kStatusOk;
  gCMemFile thumbnail;
  gCMemFile full;

 private:
  static uint32_t Encode(void* self, uint64_t);
  CCanvas* canvas_ = nullptr;
  uint32_t dpi_ = 0;
  bool started_ = false;
  bool finished_ = false;
  WorkerJob job_;
};
