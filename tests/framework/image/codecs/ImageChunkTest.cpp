// An encoded image inside a tagged record: the size is patched to the image's byte count and
// writing goes on after the record.
#include <gtest/gtest.h>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageChunk.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/ScopedEnvironment.h"

namespace {

using namespace imagefiles;

// Writes an encoded image between two small integer records, on a memory stream and on a real
// file, then walks the records back by header and size. The expected size comes from a separate
// PNG encode of the same image, so both encodes must give the same number of bytes. A second test
// checks what stays in the stream when the image cannot be written.
class ImageChunkTest : public CodecTablesTest {};

constexpr uint32_t kTag = 0xFF003B00;

TEST_F(ImageChunkTest, SizeIsTheImagesByteCountOnMemoryAndFiles) {
  std::mt19937 rng(31);
  auto image = fixtures::Make32(17, 9, fixtures::Noise32(rng, 17 * 9));
  const Bytes png = Encode(*image, u"PNG");
  ScopedTempFolder folder;
  gCString path;
  EXPECT_EQ(kStatusOk, path.AssignUtf8((folder.Path() + "/records.bin").c_str()));
  const gCFRef ref(path);
  gCFile file;
  ASSERT_EQ(file.Open(&ref, FileAccessMode::kUpdate), 0u);
  gCMemFile memory;
  for (gCStream* stream : {static_cast<gCStream*>(&memory), static_cast<gCStream*>(&file)}) {
    ASSERT_EQ(WriteChunkInt32(stream, 0xFF003201, 5), 0u);
    ASSERT_EQ(WriteChunkImage(stream, kTag, image.get(), Text(u"PNG")), 0u);
    // A record header takes 12 bytes, a 32-bit tag and a 64-bit size. The first integer record
    // therefore ends at 12 + 4 = 16, where the image record begins.
    EXPECT_EQ(stream->Tell(), static_cast<int64_t>(16 + 12 + png.size()));
    ASSERT_EQ(WriteChunkInt32(stream, 0xFF003202, 6), 0u);
    // Read back: the record's size, its bytes, and the record after it.
    ASSERT_EQ(stream->Seek(16), 0u);
    ChunkHeader header;
    ASSERT_EQ(ReadChunkHeader(stream, &header), 0u);
    EXPECT_EQ(header.tag, kTag);
    EXPECT_EQ(header.size, static_cast<int64_t>(png.size()));
    CImage loaded;
    ASSERT_EQ(LoadImageFromStream(stream, &loaded), 0u);
    EXPECT_EQ(fixtures::Read32(&loaded), fixtures::Read32(image.get()));
    // Goes to the next record by the patched size, so the check does not depend on where the image
    // loader left the position.
    ASSERT_EQ(stream->Seek(static_cast<uint64_t>(16 + 12 + header.size)), 0u);
    ASSERT_EQ(ReadChunkHeader(stream, &header), 0u);
    EXPECT_EQ(header.tag, 0xFF003202u);
  }
}

TEST_F(ImageChunkTest, FailuresLeaveARecordOfSizeZero) {
  std::mt19937 rng(32);
  auto image = fixtures::Make32(4, 4, fixtures::Noise32(rng, 16));
  EXPECT_EQ(WriteChunkImage(nullptr, kTag, image.get(), Text(u"PNG")), kStatusBadParameter);
  gCMemFile stream;
  EXPECT_EQ(WriteChunkImage(&stream, kTag, image.get(), Text(u"no such type")),
            kStatusBadParameter);
  // The header went out before the type name was rejected, so its 12 bytes remain and the size is
  // still 0.
  EXPECT_EQ(StreamBytes(stream), ByteWriter().U32(kTag).I64(0).bytes);
}

}  // namespace
