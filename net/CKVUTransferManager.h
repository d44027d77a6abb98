#pragma once
#include <cstdint>

#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/CTimer.h"
#include "net/CFileData.h"
#include "net/CKVUHTTPSession.h"

// The update client the engine owns: it sends the update check, polls its session from the
// engine's tick, reads the server's answer and hands the interface a CKV3NewsBundle. Three
// further modes read an update list, take a downloaded file and save the updater program.
// Main thread only.
class CKVUTransferManager : public gCCmdTarget, public EngineUpdateClient {
 public:
  // The manager's state. 0, 2 and 3 are the download modes, which nothing in the program
  // enters yet; their requests are still to be designed.
  static constexpr int32_t kNeverStarted = -1;
  static constexpr int32_t kReadingUpdateList = 0;
  static constexpr int32_t kChecking = 1;
  static constexpr int32_t kTakingDownload = 2;
  static constexpr int32_t kSavingUpdater = 3;
  static constexpr int32_t kFailed = 4;
  static constexpr int32_t kFinished = 5;

  // The largest answer to a check that is read.
  static constexpr int64_t kMaxAnswerBytes = 1048576;

  CKVUTransferManager();
  ~CKVUTransferManager() override;
  CKVUTransferManager(const CKVUTransferManager&) = delete;
  CKVUTransferManager& operator=(const CKVUTransferManager&) = delete;

  // "host|target": the target loses its spaces; state 1 while the request runs.
  gCStatus StartUpdateCheck(const gCString& hostAndTarget) override;
  gCStatus OpenSession(const gCString& host, const gCString& target, const gCString& fileName);
  // Polls the session, then deletes the discarded and the retired ones.
  void Poll() override;
  bool HasTransferUnderWay() const override;

  // The engine's side.
  uint32_t GetMode() override { return static_cast<uint32_t>(state_); }
  // Cancels: the session is discarded at the next poll, and the state is 5.
  void Stop() override;
  gCStatus CloseSession() override;
  gCStatus RunUpdateCommands(uint32_t quit) override { return StartUpdater(session_, quit); }
  gCStatus StartNetwork() override;

  // The session's callbacks.
  virtual gCStatus OnSessionState(CKVUHTTPSession* session);
  virtual gCStatus OnSessionDone(CKVUHTTPSession* session, gCString localFileName,
                                 gCString downloadFolder, uint32_t complete, uint32_t bodyBytes);
  void SetServerFileName(const gCString& name) { serverFileName_ = name; }

  // The current session's finished transfer, by state.
  gCStatus HandleResult();
  // The answer of a check: 0xFF001156 with the bundle, or a failure status.
  gCStatus ParseResults(gCMemFile& body);

  // Mode 0: the update list.
  gCStatus ReadUpdateList(gCMemFile& body);
  gCStatus ParseUpdateListLine(const gCString& line, CFileData& entry);
  bool IsInstalled(const CFileData& entry) const;
  // Mode 2: a downloaded file, or the server's reason for sending none.
  gCStatus TakeDownloadedFile(gCMemFile& body);
  gCStatus ReportDownloadFailure();
  gCStatus ReportDownloadError(const gCString& text);
  // Mode 3: the updater program, saved beside the program under a name not yet taken.
  gCStatus SaveUpdaterProgram(gCMemFile& body);
  void MakeUpdaterPath(gCFRelative& path);
  // The documents folder and the server's file name, confirmed in the save dialog.
  gCStatus ChooseDownloadPath(gCFRef& path);
  // Starts nothing: no saved updater can be verified as the maker's here, so it is deleted
  // and the answer is kStatusBadParameter.
  gCStatus StartUpdater(CKVUHTTPSession* session, uint32_t quit);

  virtual gCString GetOkText() { return gCString(u"OK"); }
  virtual gCString GetHeaderNotFoundText() { return gCString(u"Header Not Found"); }
  virtual gCString GetDownloadStartErrorText() { return gCString(u"Download Start Error"); }
  virtual gCString GetDownloadStartFailText() { return gCString(u"Download start fail"); }
  virtual gCString GetDownloadErrorText() { return gCString(u"Error during download"); }
  virtual gCString GetDownloadFailText() { return gCString(u"Download Fail"); }
  virtual gCString GetLookingUpText() { return gCString(u"Looking up server"); }
  virtual gCString GetFailedDuringDownloadText() { return gCString(u"Failed during download."); }
  virtual gCString GetOutsideProcessText() { return gCString(u"File outside process"); }
  virtual gCString GetTransferErrorText() { return gCString(u"Transfer Error"); }

  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  CKVUHTTPSession* GetSession() const { return session_; }
  int32_t RetiredCount() const { return retired_.Count(); }
  const CTimer& GetStartTime() const { return startTime_; }
  const gCString& GetLatestVersion() const { return latestVersion_; }
  const gCArray<gCString>& GetNotes() const { return notes_; }
  const CFileData& GetUpdaterEntry() const { return updaterEntry_; }
  const gCArray<CFileData*>& GetUpdateFiles() const { return updateFiles_; }
  gCArray<CFileData*>& InstalledFiles() { return installedFiles_; }
  CMemBlockT<unsigned char>& UpdateListCopy() { return updateListCopy_; }
  const gCString& GetServerFileName() const { return serverFileName_; }
  void SetCurrentEntry(CFileData* entry) { currentEntry_ = entry; }
  CFileData* GetCurrentEntry() const { return currentEntry_; }
  void SetDownloadFlag(uint32_t flag) { downloadFlag_ = flag; }

 private:
  static void DeleteSession(CKVUHTTPSession* session);
  static void FreeEntries(gCArray<CFileData*>& entries);
  gCStatus HandleDownloadResult(CKVUHTTPSession& session);

  int32_t state_ = kNeverStarted;
  CMemBlockT<unsigned char> updateListCopy_;
  uint32_t cancelled_ = 0;
  uint32_t downloadFlag_ = 0;
  CTimer startTime_;
  CKVUHTTPSession* session_ = nullptr;
  // The check whose answer was refused as too large: its later states are not a failure to tell.
  const CKVUHTTPSession* answerRefused_ = nullptr;
  gCArray<CKVUHTTPSession*> retired_;
  gCString latestVersion_;
  gCArray<gCString> notes_;
  CFileData updaterEntry_;
  gCArray<CFileData*> installedFiles_;
  gCArray<CFileData*> updateFiles_;
  CFileData* currentEntry_ = nullptr;
  gCString serverFileName_;
};
