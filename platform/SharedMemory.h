#pragma once
// An anonymous memory block that a child program can map too: it has no name in any folder,
// and goes away with the last descriptor and mapping.
#include <cstddef>
#include <cstdint>

namespace plat {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory() { Release(); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // A zero-filled block of `bytes`, mapped for reading and writing. False when the system
  // refuses it or the size does not fit the address space; nothing is kept then. The block
  // cannot be made shorter, by this process or another: pages of a mapping past the end of
  // its file would fault.
  bool Create(uint64_t bytes);
  // Makes a created block `bytes` long, keeping what it holds (the new bytes are 0); the
  // mapping may move. True when it is that long already; false when the system refuses, and
  // the block stays as it was.
  bool Grow(uint64_t bytes);
  // Maps a block another process made (its descriptor, taken over); false when its size is
  // not `bytes`.
  bool Attach(int descriptor, uint64_t bytes);
  void Release();
  // Gives a part of the block its pages now, in one call, rather than one fault at a time as
  // it is first written; a system without the call leaves it to the faults.
  void Populate(uint64_t offset, uint64_t bytes);

  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  int Descriptor() const { return fd_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
};

}  // namespace plat
