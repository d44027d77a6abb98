#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Clipboard formats keep the system's numbers; registered formats count from 0xC000.
inline constexpr uint32_t kClipboardText8 = 1;  // Windows-1252 bytes and a zero
inline constexpr uint32_t kClipboardTiff = 6;   // a TIFF file
inline constexpr uint32_t kClipboardText = 13;  // UTF-16LE units and a zero unit
// A BMP file (14-byte file header) whose bitmap is a version-5 header and its pixels.
inline constexpr uint32_t kClipboardBitmap = 17;
inline constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

// The number of a named format, the same for every spelling that differs only in ASCII case;
// 0 for an empty name. "PNG" is a PNG file and "Rich Text Format" RTF bytes. Any thread.
uint32_t RegisterClipboardFormat(std::string_view name);
// The name a format was registered with; empty for the fixed formats and unknown numbers.
std::string ClipboardFormatName(uint32_t format);
uint32_t PngClipboardFormat();

struct ClipboardItem {
  uint32_t format = 0;
  std::vector<uint8_t> bytes;
};

// The system clipboard. Main thread only.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Empties the clipboard and offers these items in their place; false when it cannot be taken.
  virtual bool Set(std::vector<ClipboardItem> items) = 0;
  // Whether a format is on offer. The system's clipboard offers any text as both text formats;
  // the one in memory offers exactly what was put there.
  virtual bool IsOffered(uint32_t format) = 0;
  // The bytes of a format; false when it is not offered or cannot be read.
  virtual bool Get(uint32_t format, std::vector<uint8_t>& out) = 0;
};

// The clipboard of the active backend's kind (GTK's for the GTK backend, else the headless one
// in memory), or the one installed. Installing null goes back to the backend's; the installed one
// is the caller's.
Clipboard& ActiveClipboard();
void SetActiveClipboard(Clipboard* clipboard);

}  // namespace plat
