#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/respack/Manifest.h"

// Widget trees as sources: one JSON file per tree.
//
//   { "kind": "bkdp", "id": 10, "name": "main",
//     "chunks": [
//       { "tag": "vsbl", "u32": 1 },
//       { "tag": "xpos", "f32": 0.5 },              shortest text, or "f32:0x7FC00000"
//       { "tag": "grop", "i32": -3 },
//       { "tag": "usrd", "text": "2|real|0.5" },
//       { "tag": "shad", "effect": { "index": 0, "colour": 0, ... every field named } },
//       { "tag": "hier", "children": [
//           { "kind": "imwg", "id": 11, "name": "logo", "chunks": [ ... ] },   inline
//           { "ref": "panel", "kind": "wdgt" } ] } ] }                        another block
//
// u32 values are numbers or "0x..." texts. Inline children become blocks of their own, after
// their parent in the order met. Chunks are checked against the readers' own tables: a tag the
// kind's readers do not know, or a payload of the wrong type, is refused.

// One chunk as the readers see it.
struct WidgetSourceChunk {
  uint32_t tag = 0;
  uint32_t word = 0;  // u32, i32 and f32 payloads (the f32's bits)
  std::u16string text;
  std::vector<std::pair<std::u16string, uint32_t>> children;  // hier: name and kind
  std::vector<uint32_t> effect;                               // effect record words, in order
};

struct WidgetSourceBlock {
  uint32_t kind = 0;
  uint32_t id = 0;
  std::u16string name;
  std::vector<WidgetSourceChunk> chunks;
};

// Parses one tree; its blocks are appended to `blocks`. False with `error` on the first fault.
bool ParseWidgetSource(const std::string& name, const std::string& text,
                       std::vector<ManifestBlock>* blocks, std::string* error);

// Decodes a widget block's payload with the readers' tables; false with `error` when the bytes
// are not a block the readers take whole.
bool DecodeWidgetBlock(const ManifestBlock& block, WidgetSourceBlock* out, std::string* error);

// Checks what needs every block of the file: children, images, lists, gradients and cursors
// that exist with the right type, no widget name twice, no tree that contains itself or nests
// deeper than the readers allow.
bool CheckWidgetBlocks(const std::vector<ManifestBlock>& blocks, std::string* error);

// A widget block as a JSON source whose children are all references; packing it gives the same
// bytes.
bool DumpWidgetBlock(const ManifestBlock& block, std::string* json, std::string* error);

// Whether the tag is a widget kind the factory builds.
bool IsWidgetKind(uint32_t tag);
