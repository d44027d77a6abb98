/*
 * Turns a manifest's text into finished resource blocks and writes them to a stream. ReadManifest
 * loads the text and derives the folder that relative paths start from, ParseManifest splits it
 * into lines, and ManifestParser builds each block's payload bytes in memory. WriteManifest then
 * only puts out the version and the blocks in their order. The version line has to precede the
 * blocks, because the layout of list items depends on it. The payload and widget files that were
 * read are gathered in the manifest's inputs.
 */
#include "tools/respack/Manifest.h"

#include <cstdint>
#include <set>
#include <utility>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/fonts/ResourcePayloads.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "tools/respack/SourceText.h"
#include "tools/respack/WidgetSource.h"

namespace {

// ParseTag accepts only these, so a new resource type must be added here before a manifest can
// name it.
constexpr uint32_t kKnownTags[] = {kResourceImage,    kResourceImageList, kResourceImageList8,
                                   kResourceTextList, kResourceGradient,  kResourceWidget,
                                   kResourceSound,    kResourceText,      kResourceFont};

// A path under the manifest's folder: relative, without empty, "." or ".." components.
bool IsContainedPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash is caught: in "icons/" the start reaches 6, the
  // length, and the last part is empty and refused. For "icons" the start becomes 6 with a length
  // of 5, and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Parses one manifest. Each helper builds its payload from one source line, or from a run of lines
// for a list, and reports through Fail. The manifest and the font folders are borrowed and must
// outlive the parser.
class ManifestParser {
 public:
  ManifestParser(const std::string& name, const std::string& folder, Manifest* manifest,
                 const std::vector<std::string>& fontFolders)
      : name_(name), folder_(folder), manifest_(manifest), fontFolders_(fontFolders) {}

  // Every line needs at least one field, as the first is read without a check. Parsing stops at
  // the first error, with the blocks made until then still in the manifest.
  bool Parse(const std::vector<SourceLine>& lines, std::string* error) {
    error_ = error;
    for (size_t i = 0; i < lines.size(); ++i) {
      const SourceLine& line = lines[i];
      const std::string& word = line.fields[0].text;
      if (word == "version") {
        if (!ParseVersion(line)) return false;
      } else if (word == "block") {
        if (manifest_->version == 0) return Fail(line, "the version must come first");
        // The index goes by pointer because a list takes the lines after its head. It comes back
        // on the list's "end" line, and the loop's own step then moves past it.
        if (!ParseBlock(lines, &i)) return false;
      } else if (word == "widget") {
        if (manifest_->version == 0) return Fail(line, "the version must come first");
        if (!ParseWidgetTree(line)) return false;
      } else {
        return Fail(line, "expected 'version', 'block' or 'widget', found '" + word + "'");
      }
    }
    if (manifest_->version == 0) {
      *error_ = name_ + ": no version";
      return false;
    }
    // Widget trees name children, images, lists, gradients and cursors anywhere in the file.
    std::string what;
    // This can only run after the last line, since a tree may name a block that is defined further
    // down.
    if (!CheckWidgetBlocks(manifest_->blocks, &what)) {
      *error_ = name_ + ": " + what;
      return false;
    }
    return true;
  }

 private:
  // Returns false in every case, so that helpers can report and leave in one statement.
  bool Fail(const SourceLine& line, const std::string& what) {
    *error_ = SourceError(name_, line.number, what);
    return false;
  }

  // Version 0 means "not read yet", both here and in Parse, so the accepted range has to start at
  // 1.
  bool ParseVersion(const SourceLine& line) {
    uint32_t version = 0;
    if (manifest_->version != 0) return Fail(line, "a second version");
    if (line.fields.size() != 2 || !ParseU32(line.fields[1].text, &version) || version < 1 ||
        version > 3) {
      return Fail(line, "version takes one number, 1 to 3");
    }
    manifest_->version = version;
    return true;
  }

