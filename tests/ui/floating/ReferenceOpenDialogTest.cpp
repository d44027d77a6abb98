// "Load Reference Image" without a stream asks the file locations' open dialog (location
// 0xFF004102) through the platform's dialogs, which record each request and answer from the
// test's queue: the choice is checked to be a picture and handed on as the stream command.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ReferenceWorld.h"
#include "framework/core/gCFile.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace refopendialog {
namespace {

// What ui_.commands must hold once a chosen file has proved to be a picture.
constexpr uint32_t kCreateReferenceFromStream = 0xB2DFA1D9u;

class ReferenceOpenDialog : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    GetUiDataManagers().SetFileLocations(&locations_);
    plat::SetActiveDialogs(&dialogs_);
  }
  // Both registrations point at members of this fixture, so they are withdrawn before those
  // members are destroyed.
  void TearDown() override {
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    ReferenceWorld::TearDown();
  }
  // The output stream closes on return, so the bytes are on disk before the caller uses the path.
  std::string WritePicture(const std::string& name) {
    auto file = refworld::PictureFile(24, 16);
    const std::string path = temp_.Path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file->GetData()),
              static_cast<std::streamsize>(file->GetSize()));
    return path;
  }
  // Callers may give the words a picture's file name; notes.png shows that the content decides,
  // not the ending.
  std::string WriteWords(const std::string& name) {
    const std::string path = temp_.Path() + "/" + name;
    std::ofstream(path) << "only words, no picture";
    return path;
  }

  // Declared first and so destroyed last, after the manager and the dialogs.
  ScopedTempFolder temp_;
  CKV3FileLocationManager locations_;
  plat::HeadlessDialogs dialogs_;
  CKV3ReferenceManager manager_;
};

TEST_F(ReferenceOpenDialog, TheDialogsAnswerDecidesWhatIsOpenedAndWhatIsSaid) {
  const std::string picture = WritePicture("sketch.png");
  const std::string words = WriteWords("notes.png");
  // An answer with nothing chosen means two things: with error 0 the user cancelled, which is
  // kStatusOk, and with a nonzero error the dialog failed. The "gone" path is never written, so it
  // fails on opening, before the picture check.
  const struct {
    const char* name;
    bool chosen;
    uint32_t error;
    std::string path;
    gCStatus result;
    bool handedOn;
  } cases[] = {
      {"cancelled", false, 0, "", kStatusOk, false},
      {"a picture", true, 0, picture, kStatusOk, true},
      {"no picture", true, 0, words, kReferenceNotAnImage, false},
      {"gone", true, 0, temp_.Path() + "/gone.png", kReferenceNotOpened, false},
      {"dialog failed", false, 0xFFFFu, "", kReferenceDialogFailed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests and commands pile up from row to row, so both are emptied before each answer is
    // queued.
    dialogs_.Clear();
    ui_.commands.clear();
    plat::FileDialogAnswer answer;
    answer.chosen = c.chosen;
    answer.error = c.error;
    answer.path = c.path;
    answer.filterIndex = 1;
    dialogs_.QueueAnswer(answer);
    EXPECT_EQ(manager_.OpenReferenceFile(nullptr), c.result);
    // Exactly one dialog per call: neither a refusal nor a failure asks the user again.
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].kind, plat::FileDialogKind::Open);
    EXPECT_EQ(ui_.commands, c.handedOn ? std::vector<uint32_t>{kCreateReferenceFromStream}
                                       : std::vector<uint32_t>{});
  }
}

}  // namespace
}  // namespace refopendialog
