#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CProjectInfo;
class PaintingDocumentEngine;

// Most generations kept beside a painting: A to Z.
inline constexpr uint32_t kMostGenerations = 26;

// The backup of generation k (1 for A) of the painting file `path`: its name part with "_Gen"
// and the letter, in its folder, with the painting extension `extension`.
gCString GenerationPath(const gCString& path, uint32_t k, const gCString& extension);

// Notes that the next save of the request's file keeps `count` generations. The rotation runs
// during that save, once the new bytes are on the disk and before they replace the file, so a
// save that fails leaves the file and its backups as they were. Always kStatusOk.
gCStatus MakeGeneratedFileName(const CProjectInfo* request, uint32_t count);
// How many backups exist for the request's file (counted from a backup's own name too),
// A upwards to the first missing one, into the request's units. Always kStatusOk.
gCStatus CountGeneratedFiles(PaintingDocumentEngine& engine, CProjectInfo* request);

// The rotation for a save about to replace `path` (its resolved name `destination`): when a
// noted request names `path`, the oldest kept generation is deleted, each moves one letter on,
// and the file is linked (copied where links fail) as generation A. Failures are reported and
// the save goes on. The note is used up either way.
void RotateGenerations(PaintingDocumentEngine& engine, const gCString& path,
                       const char* destination);
// Forgets a noted request (a save that did not happen).
void ForgetGenerationRequest();
