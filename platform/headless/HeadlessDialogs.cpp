/*
 * Stands in for the user in dialogs: every request is recorded, then answered from the front of
 * its own queue. File, message and colour dialogs keep separate queues, so only the order within
 * one kind matters.
 */
#include "platform/headless/HeadlessDialogs.h"

namespace plat {

FileDialogAnswer HeadlessDialogs::Run(const FileDialogRequest& request) {
  requests_.push_back(request);
  if (answers_.empty()) return FileDialogAnswer{};
  FileDialogAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

MessageAnswer HeadlessDialogs::ShowMessage(const MessageRequest& request) {
  messages_.push_back(request);
  const MessageAnswer closed =
      request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  if (messageAnswers_.empty()) return closed;
  const MessageAnswer answer = messageAnswers_.front();
  messageAnswers_.pop_front();
  // An unfitting answer is used up all the same: Ok queued for a Yes/No box gives No.
  const bool fits = request.buttons == MessageButtons::YesNo ? answer != MessageAnswer::Ok
                                                             : answer == MessageAnswer::Ok;
  return fits ? answer : closed;
}

ColourAnswer HeadlessDialogs::ChooseColour(const ColourRequest& request) {
  colourRequests_.push_back(request);
  if (colourAnswers_.empty()) return Dialogs::ChooseColour(request);
  ColourAnswer answer = colourAnswers_.front();
  colourAnswers_.pop_front();
  // A cancelled answer hands back the colour the request came with, whatever was queued.
  if (!answer.chosen) answer.colour = request.initial;
  return answer;
}

// Unread answers go too, so none reaches a later user of the shared instance.
void HeadlessDialogs::Clear() {
  requests_.clear();
  answers_.clear();
  messages_.clear();
  messageAnswers_.clear();
  colourRequests_.clear();
  colourAnswers_.clear();
}

HeadlessDialogs& HeadlessFileDialogs() {
  static HeadlessDialogs dialogs;
  return dialogs;
}

}  // namespace plat
