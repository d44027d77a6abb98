#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;
class gCStream;

// The chunk types of a package creator project file: a flat sequence of u32 type, u64 length
// and payload chunks, little-endian; texts are UTF-16 ended by a zero unit.
enum class PackageProjectChunkType : uint32_t {
  kPreview = 0,      // the bytes of an image file
  kName = 1,         // package name text
  kByline = 2,       // byline text
  kDescription = 3,  // description text
  kGroup = 4,        // "name|kind|tool word": the group the next files belong to
  kFile = 5,         // the full path of one file of the current group
  kVersion = 6,      // u32 project format version
};
inline constexpr uint32_t kPackageProjectVersion = 2;
// The version is looked for among the first chunks only.
inline constexpr uint32_t kPackageProjectVersionChunks = 5;
inline constexpr uint32_t kNoPackageProjectVersion = 0xFFFFFFFFu;

// Hears a project as it is read, in file order; the package creator builds its rows from it.
class PackageProjectSink {
 public:
  virtual ~PackageProjectSink() = default;
  virtual void OnPreview(CImage& image) = 0;
  // Chunk types 1 to 3, trimmed of "\t \n\r".
  virtual void OnText(PackageProjectChunkType type, const gCString& text) = 0;
  // A group text of three fields; for tool presets the tool is already the command that selects
  // it (0xFFFFFFFF for a tool id without one). True when the group is now the current one.
  virtual bool OnGroup(uint32_t kind, const gCString& name, uint32_t tool) = 0;
  // A file of the current group (never called without one).
  virtual void OnFile(const gCString& path) = 0;
};

// The version chunk among the first five chunks, or 0xFFFFFFFF; the stream is rewound. A failed
// chunk-type read other than the end of the data is answered as the result.
uint32_t GetPackageProjectVersion(gCStream& stream);

// Walks the project's chunks from the start and tells the sink. Every length is bounded by the
// bytes left and the walk only moves forward, so no damaged length can make it read the file
// again. 0 when the walk reached the end of the data or a cut header; 24 for an unreadable text
// or preview, 5 when a preview's block cannot be had (what was read before stays told).
gCStatus ReadPackageProject(gCStream& stream, PackageProjectSink& sink);

// A project to write: the texts, the preview (may be null) and the groups in list order.
struct PackageProjectGroup {
  gCString name;
  uint32_t kind = 0;
  uint32_t tool = 0xFFFFFFFFu;  // the tool command of a tool-preset group; else the tool word
  std::vector<gCString> files;
};
struct PackageProject {
  gCString name;
  gCString byline;
  gCString description;
  CImage* preview = nullptr;
  std::vector<PackageProjectGroup> groups;
};

// Writes the version chunk first, then the texts, the preview as PNG when there is one, and
// per group its group chunk followed by its file chunks.
gCStatus WritePackageProject(gCStream& out, const PackageProject& project);
// The same through an atomic save: a failure leaves the file that was there.
gCStatus SavePackageProject(const gCString& target, const PackageProject& project);
// The missing-files list: the header text, then each path, each followed by CR LF in UTF-16,
// without a byte-order mark, through an atomic save.
gCStatus SaveMissingFilesList(const gCString& target, const gCString& header,
                              const gCArray<gCString>& paths);
