#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// A resource manifest: the blocks of one resource file, in order.
//
//   version <1 to 3>
//   block <tag> <id> <name> file <path>      the payload is the file's bytes
//   block font <id> <name> font <path>       the font file's byte count (u32), then its bytes
//   block font <id> <name> installed-font <file name>
//                                             the same, from the first installed font folder
//                                             that holds the file
//   block text <id> <name> text <text>       the text's UTF-16 units, then a NUL
//   block imag <id> <name> image <path>      the image file's byte count (i32), then its bytes
//   block txlt <id> <name> list [<exclusivity>]
//     item <text>                             layout 1
//     item <text> <value>                     layout 2
//     item <string id> <part>                 layout 3
//   end
//   widget <path>                             a widget tree's JSON source (WidgetSource.h)
//
// Tags are the framework's resource types ('vers' is written by the packer, first). Paths are
// relative to the manifest's folder and may not leave it. A tag and id may appear only once.
struct ManifestBlock {
  uint32_t tag = 0;
  uint32_t id = 0;
  gCString name;
  std::vector<unsigned char> payload;
};

struct Manifest {
  uint32_t version = 0;
  std::vector<ManifestBlock> blocks;
  // Every file a block's payload came from, for the build's dependencies.
  std::vector<std::string> inputs;
};

// Where installed fonts are looked for when the build names no folder: Debian's DejaVu folder
// first.
const std::vector<std::string>& DefaultFontFolders();

// `folder` is where the manifest's paths start; `fontFolders` where installed fonts are looked
// for, in order. False with `error` on the first fault.
bool ParseManifest(const std::string& name, const std::string& text, const std::string& folder,
                   Manifest* manifest, std::string* error,
                   const std::vector<std::string>& fontFolders = DefaultFontFolders());
bool ReadManifest(const std::string& path, Manifest* manifest, std::string* error,
                  const std::vector<std::string>& fontFolders = DefaultFontFolders());

// The version block, then every block in order. 0, or the writers' code.
gCStatus WriteManifest(const Manifest& manifest, gCStream* out);

// The four-character text of a tag, and back (false for a tag that is not a resource type).
std::string TagText(uint32_t tag);
bool ParseTag(const std::string& text, uint32_t* tag);
