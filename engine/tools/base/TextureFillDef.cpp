#include "engine/tools/base/TextureFillDef.h"

#include "framework/core/FileSystem.h"

void TextureFillDef::Release() {
  if (cacheFile.IsSet()) {
    // A copy that cannot be deleted is only a stray file in the temporary folder.
    (void)DeleteFileAt(cacheFile);
    cacheFile.Clear();
  }
  image.reset();
  name.SetLength(0);
}
