/*
 * Stands in for the engine around the gradient managers, so tests can run them alone.
 * FakeGradientEngine answers each request from public fields a test sets beforehand and notes the
 * arguments in others it reads afterwards; FakeLibrary does the same for the library the engine
 * makes. The inline helpers build gradient points and move bytes and text between the framework's
 * types and the standard ones.
 */
#pragma once
// The gradient tests' fake engine and small builders, shared by their files.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientEngine.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "support/ImageFileFixtures.h"
#include "support/ScopedEnvironment.h"

namespace gradienttest {

using imagefiles::Bytes;
using imagefiles::ByteWriter;

// One message passed to ForwardToEngine, kept in the order of sending.
struct Sent {
  uint32_t id;
  uint64_t a;
  uint64_t b;
};

// Keeps what Init was given and returns the status chosen at construction, so a test can make the
// binding fail.
class FakeLibrary final : public GradientLibrary {
 public:
  explicit FakeLibrary(gCStatus initStatus) : initStatus_(initStatus) {}
  gCStatus Init(const gCFolderRef& folder, const gCFolderRef& defaultFolder,
                bool (*isItem)(gCStream*), uint32_t stateRecord) override {
    folder.GetPath(&folderText);
    defaultFolder.GetPath(&defaultText);
    test = isItem;
    record = stateRecord;
    return initStatus_;
  }
  // Writes a fixed word that tests look for in the settings output.
  gCStatus Save(gCStream* stream) override { return stream->WriteUInt32(0x4C494252u); }

  gCString folderText, defaultText;
  bool (*test)(gCStream*) = nullptr;
  uint32_t record = 0;

 private:
  gCStatus initStatus_;
};

// Answers as the engine object would, and remembers what it was asked.
class FakeGradientEngine final : public GradientEngine {
 public:
  GradientColours GetColours() override { return colours; }
  // The message is noted before it is routed, so messages sent while it is handled come later in
  // the list. Only a current-gradient message goes back to the manager, always as a set, and its
  // result is returned.
  int64_t ForwardToEngine(uint32_t id, uint64_t a, uint64_t b) override {
    sent.push_back({id, a, b});
    if (route && id == kMsgCurrentGradient) return route->HandleMessage(id, a, b, 1);
    return 0;
  }
  gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out) override {
    // Noted before the status check, so the location is known even when the request fails.
    askedLocation = location;
    if (folderStatus != kStatusOk) return folderStatus;
    return out->SetPath(gCString(u"/gradients/user/"));
  }
  gCStatus GetDefaultFolder(uint32_t, gCFolderRef* out, uint32_t create) override {
    askedCreate = create;
    return out->SetPath(gCString(u"/gradients/program/"));
  }
  gCStatus ShowOpenDialog(uint32_t location, gCFRef* out) override {
    askedLocation = location;
    // Without a prepared answer the dialog returns kStatusHandled and leaves out untouched.
    if (dialogAnswer.empty()) return kStatusHandled;
    gCString text;
    (void)text.AssignUtf8(dialogAnswer.c_str());
    return out->SetPath(text);
  }
  std::unique_ptr<GradientLibrary> MakeLibrary() override {
    if (!makeLibrary) return nullptr;
    auto library = std::make_unique<FakeLibrary>(libraryInit);
    // The caller takes ownership, so lastLibrary is valid only while that owner keeps the library.
    lastLibrary = library.get();
    return library;
  }
  uint32_t IsScriptRecording() override { return recording; }
  gCStatus RecordCurrentGradient(const CGradientDef& gradient) override {
    // The name is noted even when recordStatus is a failure, so a test can check both.
    recordedGradients.push_back(gradient.GetName().ToUtf8().CStr());
    return recordStatus;
  }
  gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) override {
    // Notes the image's width, or -1 for a texture without an image.
    recordedTextures.push_back(texture.image ? texture.image->GetWidth() : -1);
    return recordStatus;
  }
  // Hands out takenNames from the front until they run out, then makes unique names in the
  // temporary folder: the prefix "A" first gives A_1.tmp, then A_2.tmp.
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override {
    std::string name;
    if (!takenNames.empty()) {
      name = takenNames.front();
      takenNames.erase(takenNames.begin());
    } else {
      name =
          folder.Path() + "/" + prefix.ToUtf8().CStr() + "_" + std::to_string(++counter) + ".tmp";
    }
    names.push_back(name);
    gCString text;
    (void)text.AssignUtf8(name.c_str());
    return out->SetPath(text);
  }

  // Red first and blue second, so a test can tell from one channel which end of a pointless
  // gradient it got.
  GradientColours colours{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  std::vector<Sent> sent;
  // Null by default, in which case forwarded messages are noted and answered with 0.
  CGradientManager* route = nullptr;
  gCStatus folderStatus = kStatusOk;
  uint32_t askedLocation = 0;
  uint32_t askedCreate = 0;
  std::string dialogAnswer;
  bool makeLibrary = true;
  gCStatus libraryInit = kStatusOk;
  FakeLibrary* lastLibrary = nullptr;
  uint32_t recording = 0;
  gCStatus recordStatus = kStatusOk;
  std::vector<std::string> recordedGradients;
  std::vector<int32_t> recordedTextures;
  ScopedTempFolder folder;
  // Names handed out first, before the folder's own.
  std::vector<std::string> takenNames;
  std::vector<std::string> names;
  int counter = 0;
};

// By default the point uses its own colour, so r, g and b count; pass another source to change
// that.
inline KVGradientPoint ColourAt(float position, float r, float g, float b, float midpoint = 0.5f,
                                uint32_t source = kGradientOwnColour) {
  KVGradientPoint point;
  point.position = position;
  point.midpoint = midpoint;
  point.colourSource = source;
  point.red = r;
  point.green = g;
  point.blue = b;
  return point;
}

inline KVAlphaPoint AlphaAt(float position, float alpha, float midpoint = 0.5f) {
  KVAlphaPoint point;
  point.position = position;
  point.midpoint = midpoint;
  point.alpha = alpha;
  return point;
}

// ASSERT_EQ needs a void function. A failure here ends this helper only, and the calling test goes
// on.
inline void AddColour(CGradientDef& gradient, const KVGradientPoint& point) {
  ASSERT_EQ(gradient.ColourPoints().AddKey(point), kStatusOk);
}
inline void AddAlpha(CGradientDef& gradient, const KVAlphaPoint& point) {
  ASSERT_EQ(gradient.AlphaPoints().AddKey(point), kStatusOk);
}

// Writes the float's bit pattern, so 1.0f becomes 0x3F800000, and returns the writer for chaining.
inline ByteWriter& F32(ByteWriter& w, float value) { return w.U32(std::bit_cast<uint32_t>(value)); }

inline Bytes MemBytes(gCMemFile& stream) { return imagefiles::StreamBytes(stream); }

inline void Put(gCMemFile& stream, const Bytes& bytes) { imagefiles::Fill(stream, bytes, 0); }

// The copy into std::string is made before the temporary from ToUtf8 is destroyed, so the result
// stays valid.
inline std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

}  // namespace gradienttest
