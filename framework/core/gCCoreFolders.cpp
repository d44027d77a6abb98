/*
 * Copies folder paths out of one shared gCCoreFolders, constructed at the first CoreFolders call.
 */
#include "framework/core/gCCoreFolders.h"

gCCoreFolders& CoreFolders() {
  static gCCoreFolders folders;
  return folders;
}

gCStatus GetProgramFolder(gCString& out) { return out.Assign(CoreFolders().programFolder); }

gCStatus GetSecondBaseFolder(gCString& out) { return out.Assign(CoreFolders().supportFolder); }
