/*
 * Loads lists of images from resource blocks and settles who owns each image. The ways to create a
 * list all lead to Load, which reads the exclusive flag, the count and the names, then asks
 * TakeImage for one image per name. An exclusive list gets images created for it alone, while a
 * shared list looks in the host's pool first and adds what it had to create. The same flag decides
 * in the destructor whether the images are deleted, so it must be settled before the first image
 * is taken.
 */
#include "framework/image/gCImageList.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/ResourceBlockHost.h"

namespace {

constexpr int32_t kListPool = 0;
constexpr int32_t kImagePool = 1;

// Without a host there is no pool, so a shared list cannot take in a new image; exclusive lists
// never come here.
gCStatus AddToPool(int32_t pool, gCResourceObject* object) {
  ResourceBlockHost* host = GetResourceBlockHost();
  return host ? host->AddPooled(pool, object) : kStatusBadParameter;
}

}  // namespace

template <typename Image, typename List>
gCImageListT<Image, List>::~gCImageListT() {
  if (exclusive_) {
    for (Image* image : images_) delete image;
  }
}

template <typename Image, typename List>
gCStatus gCImageListT<Image, List>::LoadResourceByName(const gCString& name, gCStream* file,
                                                       ResourceIndex* index) {
  return Load(&name, 0, file, index);
}

template <typename Image, typename List>
gCStatus gCImageListT<Image, List>::LoadResourceById(uint32_t id, gCStream* file,
                                                     ResourceIndex* index) {
  return Load(nullptr, id, file, index);
}

template <typename Image, typename List>
gCStatus gCImageListT<Image, List>::TakeImage(const gCString& name, gCStream* file,
                                              ResourceIndex* index, Image** image) {
  *image = nullptr;
  if (exclusive_) {
    *image = Image::CreateFromResourceByName(name, file, index);
    // Status 0 with a null image means that none was found. Load tests the pointer after the
    // status and reports the name.
    return 0;
  }
  ResourceBlockHost* host = GetResourceBlockHost();
  // The cast turns away a pooled object of another type, such as an 8-bit image asked for by a
  // 32-bit list; it counts as not found and a new image is created.
  if (host) *image = dynamic_cast<Image*>(host->FindPooledByName(kImagePool, name));
  if (*image) {
    // Found in the pool but not marked: the pool takes it properly first.
    return (*image)->GetPooled() ? kStatusOk : AddToPool(kImagePool, *image);
  }
  *image = Image::CreateFromResourceByName(name, file, index);
  if (!*image) return 0;
  const gCStatus status = AddToPool(kImagePool, *image);
  // The pool did not take the image, so it is still owned here and must be deleted.
  if (status != 0) {
    delete *image;
    *image = nullptr;
  }
  return status;
}

template <typename Image, typename List>
gCStatus gCImageListT<Image, List>::Load(const gCString* name, uint32_t id, gCStream* file,
                                         ResourceIndex* index) {
  ResourceBlockSource source;
  gCStatus status = LocateResourceBlock(this, GetTypeTag(), name, id, file, index, &source);
  if (status != 0) return status;
  gCStream* stream = source.file;
  int32_t exclusive = 0, count = 0;
  if ((status = stream->ReadInt32(&exclusive)) != 0) {
    ReportError(kStatusResourceRead, gCString(u"Error reading exclusivity"));
    return status;
  }
  exclusive_ = exclusive != 0 ? 1 : 0;
  if ((status = stream->ReadInt32(&count)) != 0) {
    ReportError(kStatusResourceRead, gCString(u"Error reading number of entries"));
    return status;
  }
  // The names are read before any image: loading an image moves the file.
  gCArray<gCString> names;
  // A count of zero or less reads no names and gives an empty list with status 0.
  for (int32_t i = 0; i < count; ++i) {
    gCString text;
    if ((status = stream->ReadString(&text)) != 0) return status;
    // Drops the last stored character: a string of length 5 gives a name of 4. The test keeps an
    // empty string from getting length -1.
    if (text.GetLength() > 0) text.SetLength(text.GetLength() - 1);
    if (names.Add(text) != 0) return kStatusNoMemory;
  }
  for (const gCString& imageName : names) {
    Image* image = nullptr;
    status = TakeImage(imageName, stream, source.index, &image);
    if (status != 0) return status;
    if (!image) {
      ReportError(kStatusResourceNotFound, imageName);
      return kStatusResourceRead;
    }
    if (images_.Add(image) != 0) {
      // The image never reached the list, so the destructor would miss it. A shared image stays
      // with the pool.
      if (exclusive_) delete image;
      return kStatusNoMemory;
    }
    // Marked in exclusive lists as well, though TakeImage did not pool those. AddImage on a shared
    // list takes a marked image as already pooled.
    image->SetPooled(1);
  }
  return 0;
}

template <typename Image, typename List>
gCStatus gCImageListT<Image, List>::AddImage(Image* image) {
  if (!image) return kStatusBadParameter;
  if (!exclusive_ && !image->GetPooled()) {
    const gCStatus status = AddToPool(kImagePool, image);
    if (status != 0) return status;
  }
  const gCStatus status = images_.Add(image);
  if (status == 0) image->SetPooled(1);
  return status;
}

template <typename Image, typename List>
int32_t gCImageListT<Image, List>::IndexOfId(int32_t id) const {
  for (int32_t i = 0; i < images_.Count(); ++i) {
    const Image* image = images_[i];
    // Compared as unsigned, so an argument of -1 looks for the id 0xFFFFFFFF.
    if (image && image->GetId() == static_cast<uint32_t>(id)) return i;
  }
  return -1;
}

template <typename Image, typename List>
List* gCImageListT<Image, List>::Create(const gCString* name, uint32_t id, gCStream* file,
                                        ResourceIndex* index) {
  auto* list = new List();
  if (!list) return nullptr;
  const gCStatus status =
      name ? list->LoadResourceByName(*name, file, index) : list->LoadResourceById(id, file, index);
  if (status != 0) {
    // The destructor also frees the images loaded before the failure, if the list is exclusive.
    delete list;
    return nullptr;
  }
  return list;
}

template <typename Image, typename List>
List* gCImageListT<Image, List>::GetFromRes(uint32_t id, gCStream* file, ResourceIndex* index) {
  ResourceBlockHost* host = GetResourceBlockHost();
  // The pool is to own the list, so without a host nothing is loaded, even if the resource exists.
  if (!host) return nullptr;
  if (auto* found = dynamic_cast<List*>(host->FindPooledById(kListPool, id))) return found;
  List* list = Create(nullptr, id, file, index);
  if (list && host->AddPooled(kListPool, list) != 0) {
    delete list;
    return nullptr;
  }
  return list;
}

// The member bodies are in this source file and the header declares these two instantiations
// extern, so another image type needs a line in both places.
template class gCImageListT<CImage, gCImageList>;
template class gCImageListT<CImage8, gCImageList8>;
