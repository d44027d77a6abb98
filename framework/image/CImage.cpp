/*
 * Manages the pixel block of an image through its life: allocation, locking, the trade for a
 * run-length copy and back, and loading through an installed loader. Creation in any depth ends in
 * CreateBlock, which drops the old content, fixes the shape and only then allocates. An allocated
 * image holds either a pixel block or, after Compress, a coded plane; the allocated flag stays set
 * in both states, so a null pixel pointer alone does not mean an empty image. Resource loads need
 * SetImageResourceLoader to have been called first.
 */
#include "framework/image/CImage.h"

#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CRLE.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/PixelCopy.h"

int64_t ImageRowBytes(uint32_t bytesPerPixel, int64_t width, bool padToFour) {
  const int64_t bytes = static_cast<int64_t>(bytesPerPixel) * width;
  // Rounds up to a multiple of 4: five pixels of 3 bytes make 15, stored as 16.
  return padToFour ? (bytes + 3) / 4 * 4 : bytes;
}

// ---- CImageBase ----

CImageBase::CImageBase(uint32_t bitsPerPixel, bool dib)
    : gCResourceObject(kImageTypeTag), bitsPerPixel_(bitsPerPixel), isDIB_(dib ? 1 : 0) {}

CImageBase::~CImageBase() { CImageBase::Free(); }

// Width and height survive, so IsAllocated() and not the size tells whether there is content.
void CImageBase::Free() {
  ReleasePixelBlock();
  allocated_ = 0;
}

// Leaves allocated_ alone on purpose: Compress relies on it to keep the image allocated while the
// plane holds the pixels.
void CImageBase::ReleasePixelBlock() {
  if (pixels_) gCFree(pixels_);
  pixels_ = nullptr;
}

gCStatus CImageBase::AllocatePixelBlock(uint64_t bytes) {
  // The old block goes before the new one is requested, so a failure leaves no pixels and nothing
  // can be carried over from old to new.
  ReleasePixelBlock();
  if (bytes > kMaxImageBytes) return kStatusNoMemory;
  pixels_ = static_cast<uint8_t*>(gCAlloc(bytes));
  return pixels_ ? kStatusOk : kStatusNoMemory;
}

gCStatus CImageBase::Resize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) {
    Clear();
    return kStatusOk;
  }
  return Create(width, height);
}

int64_t CImageBase::GetStride() const { return ImageRowBytes(bytesPerPixel_, width_, isDIB_); }

// The position is not checked and must lie inside the image. For 24-bit pixels five wide, with a
// stride of 16, the point (2, 3) is 2 * 3 + 3 * 16 = 54 bytes in.
gCStatus CImageBase::Lock(uint8_t** first, const IPoint* at) {
  *first = nullptr;
  if (!allocated_) return 1;
  // Success with a null pixel is the state of a compressed image; callers have to test the pointer
  // as well as the status.
  if (!pixels_) return kStatusOk;
  *first = at ? pixels_ + static_cast<ptrdiff_t>(at->x) * bytesPerPixel_ +
                    static_cast<ptrdiff_t>(at->y) * stride_
              : pixels_;
  return kStatusOk;
}

gCStatus CImageBase::Unlock(const IRect*) { return kStatusOk; }

// Must run after each change of width or depth, since locks hand out these stored values.
// GetStride is virtual, so the padding of 24-bit rows is included.
void CImageBase::KeepRowValues() {
  // A shape past the block cap is never allocated, so it never locks.
  const int64_t stride = GetStride();
  const bool fits = stride >= 0 && stride <= static_cast<int64_t>(kMaxImageBytes);
  stride_ = fits ? static_cast<int32_t>(stride) : 0;
  // Counts padding as pixels where whole ones fit: an 8-bit DIB five wide has a stride of 8 and 8
  // pixels per row, while 24-bit rows of 16 bytes give 5.
  pixelsPerRow_ = fits && bytesPerPixel_ ? static_cast<int32_t>(stride / bytesPerPixel_) : 0;
}

void CImageBase::Clear() {
  if (!pixels_) return;
  // Takes the size from the current shape, so the shape must match the block; row padding is
  // cleared too.
  std::memset(pixels_, 0, static_cast<size_t>(GetStride() * height_));
}

