#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "ui/packages/CKV3PackageFileGroup.h"

class CImage;
class gCStream;

// Answers the question asked before a file already there is replaced (the package owns that
// question, so that its answer reaches the installation even while the pane is busy).
class PackageQuestionListener {
 public:
  virtual ~PackageQuestionListener() = default;
  virtual void OnReplaceAnswer(bool replace) = 0;
};

// A resource package read from its file: texts, preview, identifier and groups of files. The
// groups' file bytes stay in the file; each entry knows where its bytes lie.
class CKV3PackageFile final : public gCCmdTarget {
 public:
  CKV3PackageFile();
  ~CKV3PackageFile() override;

  // True when one of the first eight chunks is the header text (either generation, any case of
  // its letters, blanks around it). The stream is rewound.
  static bool IsPackageFile(gCStream& stream);
  // Replaces groups and identifier with those of the file at `path`. 0; the open status; 6 no
  // package; 24 an unreadable chunk, a preview that does not decode, a bad identifier or none,
  // more groups, entries or longer texts than a package may hold.
  gCStatus Load(const gCFPath& path);
  // The same from an open stream (the fuzz targets and the tests read memory).
  gCStatus Load(gCStream* stream);
  // Reads only what is asked for from a package or an installed-package record; with only the
  // name asked for, stops right after the name chunk. 6 for a null stream, 24 for an unreadable
  // text or image.
  static gCStatus ReadInfo(gCStream* stream, gCString* name, gCString* byline,
                           gCString* description, CImage* preview, gCArray<gCString>* lines);

  gCString GetName() const { return name_; }
  gCString GetByline() const { return byline_; }
  gCString GetDescription() const { return description_; }
  uint32_t GetVersion() const { return version_; }
  const uint8_t* GetIdentifier() const { return identifier_; }
  // The identifier as 32 hexadecimal digits: the name of the installed-package record.
  gCString GetIdentifierText() const;
  const gCFPath& GetPath() const { return path_; }
  CImage* GetPreview() const { return preview_; }
  const gCArray<CKV3PackageFileGroup*>& Groups() const { return groups_; }

  gCCmdTarget* GetListener() const { return listener_; }
  void SetListener(gCCmdTarget* listener) { listener_ = listener; }
  void SetQuestionListener(PackageQuestionListener* listener) { question_ = listener; }
  // Asks question 3000000561 about `fileName` through the question box, owned by the package.
  gCStatus AskReplace(const gCString& fileName);

  // The answer to question 3000000561: 1 lets the installation replace the file; any other
  // answer tells the listener 0xFF001162 with code 5, which closes the installer. Always 0.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

 private:
  void DeleteGroups();
  gCStatus LoadChunks(gCStream* stream, uint64_t length);
  gCStatus LoadPreview(gCStream* stream, uint64_t offset, uint64_t length);

  uint8_t identifier_[16] = {};
  uint32_t version_ = 2;
  gCFPath path_;
  gCCmdTarget* listener_ = nullptr;
  PackageQuestionListener* question_ = nullptr;
  bool asking_ = false;
  gCArray<CKV3PackageFileGroup*> groups_;
  gCString name_;
  gCString byline_;
  gCString description_;
  CImage* preview_ = nullptr;
};
