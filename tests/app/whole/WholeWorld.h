#pragma once
// What the walk and the failure paths share: the program started on the walk's own X server with
// a home of the case's own, and the steps a person takes through the menu bar and the file
// dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "WholeLayout.h"
#include "WholeSession.h"
#include "support/ChildProgram.h"

namespace whole {

// The main window's region where the painting shows and no pod, pop-up or bar stands, for
// comparisons between two shots.
Box CanvasRegion(const Window& main);

class WholeWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program and waits for its first canvas frame: the main window shows paper in
  // its middle third, and has drawn all it will.
  void Start(const char* shotName);
  // Opens the File menu from the menu bar and clicks the entry with that text.
  void FileMenu(const std::u16string& entry, const char* shotName);
  // Waits for the file dialog, types the path as a person does and confirms it.
  void AnswerFileDialog(const std::string& path, bool saving, const char* shotName);
  // Quits through the File menu; the exit status within the limit.
  int QuitThroughMenu(const char* shotName);

  Shot Settled() { return session_->CaptureSettled(kStepLimit); }
  // The hand leaves the painting area after a stroke ending at `strokeEnd`; the picture once
  // the brush outline has left that end. Loaded, two equal shots came before the program had
  // taken the move, and the outline stood in the picture later shots are compared with.
  Shot MoveOffAfterStroke(const Shot& stroked, Point strokeEnd);
  void Keep(const Shot& shot, const char* name) { screens_->Save(shot, name); }

  testsupport::ScratchFolder scratch_;
  std::string home_;
  std::string program_;
  Layout layout_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<ScreenFolder> screens_;
};

}  // namespace whole
