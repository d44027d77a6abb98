/*
 * Writes numbers and short strings to a stream, most significant byte first, and moves its
 * position within the stream's length. The wider writers build on the narrower ones and stop at
 * the first non-zero status, so a failed call can leave part of a value written.
 */
#include "framework/image/psd/detail/PsdBytes.h"

#include <cstring>

#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

gCStatus PsdWriteU8(gCStream* stream, uint8_t value) { return stream->WriteBytes(&value, 1); }

gCStatus PsdWriteU16(gCStream* stream, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return stream->WriteBytes(bytes, 2);
}

gCStatus PsdWriteU32(gCStream* stream, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return stream->WriteBytes(bytes, 4);
}

// The bit pattern goes out high word first: 1.0 becomes 3F F0 and six zero bytes.
gCStatus PsdWriteF64(gCStream* stream, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  const gCStatus status = PsdWriteU32(stream, static_cast<uint32_t>(bits >> 32));
  return status ? status : PsdWriteU32(stream, static_cast<uint32_t>(bits));
}

gCStatus PsdWritePascal(gCStream* stream, const char* text, uint64_t size) {
  // The length must fit its one-byte prefix, so a text of 300 bytes is cut to its first 255. No
  // padding follows.
  const uint8_t length = static_cast<uint8_t>(size > 255 ? 255 : size);
  const gCStatus status = PsdWriteU8(stream, length);
  return status ? status : stream->WriteBytes(text, length);
}

gCStatus PsdPatchU32(gCStream* stream, uint64_t position, uint32_t value) {
  gCStatus status = stream->Seek(position);
  if (status == 0) status = PsdWriteU32(stream, value);
  // Runs even after a failure, so that later writes append; the earlier error still wins.
  const gCStatus back = stream->SeekToEnd();
  return status ? status : back;
}

uint64_t PsdPosition(gCStream* stream) {
  const int64_t position = stream->Tell();
  // A failed Tell looks the same as the start of the stream.
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t PsdRemaining(gCStream* stream) {
  const int64_t length = stream->GetLength();
  const int64_t position = stream->Tell();
  if (length < 0 || position < 0 || position >= length) return 0;
  return static_cast<uint64_t>(length - position);
}

gCStatus PsdSkip(gCStream* stream, uint64_t count) {
  if (count == 0) return 0;
  // Comparing with what remains, not adding first, keeps a huge count from wrapping past the
  // check.
  if (count > PsdRemaining(stream)) return kStatusInvalidFile;
  return stream->Seek(PsdPosition(stream) + count);
}

gCStatus PsdSeekWithin(gCStream* stream, uint64_t position) {
  const int64_t length = stream->GetLength();
  // A position equal to the length is allowed.
  if (length < 0 || position > static_cast<uint64_t>(length)) return kStatusInvalidFile;
  return stream->Seek(position);
}

bool PsdTextContains(const gCString& text, const char16_t* word) {
  int64_t n = 0;
  while (word[n]) ++n;
  const char16_t* units = text.Text();
  // An empty word matches at once, even in an empty text; a word longer than the text never does.
  for (int64_t i = 0; i + n <= text.GetLength(); ++i) {
    int64_t k = 0;
    while (k < n && units[i + k] == word[k]) ++k;
    if (k == n) return true;
  }
  return false;
}
