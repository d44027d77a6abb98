#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "framework/image/CImage.h"

class gCStream;
class gCString;
class ResourceIndex;

inline constexpr uint32_t kImageListTypeTag = 0x696D6C74u;   // 'imlt'
inline constexpr uint32_t kImageList8TypeTag = 0x696D6C38u;  // 'iml8'

// A row of images named by a resource: the frames of a button, the icons of a strip. An
// exclusive list owns its images; a shared one keeps them in the application's image pool, so
// an image named by several lists exists once. Callers read the images straight from Images().
template <typename Image, typename List>
class gCImageListT : public gCResourceObject {
 public:
  // A new list, or null when it could not be loaded.
  static List* CreateFromResourceByName(const gCString& name, gCStream* file,
                                        ResourceIndex* index) {
    return Create(&name, 0, file, index);
  }
  static List* CreateFromResourceById(uint32_t id, gCStream* file, ResourceIndex* index) {
    return Create(nullptr, id, file, index);
  }
  // The list with the id in the application's list pool, else one loaded by id and handed to
  // the pool (which owns it); null when it can be neither found nor loaded.
  static List* GetFromRes(uint32_t id, gCStream* file, ResourceIndex* index);

  // An exclusive list deletes its images; a shared one leaves them to the pool.
  ~gCImageListT() override;
  gCImageListT(const gCImageListT&) = delete;
  gCImageListT& operator=(const gCImageListT&) = delete;

  // Reads the list's block (null file: the application's) and loads every image it names
  // from the same file. A missing image is reported with kStatusResourceNotFound and its name
  // and answers kStatusResourceRead; the images before it stay in the list.
  virtual gCStatus LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index);

  // Appends an image, pooling it first when the list is shared; the image is then marked pooled.
  gCStatus AddImage(Image* image);
  // The index of the first image with that resource id, or -1.
  int32_t IndexOfId(int32_t id) const;

  const gCArray<Image*>& Images() const { return images_; }
  int32_t Count() const { return images_.Count(); }
  bool IsExclusive() const { return exclusive_ != 0; }
  // The frame last shown, as the widgets that show the list record it.
  int32_t GetCurrentIndex() const { return current_; }
  void SetCurrentIndex(int32_t index) { current_ = index; }

 protected:
  explicit gCImageListT(uint32_t typeTag) : gCResourceObject(typeTag) {}

  // Makes a list, loads it by name (or id with a null name) and deletes it again on failure.
  static List* Create(const gCString* name, uint32_t id, gCStream* file, ResourceIndex* index);

 private:
  gCStatus Load(const gCString* name, uint32_t id, gCStream* file, ResourceIndex* index);
  // The image of one name: loaded for an exclusive list, else found in or added to the pool.
  gCStatus TakeImage(const gCString& name, gCStream* file, ResourceIndex* index, Image** image);

  gCArray<Image*> images_;
  int32_t current_ = 0;
  uint32_t exclusive_ = 1;
};

class gCImageList;
class gCImageList8;

// 32-bit images ('imlt').
class gCImageList final : public gCImageListT<CImage, gCImageList> {
 public:
  gCImageList() : gCImageListT(kImageListTypeTag) {}
};

// 8-bit images ('iml8').
class gCImageList8 final : public gCImageListT<CImage8, gCImageList8> {
 public:
  gCImageList8() : gCImageListT(kImageList8TypeTag) {}
};

extern template class gCImageListT<CImage, gCImageList>;
extern template class gCImageListT<CImage8, gCImageList8>;
