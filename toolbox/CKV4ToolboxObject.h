#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "toolbox/ToolboxIds.h"

class CImWidget;
class CTextList;
class gCStream;

// One thing the user keeps in the toolbox. It holds only what finds that thing again, plus a
// thumbnail where the thing cannot draw one itself; the toolbox's holders own every object.
class CKV4ToolboxObject : public gCCmdTarget {
 public:
  ~CKV4ToolboxObject() override = default;
  CKV4ToolboxObject(const CKV4ToolboxObject&) = delete;
  CKV4ToolboxObject& operator=(const CKV4ToolboxObject&) = delete;

  // The process-wide counter every object takes its id from; ids are never stored.
  static uint32_t PeekIdCounter();

  virtual gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw);
  virtual gCStatus PrepareThumbnail(CImWidget* widget, const IRect* box);
  virtual gCString GetName();
  // What the object shows when the user gave it no name: by default its name.
  virtual gCString GetDefaultName() { return GetName(); }
  virtual uint32_t CanRename() { return 1; }
  virtual gCStatus Activate() { return kStatusOk; }
  // kStatusHandled when a menu was built.
  virtual gCStatus BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                             gCArray<uint32_t>* disabled);
  // With a null target the stencil or reference is looked up by id.
  virtual gCStatus GetMenuStates(gCArray<uint32_t>* ticked, gCArray<uint32_t>* disabled,
                                 gCCmdTarget* target);
  // Compared only with objects of the same holder, so the kind is taken as equal.
  virtual uint32_t IsSameAs(CKV4ToolboxObject& other);
  virtual uint32_t IsOwned() { return 1; }
  // The kind's own fields (tags 1000 and up).
  virtual gCStatus Write(gCStream* stream);
  virtual gCStatus Read(uint32_t tag, int64_t size, gCStream* stream);

  // The name when the user gave one, else what the object stands for.
  gCString GetDisplayName();
  // Ignored by kinds that cannot be renamed; an empty text empties the name.
  void SetName(const gCString& text);
  // The name record, the workbench position and the kind's fields.
  gCStatus WriteRecord(gCStream* stream);
  gCStatus ReadRecord(gCStream* stream);
  gCStatus PinToWorkbench();
  gCStatus UnpinFromWorkbench();

  uint32_t GetKind() const { return kind_; }
  uint32_t GetId() const { return id_; }
  const gCString& GetOwnName() const { return name_; }
  int32_t GetWorkbenchPosition() const { return position_; }
  void SetWorkbenchPosition(int32_t position) { position_ = position; }

  // A hash of what IsSameAs compares, texts folded as it folds them: objects of one kind that
  // IsSameAs finds equal have equal keys, so a holder compares only objects with the key.
  // Kept until a compared field changes.
  uint64_t GetSameKey() {
    if (!sameKeyKnown_) {
      sameKey_ = ComputeSameKey();
      sameKeyKnown_ = true;
    }
    return sameKey_;
  }
  // Counts the changes of compared fields of objects a holder holds: a holder's key index
  // built at another count is rebuilt before it is used.
  static uint64_t HeldKeyChanges();

 protected:
  explicit CKV4ToolboxObject(uint32_t kind);

  // Every kind that compares fields hashes them here; the base compares none.
  virtual uint64_t ComputeSameKey() { return 0; }
  // Called by every change of a field IsSameAs compares.
  void ForgetSameKey();

  uint32_t kind_ = tbx::kNoKind;
  uint32_t id_ = 0;
  gCString name_;
  int32_t position_ = -1;

 private:
  friend class CKV4ToolboxObjectHolder;

  uint64_t sameKey_ = 0;
  bool sameKeyKnown_ = false;
  bool held_ = false;
};

// Texts compare without regard to ASCII letter case; two empty texts are equal.
bool ToolboxTextsEqual(const gCString& a, const gCString& b);
// A hash of the text as ToolboxTextsEqual compares it (ASCII case folded), mixed into `seed`.
uint64_t ToolboxTextKey(uint64_t seed, const gCString& text);
// A number mixed into a key.
uint64_t ToolboxNumberKey(uint64_t seed, uint64_t value);
// Part `part` of an application string; empty without the application.
gCString ToolboxString(uint32_t id, uint32_t part);
// Every part of an application string.
gCString ToolboxWholeString(uint32_t id);
// The pointer form of a message parameter.
inline uint64_t ToolboxPtr(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
