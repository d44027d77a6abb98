/*
 * Builds widgets by kind tag from named resource records. A fixed table of built-in kinds and an
 * array of registered ones each pair a tag with a creator, and WidgetKindAt joins them into one
 * index range that lookups walk. ConstructWidget finds the kind, runs its creator and hands the
 * result to the parent, while ConstructWidgetFromRes first scans the file for the name to learn
 * the tag and then calls ConstructWidget. The registered array has no lock, so it must not change
 * while another thread looks kinds up.
 */
#include "framework/widgets/WidgetFactory.h"

#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CFrameWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CShadWidget.h"
#include "framework/widgets/classes/CTxWidget.h"

namespace {

// Function pointers do not convert when their return types differ, as with
// CFrameWidget::CreateByName, which returns CFrameWidget*. The captureless lambdas turn such a
// result into the CWidget* that WidgetCreator needs.
const WidgetKind kOwnKinds[] = {
    {kWidgetTypeTag, &CWidget::CreateByName, u"Widget Constructor widget create failed.",
     &kWidgetChunkTable},
    {kCoWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CCoWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor cowidget create failed.", &kCoWidgetChunkTable},
    {kImWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CImWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor imwidget create failed.", &kImWidgetChunkTable},
    {kMaskWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CMaskWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor maskwidget create failed.", &kMaskWidgetChunkTable},
    {kRoRectWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CRoRectWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor rorectwidget create failed.", &kRoRectWidgetChunkTable},
    {kFrameWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CFrameWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor framewidget create failed.", &kFrameWidgetChunkTable},
    {kShadWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CShadWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor shadwidget create failed.", &kShadWidgetChunkTable},
    {kTxWidgetTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CTxWidget::CreateByName(name, file, index);
     },
     u"Widget Constructor txwidget create failed.", &kTxWidgetChunkTable},
    {kBackdropTypeTag,
     [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
       return CBackdrop::CreateByName(name, file, index);
     },
     u"Widget Constructor backdrop create failed.", &kBackdropChunkTable},
};
constexpr int32_t kOwnKindCount = static_cast<int32_t>(std::size(kOwnKinds));

// Kinds from libraries above, registered at start-up on the main thread.
constexpr int32_t kMaxRegisteredKinds = 32;
// Entries 0 to gRegisteredCount - 1 are in use, without gaps. Each is a shallow copy, so the
// registrant's failText and chunk table must outlive the registration.
WidgetKind gRegistered[kMaxRegisteredKinds];
int32_t gRegisteredCount = 0;

bool IsOwnKind(WidgetTypeTag tag) {
  for (const WidgetKind& kind : kOwnKinds) {
    if (kind.tag == tag) return true;
  }
  return false;
}

}  // namespace

gCStatus RegisterWidgetKind(const WidgetKind& kind) {
  // A built-in tag is refused because FindWidgetKind meets the built-in entries first and would
  // never reach a registered one with the same tag.
  if (kind.tag == 0 || kind.create == nullptr || IsOwnKind(kind.tag)) return kStatusBadParameter;
  for (int32_t i = 0; i < gRegisteredCount; ++i) {
    if (gRegistered[i].tag == kind.tag) {
      gRegistered[i] = kind;
      return kStatusOk;
    }
  }
  // Tested only after the search for an existing entry, so a registered kind can still be replaced
  // when all 32 slots are taken.
  if (gRegisteredCount == kMaxRegisteredKinds) return kStatusNoMemory;
  gRegistered[gRegisteredCount++] = kind;
  return kStatusOk;
}

void UnregisterWidgetKind(WidgetTypeTag tag) {
  for (int32_t i = 0; i < gRegisteredCount; ++i) {
    if (gRegistered[i].tag != tag) continue;
    // Later entries move down one slot to keep the array packed for WidgetKindAt. A pointer
    // obtained earlier from FindWidgetKind may then show a different kind, so it must not be kept
    // across this call.
    for (int32_t j = i + 1; j < gRegisteredCount; ++j) gRegistered[j - 1] = gRegistered[j];
    --gRegisteredCount;
    return;
  }
}

int32_t WidgetKindCount() { return kOwnKindCount + gRegisteredCount; }

const WidgetKind* WidgetKindAt(int32_t index) {
  if (index < 0 || index >= WidgetKindCount()) return nullptr;
  // With the nine built-in kinds, index 8 is the last of them and index 9 is gRegistered[0].
  return index < kOwnKindCount ? &kOwnKinds[index] : &gRegistered[index - kOwnKindCount];
}

const WidgetKind* FindWidgetKind(WidgetTypeTag tag) {
  for (int32_t i = 0; i < WidgetKindCount(); ++i) {
    const WidgetKind* kind = WidgetKindAt(i);
    if (kind->tag == tag) return kind;
  }
  return nullptr;
}

CWidget* ConstructWidget(const gCString& name, WidgetTypeTag kind, CWidget* parent,
                         gCStream* file) {
  if (name.IsEmpty()) {
    ReportError(kStatusBadParameter, gCString(u"No res name in widget constructor."));
    return nullptr;
  }
  const WidgetKind* entry = FindWidgetKind(kind);
  if (entry == nullptr) {
    ReportError(kStatusCreateFailed, gCString(u"Unrecognised type in widget constructor."));
    return nullptr;
  }
  CWidget* widget = entry->create(name, file, nullptr);
  if (widget == nullptr) {
    ReportError(kStatusCreateFailed, gCString(entry->failText));
    return nullptr;
  }
  if (parent != nullptr) {
    // A non-zero status means the parent did not take the widget, so it is still owned here and
    // has to be deleted.
    if (const gCStatus status = parent->AddChild(widget, 0)) {
      ReportError(status, gCString(u"Widget Constructor parent add failed."));
      delete widget;
      return nullptr;
    }
  }
  return widget;
}

CWidget* ConstructWidgetFromRes(const gCString& name, gCStream* file) {
  if (file == nullptr) file = GetAppResources().systemFile;
  if (name.IsEmpty()) {
    ReportError(kStatusBadParameter, gCString(u"No res name in widget constructor."));
    return nullptr;
  }
  if (file == nullptr || file->Rewind() != 0) return nullptr;
  const int64_t length = file->GetLength();
  for (;;) {
    const int64_t at = file->Tell();
    if (at < 0 || at >= length) return nullptr;
    uint32_t tag = 0;
    uint32_t size = 0;
    gCStatus status = file->ReadUInt32(&tag);
    if (status == 0) status = file->ReadUInt32(&size);
    // The sum is made in 64 bits, so a size close to the u32 limit cannot wrap round to an earlier
    // offset and make the scan loop.
    const uint64_t next = static_cast<uint64_t>(at) + kResourceBlockHeaderSize + size;
    // The version block has no id or name.
    if (status == 0 && tag != kResourceVersion) {
      uint32_t id = 0;
      gCString recordName;
      status = file->ReadUInt32(&id);
      // The end of the record bounds the name, so a missing line end cannot pull in bytes of the
      // next record.
      if (status == 0) status = ReadLineField(file, &recordName, next);
      if (status == 0 && recordName == name) {
        // The creator is given the name and not this position, so the file goes back to its start
        // before the record is loaded.
        if (file->Rewind() != 0) return nullptr;
        return ConstructWidget(name, tag, nullptr, file);
      }
    }
    if (status != 0) {
      ReportError(status, gCString(u"Widget construct input error"));
      return nullptr;
    }
    // Reaching the end here means that no record has the name, which gives null without a report,
    // unlike a read error.
    if (static_cast<int64_t>(next) >= length || file->Seek(next) != 0) return nullptr;
  }
}
