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
  // refuses it or the size does not fit the address space; nothing is kept then.
  bool Create(uint64_t bytes);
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
