#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStream.h"

// The stream over a block of memory. An owned stream grows as it is written, by half again its
// block and at least 2048 bytes beyond need; a wrapped stream reads and writes a caller's block
// (and grows it, when the block can grow). Bytes that growth or a seek past the end brings into the
// data are zeros.
//
// Without a block (its creation failed) operations answer kStatusInvalidFile, Seek
// kStatusBadParameter (but to 0), and IsEOF 1.
class gCMemFile final : public gCStream {
 public:
  static constexpr uint64_t kSpareRoom = 2048;

  // An owned, empty stream with a block of 2048 bytes.
  gCMemFile();
  // Wraps `block`, which the caller keeps alive; the length is the block's size.
  explicit gCMemFile(CMemBlock* block);
  ~gCMemFile() override;

  // The bytes of the stream (null without a block); GetSize of them are data.
  unsigned char* GetData();
  const unsigned char* GetData() const;
  CMemBlock* GetBlock() { return block_; }

  int64_t GetSize();
  // Makes the data `count` bytes longer, the new bytes zero. kStatusNoMemory when memory runs
  // out (nothing changes), kStatusInvalidFile without a block.
  gCStatus Grow(uint64_t count);
  // Replaces `target`'s content by this stream's bytes: from the start, or from the position
  // with `fromPosition`; `count` 0xFFFFFFFF means all of them, and no more than there are is
  // copied. The target's position ends on the byte that matches this stream's position.
  gCStatus CopyTo(gCMemFile* target, uint32_t fromPosition, uint32_t count);
  // Back to an empty stream with a 2048-byte block.
  gCStatus Clear();

  gCStatus ReadBytes(void* buffer, uint64_t count) override;
  // Always kStatusOk; `*got` is 0 without a block or at the end.
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override;
  // Up to a NUL byte (consumed) or the end; a closing CR LF or LF CR becomes one LF.
  gCStatus ReadAnsiText(gCString* text) override;
  // The units up to a NUL unit (consumed) or the end, as they stand.
  gCStatus ReadString(gCString* text) override;
  gCStatus ReadLine(gCString* text) override;
  gCStatus WriteBytes(const void* buffer, uint64_t count) override;
  gCStatus WriteAnsiText(const gCString& text, uint32_t lineEnd) override;
  gCStatus WriteString(const gCString& text, uint32_t lineEnd) override;
  gCStatus CopyFrom(gCStream* source, uint64_t offset, uint64_t count) override;
  gCStatus Rewind() override;
  gCStatus SeekToEnd() override;
  int64_t Tell() override;
  gCStatus GetPosition(uint64_t* position) override;
  // kStatusBadParameter for a position beyond what an i64 holds; a position past the end grows the
  // data.
  gCStatus Seek(uint64_t position) override;
  // Sets the length, clearing any bytes it brings in, and moves the position there. The block
  // grows as writing grows it and is kept when the stream gets shorter.
  gCStatus SetLength(uint64_t length) override;
  uint32_t IsEOF() override;
  int64_t GetLength() override { return GetSize(); }

 protected:
  bool IsUsable() const override;
  const unsigned char* DirectBytes() override { return GetData(); }

 private:
  // A caller may have shrunk a wrapped block: the data never reach past it.
  void ClampToBlock();
  // Grows the block, when it must, to hold `needed` bytes and a spare one.
  gCStatus MakeRoomFor(uint64_t needed);
  uint64_t Remaining() const { return position_ < length_ ? length_ - position_ : 0; }
  // Writes `count` bytes and then a terminating zero of `zeroSize` bytes, all or nothing.
  gCStatus WriteTerminated(const void* bytes, uint64_t count, const void* lineEnd,
                           uint64_t lineEndSize, uint64_t zeroSize);

  uint64_t length_ = 0;
  uint64_t position_ = 0;
  bool ownsBlock_ = false;
  CMemBlock* block_ = nullptr;
};
