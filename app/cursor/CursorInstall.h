#pragma once

class CKV2CursorManager;

// Makes the cursor manager part of the program: its row of the UI manager's creation table,
// the cursor commands' cases, and the hooks it answers (the application's cursor calls, the
// canvas view's cursor and polyline drawing, the selection tool's outline). Called once at
// start-up after InstallHooks, whose defaults it stands over.
void InstallCursorManager();

// The manager the UI manager made; null before and after.
CKV2CursorManager* LiveCursorManager();
// The manager the hooks answer with: the UI manager's maker sets it; tests give their own.
void SetLiveCursorManager(CKV2CursorManager* manager);
// Called by the manager as it goes.
void ForgetCursorManager(CKV2CursorManager* gone);
