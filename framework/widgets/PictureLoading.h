#pragma once
#include <cstdint>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/WidgetDataBlock.h"

// Image, mask and text-and-image widgets name their pictures in a block alike and load them the
// same way after it, with 32-bit or 8-bit images and their own report texts.

namespace pictureloading {

// Shared pictures live in the application's image pool, which owns them.
inline constexpr int32_t kPicturePool = 1;

struct Texts {
  const char16_t* listLoad;
  const char16_t* listAssign;
  const char16_t* frameChange;
  const char16_t* privateLoad;
  const char16_t* sharedLoad;
  const char16_t* assign;
};

// One picture chunk's value into the holder.
inline gCStatus Apply(uint32_t tag, const WidgetChunkValue& value,
                      CImWidget::CImWidgetDataHolder& data) {
  const uint32_t on = value.word == 1 ? 1u : 0u;
  switch (tag) {
    case WidgetTag("imag"):
      return data.imageName.Assign(value.text);
    case WidgetTag("imls"):
      return data.listName.Assign(value.text);
    case WidgetTag("imlx"):
      data.frame = static_cast<int32_t>(value.word);
      break;
    case WidgetTag("imsh"):
      data.shared = on;
      break;
    case WidgetTag("stim"):
      data.sizeToImage = on;
      break;
    case WidgetTag("imcm"):
      data.compress = on;
      break;
    default:
      break;
  }
  return kStatusOk;
}

// The list or the picture the holder names, from the same file, given to the widget.
template <typename Image, typename List, typename W>
gCStatus Load(W& widget, CImWidget::CImWidgetDataHolder& holder, gCStream* stream,
              const Texts& texts) {
  const auto report = [](gCStatus code, const char16_t* text) {
    ReportError(code, gCString(text));
  };
  if (holder.imageName.IsEmpty()) {
    if (holder.listName.IsEmpty()) return kStatusOk;
    List* list = List::CreateFromResourceByName(holder.listName, stream, nullptr);
    if (list == nullptr) {
      report(kStatusCreateFailed, texts.listLoad);
      return kStatusResourceRead;
    }
    if (const gCStatus status = widget.SetImageList(list)) {
      delete list;
      report(kStatusCreateFailed, texts.listAssign);
      return status;
    }
    if (const gCStatus status = widget.ShowFrame(holder.frame, 0, 0)) {
      report(kStatusCreateFailed, texts.frameChange);
      return status;
    }
    return kStatusOk;
  }
  Image* image = nullptr;
  if (holder.shared != 0) {
    image = dynamic_cast<Image*>(FindResourceByName(kPicturePool, holder.imageName));
    if (image == nullptr) {
      image = Image::CreateFromResourceByName(holder.imageName, stream, nullptr);
      CResourcePool* pool = GetAppPool(kPicturePool);
      if (image == nullptr || pool == nullptr || pool->Add(image) != 0) {
        delete image;
        report(kStatusResourceNotFound, texts.sharedLoad);
        return kStatusResourceRead;
      }
    }
  } else {
    image = Image::CreateFromResourceByName(holder.imageName, stream, nullptr);
    if (image == nullptr) {
      report(kStatusCreateFailed, texts.privateLoad);
      return kStatusResourceRead;
    }
  }
  if (const gCStatus status = widget.SetImage(image, 0, 0)) {
    if (image->GetPooled() == 0) delete image;
    report(kStatusCreateFailed, texts.assign);
    return status;
  }
  return holder.compress != 0 ? widget.CompressImage() : kStatusOk;
}

}  // namespace pictureloading
