/*
 * Connects the image library to the application's resource files and pools. A load or block
 * request first resolves its file and index, then finds the record by name or id; an image load
 * goes on to read the record from the file's current position and decode it. Pool requests go to
 * the application's pools by index. One static object serves both host interfaces once
 * InstallAppResourceHosts has registered it.
 */
#include "framework/shell/AppResourceHosts.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/ResourceBlock.h"

namespace {

AppResourceHosts gAppResourceHosts;

// A non-null name wins and the id is then ignored.
gCStatus Locate(gCResourceObject* object, uint32_t tag, const gCString* name, uint32_t id,
                const ResourceSource& source) {
  return name ? LocateResourceByName(object, tag, *name, source)
              : LocateResourceById(object, tag, id, source);
}

// The report carries kStatusResourceRead whatever went wrong, while the caller still gets the
// original status.
gCStatus Fail(gCStatus status, const char16_t* detail) {
  ReportError(kStatusResourceRead, gCString(detail));
  return status;
}

// A byte count past the end of the file is damage, not a reason to take that much memory.
gCStatus ReadRecordSize(gCStream* file, uint32_t* size) {
  int32_t count = 0;
  gCStatus status = file->ReadInt32(&count);
  if (status != 0) return status;
  uint64_t position = 0;
  status = file->GetPosition(&position);
  if (status != 0) return status;
  // The position was taken after the count was read, so the difference is what remains for the
  // data. In a 1000-byte file at position 900, a count of 100 passes and 101 is refused.
  const int64_t length = file->GetLength();
  if (count < 0 || length < 0 || static_cast<uint64_t>(count) > uint64_t(length) - position) {
    return kStatusResourceRead;
  }
  *size = static_cast<uint32_t>(count);
  return 0;
}

}  // namespace

gCStatus AppResourceHosts::LoadImageResource(CImageBase& image,
                                             const ImageResourceRequest& request) {
  const ResourceSource source = ResolveResourceSource(request.file, request.index);
  gCStatus status = Locate(&image, kImageTypeTag, request.name, request.id, source);
  // A record that cannot be located is returned without a report; failures from here on are
  // reported with the request's own detail text.
  if (status != 0) return status;
  uint32_t size = 0;
  status = ReadRecordSize(source.file, &size);
  if (status != 0) return Fail(status, request.sizeFailedDetail);
  gCMemFile bytes;
  // The decoder gets a stream holding just this record, so it cannot read on into the file's next
  // one. The seek puts it at the first byte before decoding.
  status = bytes.Grow(size);
  if (status == 0) status = source.file->ReadBytes(bytes.GetData(), size);
  if (status == 0) status = bytes.Seek(0);
  if (status != 0) return Fail(status, request.loadFailedDetail);
  status = LoadImageFromStream(&bytes, &image);
  if (status != 0) return Fail(status, request.loadFailedDetail);
  return 0;
}

CImageBase* AppResourceHosts::FindPooledImage(uint32_t id, uint32_t bitsPerPixel) {
  CResourcePool* pool = GetAppPool(1);
  if (!pool) return nullptr;
  for (int32_t i = 0; i < pool->Count(); ++i) {
    auto* image = dynamic_cast<CImageBase*>(pool->GetAt(i));
    // Both must match, so images sharing an id at different depths stay distinct; the first match
    // in pool order wins.
    if (image && image->GetId() == id && image->GetBitsPerPixel() == bitsPerPixel) return image;
  }
  return nullptr;
}

gCStatus AppResourceHosts::AddPooledImage(CImageBase* image) { return AddPooled(1, image); }

gCStatus AppResourceHosts::LocateBlock(gCResourceObject* object, uint32_t tag, const gCString* name,
                                       uint32_t id, gCStream* file, ResourceIndex* index,
                                       ResourceBlockSource* source) {
  const ResourceSource resolved = ResolveResourceSource(file, index);
  const gCStatus status = Locate(object, tag, name, id, resolved);
  // The caller may pass no source, and one it does pass is written only on success.
  if (status == 0 && source) {
    source->file = resolved.file;
    source->index = resolved.index;
  }
  return status;
}

gCResourceObject* AppResourceHosts::FindPooledById(int32_t pool, uint32_t id) {
  return FindResourceById(pool, id);
}

gCResourceObject* AppResourceHosts::FindPooledByName(int32_t pool, const gCString& name) {
  return FindResourceByName(pool, name);
}

gCStatus AppResourceHosts::AddPooled(int32_t pool, gCResourceObject* object) {
  CResourcePool* target = GetAppPool(pool);
  // The target is null for an index outside the pools or when no pools are installed.
  if (!target || !object) return kStatusBadParameter;
  return target->Add(object);
}

void InstallAppResourceHosts() {
  SetImageResourceLoader(&gAppResourceHosts);
  SetResourceBlockHost(&gAppResourceHosts);
}

void UninstallAppResourceHosts() {
  if (GetImageResourceLoader() == &gAppResourceHosts) SetImageResourceLoader(nullptr);
  if (GetResourceBlockHost() == &gAppResourceHosts) SetResourceBlockHost(nullptr);
}