gCStatus CImageBase::CreateBlock(int32_t width, int32_t height) {
  // The virtual call also deletes a run-length copy, which would otherwise outlive the shape it
  // was coded for.
  Free();
  // Set before SetSize, which works out the stride from it.
  bytesPerPixel_ = bitsPerPixel_ / 8;
  if (width < 0 || height < 0) {
    SetSize(0, 0);
    return kStatusBadParameter;
  }
  SetSize(width, height);
  // Wide arithmetic: a stride times a height past the cap must be refused, not wrapped.
  const int64_t stride = GetStride();
  // With the stride capped first, stride times height stays below 2^62 and cannot wrap.
  // AllocatePixelBlock then refuses the product: 100000 x 100000 at 4 bytes is 40000000000, which
  // in 32 bits would wrap to 1345294336 and pass the cap.
  if (stride > static_cast<int64_t>(kMaxImageBytes)) return kStatusNoMemory;
  const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  const gCStatus status = AllocatePixelBlock(bytes);
  if (status != 0) return status;
  Clear();
  // Set last, so a failure at any earlier step leaves an image that refuses to lock.
  allocated_ = 1;
  return kStatusOk;
}

gCStatus CImageBase::Create(int32_t width, int32_t height) {
  if (isDIB_) return CreateDIB(width, height);
  return CreateBlock(width, height);
}

gCStatus CImageBase::CreateDIB(int32_t width, int32_t height) {
  // Comes before the block is made because the stride depends on it. The flag persists, so a later
  // Create makes a DIB again.
  isDIB_ = 1;
  return CreateBlock(width, height);
}

// ---- Run-length copies of CImage and CImage8 ----

