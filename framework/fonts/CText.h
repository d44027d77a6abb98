#pragma once
#include <cstdint>

#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class ResourceIndex;
class gCStream;

// The plain-text resource ('text'): one UTF-16 string, stored as its units and a NUL.
class CText : public gCResourceObject {
 public:
  CText();
  ~CText() override = default;

  // A null file, or the application's resource file, means that file with its index. kStatusOk;
  // kStatusBadParameter without a file; the block lookup's status; ReadText's status.
  virtual gCStatus LoadByName(const gCString& name, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadById(uint32_t id, gCStream* file, ResourceIndex* index);

  // The units from the stream's position up to a NUL, read no further than `end` (a block's
  // end). Without a NUL before `end`, or when the stream fails, "Error reading CText string."
  // is shown with kStatusResourceRead and the text stays as it was; the result is
  // kStatusResourceRead or the stream's status.
  gCStatus ReadText(gCStream* stream, uint64_t end = UINT64_MAX);

  gCString& Text() { return text_; }
  const gCString& Text() const { return text_; }

 private:
  gCString text_;
};
