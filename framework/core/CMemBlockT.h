#pragma once
#include <cstdint>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCBaseObject.h"

namespace cmemblock_internal {
// Resizes a hook-allocated block to `count` elements of `elementSize` bytes. 1, or 0 with the
// block untouched when the byte size cannot be represented or allocated.
uint32_t SetBlockSize(void*& data, uint64_t& size, uint64_t count, uint64_t elementSize,
                      uint32_t zeroFill);
}  // namespace cmemblock_internal

// A typed heap block with a size in elements; users fill the data directly.
template <typename T>
class CMemBlockT : public gCBaseObject {
 public:
  CMemBlockT() = default;
  CMemBlockT(const CMemBlockT&) = delete;
  CMemBlockT& operator=(const CMemBlockT&) = delete;
  virtual ~CMemBlockT() { gCFree(data_); }

  // 1 on success, 0 on failure with the old block kept. Count 0 frees the data; the same size
  // only clears it when asked; a non-zero zero-fill clears the whole block, old contents too.
  virtual uint32_t SetSize(uint64_t count, uint32_t zeroFill) {
    void* data = data_;
    const uint32_t ok = cmemblock_internal::SetBlockSize(data, size_, count, sizeof(T), zeroFill);
    data_ = static_cast<T*>(data);
    return ok;
  }

  uint64_t GetSize() const { return size_; }
  T* GetData() { return data_; }
  const T* GetData() const { return data_; }

 protected:
  // Holds memory the block does not own; the owner of such a block calls Forget before the
  // destructor runs.
  CMemBlockT(T* data, uint64_t size) : size_(size), data_(data) {}
  void Forget() {
    data_ = nullptr;
    size_ = 0;
  }

 private:
  uint64_t size_ = 0;
  T* data_ = nullptr;
};

using CMemBlock = CMemBlockT<unsigned char>;

// A byte block over memory somebody else owns (a locked clipboard block, say): never freed,
// never resized.
class gCOSMemBlock : public CMemBlock {
 public:
  gCOSMemBlock(unsigned char* data, uint64_t size) : CMemBlock(data, size) {}
  ~gCOSMemBlock() override { Forget(); }
  uint32_t SetSize(uint64_t count, uint32_t zeroFill) override;
};