namespace {

// Takes the pointer by reference so that the owner's own pointer becomes null; IsCompressed and a
// later delete depend on that.
template <typename Plane>
void DeletePlane(Plane*& plane) {
  delete plane;
  plane = nullptr;
}

// Each depth measures and codes with its own plane's operations.
uint64_t MeasureForPlane(const CRLE*, CImageBase* image) { return CRLE::MeasureImage(image); }
uint64_t MeasureForPlane(const CRLE8*, CImageBase* image) { return CRLE8::MeasureImage(image); }
// Codes into a block of the size already measured, so the image is walked once to measure
// and once to code (the planes' own Encode measures again).
gCStatus EncodeForPlane(CRLE& plane, CImageBase* image, uint64_t units) {
  // The navigator unlocks when this function returns, before Compress releases the pixels it
  // points to.
  CImNav nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // EncodeRows writes into the existing block and takes its size as the limit, so the block must
  // be sized first. The measured count already includes the spare unit the reader needs after the
  // last packet.
  if (!plane.SetSize(units, 1)) return kStatusNoMemory;
  return plane.EncodeRows(nav);
}
gCStatus EncodeForPlane(CRLE8& plane, CImageBase* image, uint64_t units) {
  CImNav8 nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  if (!plane.SetSize(units, 1)) return kStatusNoMemory;
  return plane.EncodeRows8(nav);
}

// The two failure details of a depth's resource loads.
struct LoadDetails {
  const char16_t* sizeFailed;
  const char16_t* loadFailed;
};
// Only the pointer's type matters, to choose the overload; it is usually null when a load asks.
LoadDetails DetailsForPlane(const CRLE*) {
  return {u"Image load size failed.", u"Image failed to load from resources."};
}
LoadDetails DetailsForPlane(const CRLE8*) {
  return {u"Image8 load size failed.", u"Image8 failed to load from resources."};
}

// The loader the shell installed does the reading.
gCStatus LoadThroughShell(CImageBase& image, const gCString* name, uint32_t id, gCStream* file,
                          ResourceIndex* index, const LoadDetails& details) {
  ImageResourceLoader* loader = GetImageResourceLoader();
  if (!loader) return kStatusBadParameter;
  ImageResourceRequest request;
  // A null name marks a load by id; a load by name passes id 0. The request only borrows these
  // pointers for the length of the call.
  request.name = name;
  request.id = id;
  request.file = file;
  request.index = index;
  request.sizeFailedDetail = details.sizeFailed;
  request.loadFailedDetail = details.loadFailed;
  return loader->LoadImageResource(image, request);
}

// Not owned: nothing here deletes it, so whoever installs a loader must keep it alive while images
// may load.
ImageResourceLoader* gImageResourceLoader = nullptr;

// Takes over the new image: it comes back loaded or is deleted, so callers get null and have
// nothing to clean up. A null image passes straight through.
template <typename Image>
Image* LoadNew(Image* image, const gCString* name, uint32_t id, gCStream* file,
               ResourceIndex* index) {
  if (!image) return nullptr;
  const gCStatus status = name ? image->LoadResourceByName(*name, file, index)
                               : image->LoadResourceById(id, file, index);
  if (status != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

template <typename Image>
Image* FindOrLoadPooled(uint32_t id, gCStream* file, ResourceIndex* index, uint32_t bits) {
  ImageResourceLoader* loader = GetImageResourceLoader();
  if (!loader) return nullptr;
  // The cast turns down a pooled image of another class, which then counts as not found.
  if (auto* found = dynamic_cast<Image*>(loader->FindPooledImage(id, bits))) return found;
  Image* image = Image::CreateFromResource(id, file, index);
  if (!image) return nullptr;
  // From here on the pool owns the image; if the pool refuses it, nobody else holds it and it must
  // be deleted.
  if (loader->AddPooledImage(image) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace

void SetImageResourceLoader(ImageResourceLoader* loader) { gImageResourceLoader = loader; }
ImageResourceLoader* GetImageResourceLoader() { return gImageResourceLoader; }

// The copy has to be deleted here because the base destructor calls its own Free, not the override
// below.
template <typename Plane>
CRunLengthImage<Plane>::~CRunLengthImage() {
  DeletePlane(runLengthCopy_);
}

template <typename Plane>
void CRunLengthImage<Plane>::Free() {
  DeletePlane(runLengthCopy_);
  CImageBase::Free();
}

template <typename Plane>
bool CRunLengthImage<Plane>::IsCompressed() const {
  // A plane alone is not enough: while Compress is measuring, the plane exists but holds no coded
  // rows.
  return runLengthCopy_ && runLengthCopy_->IsCoded();
}

template <typename Plane>
gCStatus CRunLengthImage<Plane>::Compress() {
  if (IsDIB() || IsCompressed()) return kStatusOk;
  DeletePlane(runLengthCopy_);
  runLengthCopy_ = new Plane();
  if (!runLengthCopy_) return kStatusNoMemory;
  // An image that cannot be locked, or is under 9 pixels on a side, measures as width times height
  // and so fails the limit below.
  const uint64_t n = MeasureForPlane(runLengthCopy_, this);
  // For 10 x 10 pixels the limit is 80 units. In a 32-bit image of one colour, 10 row offsets, 10
  // runs of 2 units and the spare unit make 31, so it is coded; at 80 or more the pixels stay and
  // the call still succeeds.
  if (static_cast<int64_t>(n) >= RunLengthCodeLimit(GetWidth(), GetHeight())) {
    DeletePlane(runLengthCopy_);
    return kStatusOk;
  }
  const gCStatus status = EncodeForPlane(*runLengthCopy_, this, n);
  // The pixel block has not been touched yet, so the image remains usable after a failed coding.
  if (status != 0) {
    DeletePlane(runLengthCopy_);
    return status;
  }
  // The plane now holds the pixels; the image stays allocated without a block.
  ReleasePixelBlock();
  return kStatusOk;
}

template <typename Plane>
gCStatus CRunLengthImage<Plane>::Decompress() {
  if (IsDIB() || !IsCompressed()) return kStatusOk;
  using Unit = decltype(runLengthCopy_->ReadNext());
  const uint64_t width = static_cast<uint64_t>(GetWidth());
  const uint64_t height = static_cast<uint64_t>(GetHeight());
  // Rows are packed without padding, which matches the stored stride because a DIB never gets this
  // far. On failure the plane is still there and the image stays compressed.
  if (AllocatePixelBlock(sizeof(Unit) * width * height) != 0) return kStatusNoMemory;
  Unit* out = reinterpret_cast<Unit*>(GetPixels());
  // The block arrives uncleared; DecodeRow fills each row to its full width, with zeros where
  // packets end early.
  for (int32_t y = 0; y < GetHeight(); ++y)
    runLengthCopy_->DecodeRow(y, out + static_cast<uint64_t>(y) * width);
  // Only now may the plane go, as it was the sole source of the pixels.
  DeletePlane(runLengthCopy_);
  return kStatusOk;
}

template <typename Plane>
gCStatus CRunLengthImage<Plane>::LoadResourceByName(const gCString& name, gCStream* file,
                                                    ResourceIndex* index) {
  return LoadThroughShell(*this, &name, 0, file, index, DetailsForPlane(runLengthCopy_));
}

template <typename Plane>
gCStatus CRunLengthImage<Plane>::LoadResourceById(uint32_t id, gCStream* file,
                                                  ResourceIndex* index) {
  return LoadThroughShell(*this, nullptr, id, file, index, DetailsForPlane(runLengthCopy_));
}

// The member templates are defined in this file only, so another plane type needs its own
// instantiation here as well as its own overloads of the helpers above.
template class CRunLengthImage<CRLE>;
template class CRunLengthImage<CRLE8>;

// ---- CImage ----

CImage::CImage(bool dib) : CRunLengthImage(32, dib) {}

CImage::CImage(int32_t width, int32_t height, bool dib) : CRunLengthImage(32, dib) {
  (void)Create(width, height);  // constructors have no status; IsAllocated() tells
}

// The copy is never a DIB, even when the source is one, so its rows are unpadded and it can be
// compressed.
CImage::CImage(const CImageBase& other) : CRunLengthImage(32, false) {
  if (!other.IsAllocated()) return;
  if (Create(other.GetWidth(), other.GetHeight()) != 0) return;
  (void)ConvertImage(this, &other);  // the same sizes: conversion cannot fail
}

CImage* CImage::CreateFromResourceByName(const gCString& name, gCStream* file,
                                         ResourceIndex* index) {
  return LoadNew(new CImage(), &name, 0, file, index);
}

CImage* CImage::CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index) {
  return LoadNew(new CImage(), nullptr, id, file, index);
}

CImage* CImage::Get(uint32_t id, gCStream* file, ResourceIndex* index) {
  return FindOrLoadPooled<CImage>(id, file, index, 32);
}

// ---- CImage8 ----

CImage8::CImage8() : CRunLengthImage(8, false) {}

CImage8::CImage8(int32_t width, int32_t height) : CRunLengthImage(8, false) {
  (void)Create(width, height);  // constructors have no status; IsAllocated() tells
}

namespace {
// 8-bit images loaded from resources start from a 10 x 10 block.
CImage8* NewLoadableImage8() {
  CImage8* image = new CImage8();
  // A failed block gives null, which LoadNew passes on as a failed load.
  if (image && image->Create(10, 10) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}
}  // namespace

CImage8* CImage8::CreateFromResourceByName(const gCString& name, gCStream* file,
                                           ResourceIndex* index) {
  return LoadNew(NewLoadableImage8(), &name, 0, file, index);
}

CImage8* CImage8::CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index) {
  return LoadNew(NewLoadableImage8(), nullptr, id, file, index);
}

CImage8* CImage8::Get(uint32_t id, gCStream* file, ResourceIndex* index) {
  return FindOrLoadPooled<CImage8>(id, file, index, 8);
}

// ---- CImage16 and CImage24 ----

namespace {
// The status says success although nothing was loaded and the image is unchanged; the reported
// error is the only sign.
gCStatus RefuseResource(const char16_t* detail) {
  ReportError(kStatusNotWritten, gCString(detail));
  return kStatusOk;
}
}  // namespace

CImage16::CImage16(bool dib) : CImageBase(16, dib) {}

CImage16::CImage16(int32_t width, int32_t height, bool dib) : CImageBase(16, dib) {
  (void)Create(width, height);  // constructors have no status; IsAllocated() tells
}

gCStatus CImage16::LoadResourceByName(const gCString&, gCStream*, ResourceIndex*) {
  return RefuseResource(u"CImage16::GetFromRes");
}

gCStatus CImage16::LoadResourceById(uint32_t, gCStream*, ResourceIndex*) {
  return RefuseResource(u"CImage16::GetFromRes");
}

CImage24::CImage24(bool dib) : CImageBase(24, dib) {}

// Pads whether or not the DIB flag is set. Allocation, clearing and the stored row values reach
// this through the virtual call, so they all agree on the padded rows.
int64_t CImage24::GetStride() const { return ImageRowBytes(3, GetWidth(), true); }

gCStatus CImage24::LoadResourceByName(const gCString&, gCStream*, ResourceIndex*) {
  return RefuseResource(u"CImage24::GetFromRes");
}

gCStatus CImage24::LoadResourceById(uint32_t, gCStream*, ResourceIndex*) {
  return RefuseResource(u"CImage24::GetFromRes");
}