  // The fields are the word "block", the tag, the id, the name and the payload's source, followed
  // by that source's own arguments from field 5 on.
  bool ParseBlock(const std::vector<SourceLine>& lines, size_t* i) {
    const SourceLine& line = lines[*i];
    if (line.fields.size() < 5)
      return Fail(line, "block <tag> <id> <name> file|list|font|text ...");
    ManifestBlock block;
    if (!ParseTag(line.fields[1].text, &block.tag)) {
      return Fail(line, "'" + line.fields[1].text + "' is not a resource type");
    }
    if (!ParseU32(line.fields[2].text, &block.id)) return Fail(line, "the id is not a u32");
    if (!ToStorableText(line.fields[3].text, &block.name)) {
      return Fail(line, "the name cannot be stored");
    }
    // The key is the tag together with the id: an image 5 and a sound 5 may stand side by side,
    // while two images 5 may not. Names are not compared.
    if (!seen_.insert({block.tag, block.id}).second) {
      return Fail(line, "a second block " + TagText(block.tag) + " " + line.fields[2].text);
    }
    const std::string& source = line.fields[4].text;
    bool ok;
    if (source == "file") {
      ok = ReadPayloadFile(line, &block);
    } else if (source == "list") {
      ok = ParseList(lines, i, &block);
    } else if (source == "font") {
      ok = ReadFontFile(line, &block);
    } else if (source == "installed-font") {
      ok = ReadInstalledFont(line, &block);
    } else if (source == "text") {
      ok = WriteText(line, &block);
    } else if (source == "image") {
      ok = ReadImageFile(line, &block);
    } else if (source == "sound") {
      ok = ReadSoundFile(line, &block);
    } else if (source == "images") {
      ok = WriteImageNames(line, &block);
    } else {
      return Fail(line,
                  "a block's payload is 'file', 'list', 'font', 'installed-font', 'text', "
                  "'image', 'sound' or 'images'");
    }
    // A block joins the manifest only with its payload complete; on failure the helper has already
    // set the error.
    if (ok) manifest_->blocks.push_back(std::move(block));
    return ok;
  }

  // Every block of one tree, in the order its source meets them.
  bool ParseWidgetTree(const SourceLine& line) {
    if (line.fields.size() != 2) return Fail(line, "widget takes one path");
    const std::string& relative = line.fields[1].text;
    if (!IsContainedPath(relative))
      return Fail(line, "the path must stay in the manifest's folder");
    // Without a folder the path is used as it is, since putting "/" in front would make it start
    // at the root.
    const std::string path = folder_.empty() ? relative : folder_ + "/" + relative;
    std::string text;
    if (!ReadWholeFile(path, &text)) return Fail(line, path + " cannot be read");
    std::vector<ManifestBlock> blocks;
    std::string what;
    if (!ParseWidgetSource(path, text, &blocks, &what)) return Fail(line, what);
    // These blocks go through the same seen_ set as the "block" lines, so a clash between a tree
    // and a line is found whichever comes first.
    for (ManifestBlock& block : blocks) {
      if (!seen_.insert({block.tag, block.id}).second) {
        return Fail(line, "a second block " + TagText(block.tag) + " " + std::to_string(block.id));
      }
      manifest_->blocks.push_back(std::move(block));
    }
    manifest_->inputs.push_back(path);
    return true;
  }

  // Takes the file's bytes unchanged as the payload. The font, image and sound helpers call it
  // first and then put a byte count in front, so the path check and the entry in inputs are made
  // here for them too.
  bool ReadPayloadFile(const SourceLine& line, ManifestBlock* block) {
    if (line.fields.size() != 6) return Fail(line, "file takes one path");
    const std::string& relative = line.fields[5].text;
    if (!IsContainedPath(relative))
      return Fail(line, "the path must stay in the manifest's folder");
    const std::string path = folder_.empty() ? relative : folder_ + "/" + relative;
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return Fail(line, path + " cannot be read");
    block->payload.assign(bytes.begin(), bytes.end());
    manifest_->inputs.push_back(path);
    return true;
  }

