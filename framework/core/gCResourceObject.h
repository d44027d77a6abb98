#pragma once
#include <cstdint>

#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCString.h"

// Base of every object loaded from the resource file. Id and texts stay empty until a loader
// fills them; `pooled` is set when a resource pool takes the object. The command target is a
// virtual base: a window's root widget is a resource object and a window surface at once.
class gCResourceObject : public virtual gCCmdTarget {
 public:
  // `typeTag` is the four-character resource type held as a u32 (stored little-endian).
  explicit gCResourceObject(uint32_t typeTag = 0) : typeTag_(typeTag) {}
  ~gCResourceObject() override = default;

  virtual float GetRealValue();

  uint32_t GetId() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }
  uint32_t GetTypeTag() const { return typeTag_; }
  uint32_t GetPooled() const { return pooled_; }
  void SetPooled(uint32_t pooled) { pooled_ = pooled; }
  gCString& Name() { return name_; }
  const gCString& Name() const { return name_; }
  gCString& SecondText() { return secondText_; }
  const gCString& SecondText() const { return secondText_; }

 private:
  uint32_t id_ = 0;
  uint32_t typeTag_;
  uint32_t pooled_ = 0;
  gCString name_;
  gCString secondText_;
};
