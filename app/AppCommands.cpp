/*
 * Hands the UI manager its handlers for quitting and for automatic language choice. Both ignore
 * their arguments and look the application up when the command runs, not at registration.
 */
#include "app/AppCommands.h"

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"

namespace {

constexpr uint32_t kCloseApplication = 0xB2DFA112u;
constexpr uint32_t kAutoDetectLanguage = 0xB2DFA121u;

}  // namespace

void RegisterApplicationCommands() {
  (void)SetUserCommandCase(kCloseApplication,
                           {[](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
                              if (CAppBase* app = GetApp()) app->Quit();
                              return 0;
                            },
                            UserCommandEnd::kReturnsZero});  // both ids lie in the range
  (void)SetUserCommandCase(kAutoDetectLanguage,
                           {[](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
                              // SetLanguage is reached through CDWXApp, hence the cast; with no
                              // application, or one of another type, the command answers 0.
                              auto* app = dynamic_cast<CDWXApp*>(GetApp());
                              return app != nullptr ? app->SetLanguage(CDWXApp::kAutomaticLanguage)
                                                    : 0u;
                            },
                            UserCommandEnd::kReturnsResult});
}