  // A font block holds the font file's byte count before its bytes.
  bool ReadFontFile(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceFont) return Fail(line, "only font blocks hold a font");
    if (!ReadPayloadFile(line, block)) return false;
    // The writer reads from the block's payload, so its output goes to a separate memory file and
    // replaces the payload only when it is done.
    gCMemFile payload;
    const gCStatus status =
        WriteFontPayload(&payload, block->payload.data(), block->payload.size());
    if (status) return Fail(line, "the font cannot be written (" + std::to_string(status) + ")");
    block->payload.assign(payload.GetData(), payload.GetData() + payload.GetSize());
    return true;
  }

  // A font of the system's font packages, taken at build time so that no font file without
  // its sources is kept here: the build fails, naming the folders looked in, when none has it.
  bool ReadInstalledFont(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceFont) return Fail(line, "only font blocks hold a font");
    if (line.fields.size() != 6) return Fail(line, "installed-font takes one file name");
    const std::string& file = line.fields[5].text;
    // With no slash and no dot name allowed, the file can only be an entry directly in one of the
    // font folders.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
      return Fail(line, "installed-font takes a file name without a folder");
    std::string bytes, path;
    // The first folder that has the file wins. The path is cleared after each miss, so an empty
    // path after the loop means that no folder had it, and otherwise it names the file that was
    // read.
    for (const std::string& folder : fontFolders_) {
      path = folder + "/" + file;
      if (ReadWholeFile(path, &bytes)) break;
      path.clear();
    }
    if (path.empty()) {
      std::string looked;
      for (const std::string& folder : fontFolders_)
        looked += (looked.empty() ? "" : ", ") + folder;
      return Fail(line, "the installed font " + file + " is in none of the font folders (" +
                            looked + "); install the font package the README's set-up lists");
    }
    gCMemFile payload;
    const gCStatus status = WriteFontPayload(&payload, bytes.data(), bytes.size());
    if (status) return Fail(line, "the font cannot be written (" + std::to_string(status) + ")");
    block->payload.assign(payload.GetData(), payload.GetData() + payload.GetSize());
    manifest_->inputs.push_back(path);
    return true;
  }

  // An image block holds the image file's byte count (i32, little-endian) before its bytes, as
  // the program's image loader reads it.
  bool ReadImageFile(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceImage) return Fail(line, "only image blocks hold an image");
    return ReadCountedFile(line, block, "image");
  }

  // A sound block holds the WAV file's byte count before its bytes, as the sound loader reads it.
  bool ReadSoundFile(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceSound) return Fail(line, "only audi blocks hold a sound");
    return ReadCountedFile(line, block, "sound");
  }

  // Puts the file's size in front of its bytes as 32 bits, low byte first. A file of 300 bytes
  // (0x12C) gets 2C 01 00 00.
  bool ReadCountedFile(const SourceLine& line, ManifestBlock* block, const char* what) {
    if (!ReadPayloadFile(line, block)) return false;
    const uint64_t size = block->payload.size();
    // The count is read back as a signed 32-bit number, so a larger size would not fit it.
    if (size > INT32_MAX) return Fail(line, std::string("the ") + what + " file is too large");
    std::vector<unsigned char> payload;
    for (int shift = 0; shift < 32; shift += 8)
      payload.push_back(static_cast<unsigned char>(size >> shift));
    payload.insert(payload.end(), block->payload.begin(), block->payload.end());
    block->payload = std::move(payload);
    return true;
  }

  // An image list: its exclusivity (u32), the count, then each image's name in UTF-16 ending
  // in CR LF, the line the list's loader reads from the resource file.
  bool WriteImageNames(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceImageList && block->tag != kResourceImageList8)
      return Fail(line, "only imlt and iml8 blocks hold image names");
    uint32_t exclusivity = 0;
    // Seven fields are the least: five of the block line, the exclusivity and one name.
    if (line.fields.size() < 7 || !ParseU32(line.fields[5].text, &exclusivity))
      return Fail(line, "images takes an exclusivity number and one or more image names");
    // Built apart from the block, so a name that is refused halfway leaves the block's payload as
    // it was.
    std::vector<unsigned char> payload;
    const auto put32 = [&](uint32_t v) {
      for (int shift = 0; shift < 32; shift += 8)
        payload.push_back(static_cast<unsigned char>(v >> shift));
    };
    // Low byte first, as put32 does.
    const auto put16 = [&](char16_t u) {
      payload.push_back(static_cast<unsigned char>(u & 0xFF));
      payload.push_back(static_cast<unsigned char>(u >> 8));
    };
    put32(exclusivity);
    // The names start at field 6: a line of 8 fields holds 2 of them.
    put32(static_cast<uint32_t>(line.fields.size() - 6));
    // A name "A" becomes 41 00 0D 00 0A 00. An empty name is refused, since it would leave a line
    // with nothing but its ending.
    for (size_t i = 6; i < line.fields.size(); ++i) {
      gCString name;
      if (!ToStorableText(line.fields[i].text, &name) || name.IsEmpty())
        return Fail(line, "an image name cannot be stored");
      for (int64_t k = 0; k < name.GetLength(); ++k) put16(name.CharAt(k));
      put16(u'\r');
      put16(u'\n');
    }
    block->payload = std::move(payload);
    return true;
  }

  // The text is one field of the source line, stored through the text payload's writer.
  bool WriteText(const SourceLine& line, ManifestBlock* block) {
    if (block->tag != kResourceText) return Fail(line, "only text blocks hold a text");
    gCString text;
    if (line.fields.size() != 6 || !ToStorableText(line.fields[5].text, &text)) {
      return Fail(line, "text takes one text that can be stored");
    }
    gCMemFile payload;
    const gCStatus status = WriteTextPayload(&payload, text);
    if (status) return Fail(line, "the text cannot be written (" + std::to_string(status) + ")");
    block->payload.assign(payload.GetData(), payload.GetData() + payload.GetSize());
    return true;
  }

  // Starts with the index on the list's head line and collects items until "end", where the
  // payload is written. The index is then left on that "end" line for Parse to step over.
  bool ParseList(const std::vector<SourceLine>& lines, size_t* i, ManifestBlock* block) {
    const SourceLine& head = lines[*i];
    if (block->tag != kResourceTextList) return Fail(head, "only txlt blocks hold a list");
    uint32_t exclusivity = 0;
    // ParseBlock has made sure of five fields, so there are five or six here; without the sixth
    // the exclusivity stays 0.
    if (head.fields.size() > 6 ||
        (head.fields.size() == 6 && !ParseU32(head.fields[5].text, &exclusivity))) {
      return Fail(head, "list takes an optional exclusivity number");
    }
    const uint32_t version = manifest_->version;
    std::vector<TextListItem> items;
    for (++*i; *i < lines.size(); ++*i) {
      const SourceLine& line = lines[*i];
      const std::string& word = line.fields[0].text;
      // "end" counts only when it stands alone; with more fields it falls through to the error
      // below.
      if (word == "end" && line.fields.size() == 1) {
        gCMemFile payload;
        // The writer takes all items at once with their count, so nothing is written before "end".
        // A failure is reported on the head line, as it concerns the whole list.
        const gCStatus status = WriteTextListPayload(&payload, version, exclusivity, items.data(),
                                                     static_cast<uint32_t>(items.size()));
        if (status)
          return Fail(head, "the list cannot be written (" + std::to_string(status) + ")");
        block->payload.assign(payload.GetData(), payload.GetData() + payload.GetSize());
        return true;
      }
      if (word != "item") return Fail(line, "expected 'item' or 'end'");
      TextListItem item;
      const size_t n = line.fields.size();
      bool ok;
      // The version decides an item's form: 1 has a text, 2 a text and a value, 3 a string id and
      // a part in place of a text. The field count is tested first in each case, so that no absent
      // field is read.
      if (version == 3) {
        ok = n == 3 && ParseU32(line.fields[1].text, &item.stringId) &&
             ParseU32(line.fields[2].text, &item.part);
      } else {
        // A version 1 item has two fields, so the version test has to come before field 2 is
        // touched.
        ok = n == (version == 2 ? 3u : 2u) && ToStorableText(line.fields[1].text, &item.text) &&
             (version == 1 || ParseU32(line.fields[2].text, &item.value));
      }
      if (!ok) {
        return Fail(line, version == 3   ? "item <string id> <part>"
                          : version == 2 ? "item <text> <value>, a text that can be stored"
                                         : "item <text>, a text that can be stored");
      }
      items.push_back(std::move(item));
    }
    // The lines ran out before an "end". The head is named because there is no later line to point
    // at.
    return Fail(head, "the list has no 'end'");
  }

  std::string name_;
  std::string folder_;
  Manifest* manifest_;
  // A reference, not a copy: the caller's folders must live as long as the parser.
  const std::vector<std::string>& fontFolders_;
  // Null until Parse sets it, so Fail may be called only from within Parse.
  std::string* error_ = nullptr;
  // Tag and id of each block met so far, from "block" lines and widget trees alike.
  std::set<std::pair<uint32_t, uint32_t>> seen_;
};

}  // namespace

