#pragma once
#include <cstdint>

// The chunk types of a resource package file and of the installed-package records. Every chunk
// is a u32 type, a u64 payload length and the payload, little-endian, with no file header.
enum class PackageChunkType : uint32_t {
  kHeader = 0,       // header text; in a record, one installed line
  kVersion = 1,      // u32 format version
  kName = 2,         // package name text
  kByline = 3,       // byline text
  kDescription = 4,  // description text
  kPreview = 5,      // the bytes of an image file
  kGroup = 6,        // one file group: a nested chunk stream
  kIdentifier = 7,   // 16 bytes
};

// Chunks inside a group payload.
inline constexpr uint32_t kGroupChunkKind = 0;   // u32 content kind
inline constexpr uint32_t kGroupChunkName = 1;   // category name, a colon path
inline constexpr uint32_t kGroupChunkTool = 2;   // u32 tool of a tool-preset group
inline constexpr uint32_t kGroupChunkEntry = 3;  // one file entry: a nested chunk stream
// Chunks inside an entry payload.
inline constexpr uint32_t kEntryChunkPath = 0;   // the maker's path of the file
inline constexpr uint32_t kEntryChunkBytes = 1;  // the file's bytes, raw

// What a group holds; the kind decides where it installs and how its title begins.
enum class PackageContentKind : uint32_t {
  kLanguages = 0,
  kStickerSheets = 1,
  kToolPresets = 2,
  kStencils = 3,
  kSwatches = 4,
  kSizePresets = 5,
  kCustomPickers = 6,
  kPaperImages = 7,
  kCanvasPresets = 8,
  kScripts = 9,
  kGradients = 10,
  kPatterns = 11,
};
inline constexpr uint32_t kPackageKindCount = 12;

inline constexpr char16_t kPackageHeaderText[] = u"KOLVANE 4 RESOURCE PACKAGE FILE";
inline constexpr char16_t kOlderPackageHeaderText[] = u"KOLVANE 3 RESOURCE PACKAGE FILE";
inline constexpr uint32_t kPackageVersion = 2;
// The header must come among the first chunks, so a reader need not walk a whole file to say no.
inline constexpr uint32_t kPackageHeaderSearchChunks = 8;

// Bounds on what a package may hold, so that hostile counts cannot exhaust memory.
inline constexpr uint32_t kMaxPackageGroups = 4096;
inline constexpr uint32_t kMaxPackageEntries = 65536;
inline constexpr int64_t kMaxPackageTextUnits = 4096;
// A preview larger than this is no preview of a package.
inline constexpr uint64_t kMaxPackagePreviewBytes = 0x80000000ull;

// Tool mapping of the older numbering and the tool-picker entry that makes no tool.
inline constexpr uint32_t kNoPackageTool = 0xFFFFFFFFu;
inline constexpr uint32_t kTitleWithoutTool = 0xFFFFFFFEu;
inline constexpr uint32_t kDroppedToolCommand = 0xB2DFA078u;
inline constexpr uint32_t kOldToolCommandFirst = 0xB2DFA069u;
inline constexpr uint32_t kOldToolCommandLast = 0xB2DFA07Eu;
inline constexpr uint32_t kOldToolCommandShift = 6;

// Notifications between the package, its installation and the installer pane.
inline constexpr uint32_t kMsgPackageLogLine = 0xFF001160u;
inline constexpr uint32_t kMsgPackageLogLineAlt = 0xFF001161u;
inline constexpr uint32_t kMsgPackageFinished = 0xFF001162u;
// The question asked before a file already there is replaced.
inline constexpr uint32_t kPackageReplaceQuestion = 3000000561u;

// Log-line kinds and finishing codes.
inline constexpr uint32_t kLogGroup = 0;
inline constexpr uint32_t kLogFile = 1;
inline constexpr uint32_t kLogFileDetail = 2;
inline constexpr uint32_t kLogFinished = 3;
inline constexpr uint32_t kLogFinishedWithNote = 4;
inline constexpr uint32_t kFinishClose = 5;
// The UI manager plays interface sound `value` on this message.
inline constexpr uint32_t kMsgPackageInterfaceSound = 0xFF00001Fu;
