#pragma once
#include <deque>
#include <vector>

#include "platform/Dialogs.h"

namespace plat {

// Dialogs without a screen: each request is recorded and answered from a queue the test fills;
// with the queue empty the user cancels, and closes message boxes.
class HeadlessDialogs final : public Dialogs {
 public:
  FileDialogAnswer Run(const FileDialogRequest& request) override;
  MessageAnswer ShowMessage(const MessageRequest& request) override;
  ColourAnswer ChooseColour(const ColourRequest& request) override;

  void QueueAnswer(FileDialogAnswer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<FileDialogRequest>& Requests() const { return requests_; }
  // An answer that does not fit the box's buttons is taken as closing it.
  void QueueMessageAnswer(MessageAnswer answer) { messageAnswers_.push_back(answer); }
  const std::vector<MessageRequest>& Messages() const { return messages_; }
  // With no answer queued the chooser is cancelled.
  void QueueColourAnswer(ColourAnswer answer) { colourAnswers_.push_back(answer); }
  const std::vector<ColourRequest>& ColourRequests() const { return colourRequests_; }
  void Clear();

 private:
  std::vector<FileDialogRequest> requests_;
  std::deque<FileDialogAnswer> answers_;
  std::vector<MessageRequest> messages_;
  std::deque<MessageAnswer> messageAnswers_;
  std::vector<ColourRequest> colourRequests_;
  std::deque<ColourAnswer> colourAnswers_;
};

// The headless backend's dialogs.
HeadlessDialogs& HeadlessFileDialogs();

}  // namespace plat