// Takes the highest byte first: 0x74657874 gives "text". ParseTag does the reverse.
std::string TagText(uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((tag >> shift) & 0xFF);
  return text;
}

// Packs four characters with the first in the highest byte, and sets `tag` only when the result is
// a known type.
bool ParseTag(const std::string& text, uint32_t* tag) {
  if (text.size() != 4) return false;
  uint32_t value = 0;
  // The cast keeps a character of 0x80 or above from being sign-extended, which would overwrite
  // the bytes already packed.
  for (char c : text) value = (value << 8) | static_cast<unsigned char>(c);
  for (uint32_t known : kKnownTags) {
    if (known == value) {
      *tag = value;
      return true;
    }
  }
  return false;
}

// Built at the first call and kept, so the reference stays good for callers such as the parser,
// which only borrows it. The order counts: an earlier folder is tried first.
const std::vector<std::string>& DefaultFontFolders() {
  static const std::vector<std::string> folders = {
      "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu"};
  return folders;
}

// The manifest is emptied before parsing, so nothing of an earlier one remains. After a failure it
// may hold part of the new one and should not be written.
bool ParseManifest(const std::string& name, const std::string& text, const std::string& folder,
                   Manifest* manifest, std::string* error,
                   const std::vector<std::string>& fontFolders) {
  *manifest = Manifest{};
  std::vector<SourceLine> lines;
  if (!SplitSourceText(name, text, &lines, error)) return false;
  return ManifestParser(name, folder, manifest, fontFolders).Parse(lines, error);
}

bool ReadManifest(const std::string& path, Manifest* manifest, std::string* error,
                  const std::vector<std::string>& fontFolders) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  // "data/ui.txt" gives the folder "data", and a bare "ui.txt" gives an empty one, which the
  // parser takes as the current directory.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  return ParseManifest(path, text, folder, manifest, error, fontFolders);
}

// The status is tested at the top of each round, so a failed version or block stops the writing
// and is what the caller gets. What was written before it stays in the stream.
gCStatus WriteManifest(const Manifest& manifest, gCStream* out) {
  gCStatus status = WriteResourceVersion(out, manifest.version);
  for (const ManifestBlock& block : manifest.blocks) {
    if (status) break;
    status = WriteResourceBlock(out, block.tag, block.id, block.name, block.payload.data(),
                                block.payload.size());
  }
  return status;
}
