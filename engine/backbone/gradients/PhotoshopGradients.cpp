/*
 * Reads a Photoshop gradient file into CGradientDef objects. ReadPhotoshopGradients checks the
 * signature its caller has already consumed, reads the version word and hands the stream to one of
 * two readers: version 3 is a run of fixed records, version 5 a tree of typed descriptors. Both
 * turn stored integers and doubles into clamped unit floats and add each stop through InsertColour
 * or InsertAlpha. The stream is only read forward, so even values that are not kept must be
 * consumed exactly; the Skip functions do that for descriptors. A gradient enters the array before
 * its stops are read, so a failure leaves it there partly filled.
 */
#include "engine/backbone/gradients/PhotoshopGradients.h"

#include "framework/core/AllocHooks.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCStream.h"
#include "framework/image/psd/PsdDescriptor.h"
#include "framework/image/psd/PsdIO.h"

namespace {

// Packs four characters with the first in the top byte, matching a big-endian read: Key("Objc") is
// 0x4F626A63. The array reference accepts exactly four characters and their terminator, so a key
// of another length does not compile. Being constexpr, the result can serve as a case label.
constexpr uint32_t Key(const char (&text)[5]) {
  // The step through uint8_t keeps a character above 0x7F from sign-extending over the other
  // bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// Limit, in text units, for names read in the version 5 layout. Text that is passed over goes
// through SkipText, which has a far higher limit.
constexpr uint32_t kMaxNameUnits = 2000;
constexpr uint32_t kMaxClassUnits = 255;
// Stop locations are stored in 4096ths of the gradient's length: 2048 becomes 0.5 and 4096 becomes
// 1.0.
constexpr float kLocationScale = 1.0f / 4096.0f;

// A list count above this ends the reading with what was read.
constexpr uint32_t kMaxListItems = 32000;

// Reading status and whether a list count ended the import early.
struct Reader {
  gCStream* stream;
  // Set by ReadStopCount and tested by the loops of ReadGradient and ReadVersion5, which then
  // unwind with kStatusOk. After it is set the stream stands inside an unread list, so nothing
  // further may be read from it.
  bool ended = false;
};

// Keys and class ids go through ReadPsdId, whose text form is dropped here. Type codes are plain
// 32-bit words and are read directly, so the two reads are not interchangeable.
gCStatus ReadKey(gCStream* stream, uint32_t* key) {
  char text[kPsdIdTextSize];
  return ReadPsdId(stream, key, text);
}

// Consumes four bytes whether or not they match, so a caller cannot try a second tag after a
// mismatch.
gCStatus Expect(gCStream* stream, uint32_t wanted) {
  uint32_t value = 0;
  const gCStatus status = stream->ReadUInt32BE(&value);
  if (status != kStatusOk) return status;
  return value == wanted ? kStatusOk : kStatusInvalidFile;
}

// Reads the type tag and then the number. With a wrong tag the value is left as the caller set it.
gCStatus ReadDouble(gCStream* stream, double* value) {
  const gCStatus status = Expect(stream, Key("doub"));
  return status != kStatusOk ? status : stream->ReadDoubleBE(value);
}

// Bytes between the position and the end. A failed Tell, or a length below the position, counts as
// nothing left, which keeps the subtraction from wrapping to a huge unsigned number.
uint64_t Left(gCStream* stream) {
  const int64_t at = stream->Tell();
  const int64_t length = stream->GetLength();
  return at < 0 || length < at ? 0 : static_cast<uint64_t>(length - at);
}

// The count can come straight from the file, so it is compared with what is left before seeking.
// With 6 bytes left a skip of 6 lands on the end, while 7 fails with kStatusReadWrite and does not
// move the stream.
gCStatus SkipBytes(gCStream* stream, uint64_t count) {
  if (count > Left(stream)) return kStatusReadWrite;
  return stream->Seek(static_cast<uint64_t>(stream->Tell()) + count);
}

// The text is read and dropped. The limit is the largest signed 32-bit number instead of
// kMaxNameUnits, so a long text in a property nobody keeps does not fail the import.
gCStatus SkipText(gCStream* stream) {
  gCString unused;
  return gCPsdIO::ReadUnicodeString(stream, &unused, 0x7FFFFFFFu);
}

// Declared ahead because SkipDescriptor and SkipValue call each other for nested values.
gCStatus SkipValue(gCStream* stream, uint32_t type, uint32_t depth);

// A descriptor's body after its type: class name, class key, items of key, type and value.
gCStatus SkipDescriptor(gCStream* stream, uint32_t depth) {
  uint32_t key = 0, count = 0;
  gCStatus status = SkipText(stream);
  if (status == kStatusOk) status = ReadKey(stream, &key);
  if (status == kStatusOk) status = stream->ReadUInt32BE(&count);
  if (status != kStatusOk) return status;
  // A count over the limit is an error here, whereas ReadStopCount treats one as an early but
  // successful end.
  if (count > kMaxListItems) return kStatusInvalidFile;
  for (uint32_t i = 0; i < count && status == kStatusOk; ++i) {
    uint32_t type = 0;
    status = ReadKey(stream, &key);
    if (status == kStatusOk) status = stream->ReadUInt32BE(&type);
    // The items sit one level deeper than their descriptor. This increment, with the one for list
    // items in SkipValue, is what lets the nesting limit stop the recursion.
    if (status == kStatusOk) status = SkipValue(stream, type, depth + 1);
  }
  return status;
}

// A reference is a count followed by entries, each led by a form code that fixes its layout. There
// is no length field, so every form has to be walked part by part.
gCStatus SkipReference(gCStream* stream) {
  uint32_t count = 0, form = 0, key = 0;
  gCStatus status = stream->ReadUInt32BE(&count);
  if (status != kStatusOk) return status;
  if (count > kMaxListItems) return kStatusInvalidFile;
  for (uint32_t i = 0; i < count && status == kStatusOk; ++i) {
    status = stream->ReadUInt32BE(&form);
    if (status != kStatusOk) break;
    switch (form) {
      case Key("prop"):
        status = SkipText(stream);
        if (status == kStatusOk) status = ReadKey(stream, &key);
        if (status == kStatusOk) status = ReadKey(stream, &key);
        break;
      case Key("Enmr"):
        status = SkipText(stream);
        for (int k = 0; k < 3 && status == kStatusOk; ++k) status = ReadKey(stream, &key);
        break;
      case Key("Clss"):
        status = SkipText(stream);
        if (status == kStatusOk) status = ReadKey(stream, &key);
        break;
      case Key("Idnt"):
      case Key("indx"):
        status = SkipBytes(stream, 4);
        break;
      case Key("name"):
        status = SkipText(stream);
        if (status == kStatusOk) status = ReadKey(stream, &key);
        if (status == kStatusOk) status = SkipText(stream);
        break;
      case Key("rele"):
        status = SkipText(stream);
        if (status == kStatusOk) status = ReadKey(stream, &key);
        if (status == kStatusOk) status = SkipBytes(stream, 4);
        break;
      default:
        // Without a known layout the end of the entry cannot be found, so reading on would take
        // the following bytes for something else.
        status = kStatusInvalidFile;
        break;
    }
  }
  return status;
}

// Passes over one value of a known type, so a property nobody keeps never costs the reader its
// place; an unknown type is damage.
gCStatus SkipValue(gCStream* stream, uint32_t type, uint32_t depth) {
  // SkipProperty starts at depth 0, so depths 0 to 32 are accepted and 33 fails. This bounds the
  // stack used for a deeply nested file.
  if (depth > kMaxSkippedNesting) return kStatusInvalidFile;
  uint32_t key = 0, count = 0;
  gCStatus status = kStatusOk;
  switch (type) {
    case Key("long"):
      return SkipBytes(stream, 4);
    case Key("doub"):
      return SkipBytes(stream, 8);
    case Key("UntF"):
      // Four bytes of unit code and eight of double.
      return SkipBytes(stream, 12);
    case Key("bool"):
      return SkipBytes(stream, 1);
    case Key("TEXT"):
      return SkipText(stream);
    case Key("enum"):
      status = ReadKey(stream, &key);
      if (status == kStatusOk) status = ReadKey(stream, &key);
      return status;
    case Key("Objc"):
    case Key("GlbO"):
      // The depth is passed unchanged because SkipDescriptor adds one for its own items.
      return SkipDescriptor(stream, depth);
    case Key("VlLs"):
      status = stream->ReadUInt32BE(&count);
      if (status != kStatusOk) return status;
      if (count > kMaxListItems) return kStatusInvalidFile;
      // List items have a type but no key, unlike the items of a descriptor.
      for (uint32_t i = 0; i < count && status == kStatusOk; ++i) {
        uint32_t itemType = 0;
        status = stream->ReadUInt32BE(&itemType);
        if (status == kStatusOk) status = SkipValue(stream, itemType, depth + 1);
      }
      return status;
    case Key("obj "):
      return SkipReference(stream);
    case Key("tdta"):
    case Key("alis"):
      status = stream->ReadUInt32BE(&count);
      // Raw data carries its own byte count, so it can be passed over without knowing its
      // contents.
      return status != kStatusOk ? status : SkipBytes(stream, count);
    case Key("type"):
    case Key("GlbC"):
      status = SkipText(stream);
      if (status == kStatusOk) status = ReadKey(stream, &key);
      return status;
    default:
      return kStatusInvalidFile;
  }
}

// The point is taken by value so that the fresh id goes into a copy. Callers treat a failed insert
// differently: version 3 returns the status, version 5 ignores it and keeps the other stops.
gCStatus InsertColour(CGradientDef* gradient, KVGradientPoint point) {
  point.id = NextGradientPointId();
  return gradient->ColourPoints().AddKey(point);
}

gCStatus InsertAlpha(CGradientDef* gradient, KVAlphaPoint point) {
  point.id = NextGradientPointId();
  return gradient->AlphaPoints().AddKey(point);
}

void ClampColour(float r, float g, float b, KVGradientPoint* point) {
  point->red = ClampGradientUnit(r);
  point->green = ClampGradientUnit(g);
  point->blue = ClampGradientUnit(b);
}

// ---- Version 3: fixed records ----

void Version3Colour(uint16_t model, const uint16_t c[4], KVGradientPoint* point) {
  // The words run from 0 to 65535, and this divisor maps the full range to 0 to 1.
  constexpr float kFull = 65535.0f;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  switch (model) {
    case 1:
      HsvToRgb(c[0] / kFull, c[1] / kFull, c[2] / kFull, r, g, b);
      break;
    case 2:
      // Ink amounts are stored inverted: a word of 65535 means no ink and 0 means full ink, so
      // (65535 - 65535) / 65535 gives 0.
      CmykToRgb((kFull - c[0]) / kFull, (kFull - c[1]) / kFull, (kFull - c[2]) / kFull,
                (kFull - c[3]) / kFull, r, g, b);
      break;
    case 7:
      LabToRgb(c[0] / kFull, c[1] / kFull, c[2] / kFull, r, g, b);
      break;
    case 8:
      r = g = b = static_cast<float>(c[0]) * kLocationScale;
      break;
    default:
      // Model 0 and any number not listed above are taken as red, green and blue.
      r = c[0] / kFull;
      g = c[1] / kFull;
      b = c[2] / kFull;
      break;
  }
  // A conversion may leave the unit range, so clamping comes last and covers every model.
  ClampColour(r, g, b, point);
}

gCStatus ReadVersion3Gradient(gCStream* stream, CGradientDef* gradient) {
  // The record is a length byte and name, a count with its colour stops, a count with its alpha
  // stops, then a six-byte trailer. The fields have no tags, so the order of the reads is the
  // format.
  uint8_t nameLength = 0;
  gCStatus status = stream->ReadUInt8(&nameLength);
  if (status != kStatusOk) return status;
  // An empty name skips both the allocation and SetName, so the gradient keeps the name it was
  // constructed with.
  if (nameLength != 0) {
    char* bytes = static_cast<char*>(gCAlloc(nameLength));
    if (!bytes) return kStatusNoMemory;
    status = stream->ReadBytes(bytes, nameLength);
    if (status == kStatusOk) {
      gCString name;
      status = name.AssignAnsiN(bytes, nameLength);
      if (status == kStatusOk) status = gradient->SetName(name);
    }
    // Freed before the status is tested, so a failed read or a failed name releases the buffer
    // too.
    gCFree(bytes);
    if (status != kStatusOk) return status;
  }
  uint16_t count = 0;
  if ((status = stream->ReadUInt16BE(&count)) != kStatusOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t location = 0, midpoint = 0;
    uint16_t model = 0, type = 0, c[4] = {};
    status = stream->ReadInt32BE(&location);
    if (status == kStatusOk) status = stream->ReadInt32BE(&midpoint);
    if (status == kStatusOk) status = stream->ReadUInt16BE(&model);
    // All four words are present whatever the model, so they are always read, even where
    // Version3Colour uses fewer.
    for (int k = 0; k < 4 && status == kStatusOk; ++k) status = stream->ReadUInt16BE(&c[k]);
    if (status == kStatusOk) status = stream->ReadUInt16BE(&type);
    if (status != kStatusOk) return status;
    KVGradientPoint point;
    point.position = ClampGradientUnit(static_cast<float>(location) * kLocationScale);
    // The midpoint is a percentage: 50 becomes 0.5. Values outside 0 to 100 are clamped.
    point.midpoint = ClampGradientUnit(static_cast<float>(midpoint) / 100.0f);
    Version3Colour(model, c, &point);
    // 0 selects the stop's own colour, 1 the first colour and anything else the second. The colour
    // read above is stored in each case.
    point.colourSource =
        type == 0 ? kGradientOwnColour : (type == 1 ? kGradientFirstColour : kGradientSecondColour);
    point.reserved = 0;
    if ((status = InsertColour(gradient, point)) != kStatusOk) return status;
  }
  // The same counter is reused for the alpha stops, whose records carry an opacity word instead of
  // a model, components and a type.
  if ((status = stream->ReadUInt16BE(&count)) != kStatusOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t location = 0, midpoint = 0;
    uint16_t opacity = 0;
    status = stream->ReadInt32BE(&location);
    if (status == kStatusOk) status = stream->ReadInt32BE(&midpoint);
    if (status == kStatusOk) status = stream->ReadUInt16BE(&opacity);
    if (status != kStatusOk) return status;
    KVAlphaPoint point;
    point.position = ClampGradientUnit(static_cast<float>(location) * kLocationScale);
    point.midpoint = ClampGradientUnit(static_cast<float>(midpoint) / 100.0f);
    // Opacity runs from 0 to 255 here, so 51 becomes 0.2. The version 5 reader takes percentages
    // instead.
    point.alpha = ClampGradientUnit(static_cast<float>(opacity) / 255.0f);
    if ((status = InsertAlpha(gradient, point)) != kStatusOk) return status;
  }
  uint32_t trailer32 = 0;
  uint16_t trailer16 = 0;
  // The trailer carries nothing this reader keeps; a file cut short inside it still counts.
  (void)stream->ReadUInt32BE(&trailer32);
  (void)stream->ReadUInt16BE(&trailer16);
  return kStatusOk;
}

gCStatus ReadVersion3(gCStream* stream, gCArray<CGradientDef>* into) {
  (void)into->RemoveAll();  // always kStatusOk
  uint16_t count = 0;
  gCStatus status = stream->ReadUInt16BE(&count);
  if (status != kStatusOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    if (into->Add(CGradientDef()) != kStatusOk) return kStatusNoMemory;
    // The new element is looked up by index after each Add, so no pointer is held across a change
    // of the array.
    status = ReadVersion3Gradient(stream, &(*into)[into->Count() - 1]);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// ---- Version 5: descriptors ----

// A unit value: 'UntF', the unit's code and a double.
gCStatus ReadUnit(gCStream* stream, uint32_t* unit, float* value) {
  double v = 0.0;
  gCStatus status = Expect(stream, Key("UntF"));
  if (status == kStatusOk) status = stream->ReadUInt32BE(unit);
  if (status == kStatusOk) status = stream->ReadDoubleBE(&v);
  // The caller's value is written only on success. The unit goes back beside it because the caller
  // picks the divisor from it.
  if (status == kStatusOk) *value = static_cast<float>(v);
  return status;
}

// The doubles of a colour object's components: the slot each fills and what it is divided by.
struct Component {
  uint32_t key;
  int slot;
  float scale;
};
// Models share slots: red, cyan, lightness and grey all fill slot 1, and the object's class key
// later decides how the slots are read. Dividing by the scale brings a red of 255 or a cyan of 100
// to 1.0. The hue key is missing because its value is a unit value, handled separately in
// ReadStopColour.
constexpr Component kComponents[] = {
    {Key("Rd  "), 1, 255.0f}, {Key("Grn "), 2, 255.0f}, {Key("Bl  "), 3, 255.0f},
    {Key("Strt"), 2, 100.0f}, {Key("Brgh"), 3, 100.0f}, {Key("Cyn "), 1, 100.0f},
    {Key("Mgnt"), 2, 100.0f}, {Key("Ylw "), 3, 100.0f}, {Key("Blck"), 4, 100.0f},
    {Key("Lmnc"), 1, 1.0f},   {Key("A   "), 2, 1.0f},   {Key("B   "), 3, 1.0f},
    {Key("Gry "), 1, 1.0f},
};

gCStatus ReadLong(gCStream* stream, int32_t* value) {
  const gCStatus status = Expect(stream, Key("long"));
  return status != kStatusOk ? status : stream->ReadInt32BE(value);
}

gCStatus ReadEnum(gCStream* stream, uint32_t* value) {
  // An enum holds a type key before its value key. The type key must be read to reach the value,
  // but it is not checked.
  uint32_t typeKey = 0;
  gCStatus status = Expect(stream, Key("enum"));
  if (status == kStatusOk) status = ReadKey(stream, &typeKey);
  if (status == kStatusOk) status = ReadKey(stream, value);
  return status;
}

// The 'Clr ' object after its key: the model's components into four slots, then RGB.
gCStatus ReadStopColour(gCStream* stream, KVGradientPoint* point) {
  gCStatus status = Expect(stream, Key("Objc"));
  gCString className;
  uint32_t model = 0, count = 0;
  if (status == kStatusOk) status = gCPsdIO::ReadUnicodeString(stream, &className, kMaxNameUnits);
  if (status == kStatusOk) status = ReadKey(stream, &model);
  if (status == kStatusOk) status = stream->ReadUInt32BE(&count);
  if (status != kStatusOk) return status;
  if (count > kMaxListItems) return kStatusInvalidFile;
  // Slot 0 is unused. The others start at 0, so a component missing from the file counts as 0.
  float slot[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if ((status = ReadKey(stream, &key)) != kStatusOk) return status;
    // These two keys carry text instead of a number. It is consumed to keep the place and then
    // dropped.
    if (key == Key("Nm  ") || key == Key("Bk  ")) {
      gCString unused;
      status = Expect(stream, Key("TEXT"));
      if (status == kStatusOk) status = gCPsdIO::ReadUnicodeString(stream, &unused, kMaxNameUnits);
      if (status != kStatusOk) return status;
      continue;
    }
    if (key == Key("H   ")) {
      uint32_t unit = 0;
      float v = 0.0f;
      if ((status = ReadUnit(stream, &unit, &v)) != kStatusOk) return status;
      // Hue is brought to a full turn of 1.0: 180 with the angle unit and 50 with the percent unit
      // both give 0.5. Another unit is taken as already scaled.
      slot[1] = unit == Key("#Ang") ? v / 360.0f : (unit == Key("#Prc") ? v / 100.0f : v);
      continue;
    }
    double value = 0.0;
    const Component* component = nullptr;
    for (const Component& known : kComponents)
      if (known.key == key) component = &known;
    // An unknown component fails the import, unlike an unknown property of a stop, which is passed
    // over by its type.
    if (!component) return kStatusInvalidFile;
    if ((status = ReadDouble(stream, &value)) != kStatusOk) return status;
    slot[component->slot] = static_cast<float>(value) / component->scale;
  }
  // Slots 1 to 3 are used as red, green and blue unless one of the model keys below matches.
  float r = slot[1], g = slot[2], b = slot[3];
  if (model == Key("CMYC"))
    CmykToRgb(slot[1], slot[2], slot[3], slot[4], r, g, b);
  else if (model == Key("Grsc"))
    r = g = b = slot[1];
  else if (model == Key("HSBC"))
    HsvToRgb(slot[1], slot[2], slot[3], r, g, b);
  else if (model == Key("LbCl"))
    LabToRgb(slot[1], slot[2], slot[3], r, g, b);
  ClampColour(r, g, b, point);
  return kStatusOk;
}

// Location and midpoint, shared by both kinds of stop; false for another key.
bool StopPlace(gCStream* stream, uint32_t key, KVPointHead* point, gCStatus* status) {
  // The result tells whether the key was recognised, not whether the read worked. A failed read
  // still returns true and reports through `status`, which the caller must test.
  int32_t value = 0;
  if (key == Key("Lctn")) {
    if ((*status = ReadLong(stream, &value)) == kStatusOk)
      point->position = ClampGradientUnit(static_cast<float>(value) * kLocationScale);
    return true;
  }
  if (key == Key("Mdpn")) {
    if ((*status = ReadLong(stream, &value)) == kStatusOk)
      point->midpoint = ClampGradientUnit(static_cast<float>(value) / 100.0f);
    return true;
  }
  return false;
}

// Called with the key already consumed, so the next word is the value's type. Nesting depth starts
// at 0 for each property.
gCStatus SkipProperty(gCStream* stream) {
  uint32_t type = 0;
  const gCStatus status = stream->ReadUInt32BE(&type);
  return status != kStatusOk ? status : SkipValue(stream, type, 0);
}

// A stop list's count; one above 32000 ends the import with what was read (count 0 here).
gCStatus ReadStopCount(Reader& reader, uint32_t* count) {
  gCStatus status = Expect(reader.stream, Key("VlLs"));
  if (status == kStatusOk) status = reader.stream->ReadUInt32BE(count);
  if (status == kStatusOk && *count > kMaxListItems) {
    reader.ended = true;
    *count = 0;
  }
  return status;
}

// A stop list: each stop an object of `stopClass` whose place properties are read here and whose
// others `take` reads, answering false for a key it does not know (passed over by its type).
// While the gradient is filled each stop is inserted; an insert that fails is passed over and
// the gradient keeps the stops it holds.
template <typename Point, typename Take, typename Insert>
gCStatus ReadStops(Reader& reader, uint32_t stopClass, const Point& start, Take&& take,
                   Insert&& insert) {
  gCStream* stream = reader.stream;
  uint32_t count = 0;
  gCStatus status = ReadStopCount(reader, &count);
  if (status != kStatusOk) return status;
  for (uint32_t i = 0; i < count; ++i) {
    gCString name;
    char classText[kPsdIdTextSize];
    uint32_t properties = 0;
    status = ReadPsdObjectHeader(stream, &name, stopClass, classText, &properties);
    if (status != kStatusOk) return status;
    // Every stop starts from a fresh copy of `start`, so a property missing from one stop falls
    // back to the default and not to the previous stop's value.
    Point point = start;
    for (uint32_t p = 0; p < properties; ++p) {
      uint32_t key = 0;
      if ((status = ReadKey(stream, &key)) != kStatusOk) return status;
      // The order matters: place keys first, then `take`, and the skip only when both return
      // false. Since both return true after a failed read, a skip cannot overwrite their error.
      if (!StopPlace(stream, key, &point, &status) && !take(key, &point, &status))
        status = SkipProperty(stream);
      if (status != kStatusOk) return status;
    }
    insert(point);
  }
  return kStatusOk;
}

gCStatus ReadColourStops(Reader& reader, CGradientDef* gradient) {
  KVGradientPoint start;
  // Stands when a stop has no 'Type' property.
  start.colourSource = kGradientFirstColour;
  gCStream* stream = reader.stream;
  return ReadStops(
      reader, Key("Clrt"), start,
      [stream](uint32_t key, KVGradientPoint* point, gCStatus* status) {
        if (key == Key("Clr ")) {
          *status = ReadStopColour(stream, point);
          return true;
        }
        if (key != Key("Type")) return false;
        uint32_t value = 0;
        if ((*status = ReadEnum(stream, &value)) == kStatusOk)
          point->colourSource = value == Key("UsrS")   ? kGradientOwnColour
                                : value == Key("FrgC") ? kGradientFirstColour
                                                       : kGradientSecondColour;
        return true;
      },
      [gradient](const KVGradientPoint& point) {
        // The gradient is null once ReadGradient has removed it. The stops have still been read,
        // which keeps the stream in step for what follows.
        if (gradient) (void)InsertColour(gradient, point);
      });
}

gCStatus ReadAlphaStops(Reader& reader, CGradientDef* gradient) {
  gCStream* stream = reader.stream;
  return ReadStops(
      reader, Key("TrnS"), KVAlphaPoint(),
      [stream](uint32_t key, KVAlphaPoint* point, gCStatus* status) {
        if (key != Key("Opct")) return false;
        uint32_t unit = 0;
        float v = 0.0f;
        // Opacity with the percent unit is divided by 100, so 75 becomes 0.75; with any other unit
        // the number is used directly. A stop without this key keeps the default alpha of
        // KVAlphaPoint.
        if ((*status = ReadUnit(stream, &unit, &v)) == kStatusOk)
          point->alpha = ClampGradientUnit(unit == Key("#Prc") ? v / 100.0f : v);
        return true;
      },
      [gradient](const KVAlphaPoint& point) {
        if (gradient) (void)InsertAlpha(gradient, point);
      });
}

// One 'Grad' object: appended, filled, and removed again when it is not a custom gradient.
gCStatus ReadGradient(Reader& reader, gCArray<CGradientDef>* into) {
  gCStream* stream = reader.stream;
  gCString className;
  char classText[kPsdIdTextSize];
  uint32_t properties = 0;
  gCStatus status = ReadPsdObjectHeader(stream, &className, Key("Grdn"), classText, &properties);
  if (status != kStatusOk) return status;
  if (into->Add(CGradientDef()) != kStatusOk) return kStatusNoMemory;
  // Turns false when the gradient is removed. Its remaining properties are still read, because the
  // next gradient begins only after them.
  bool filling = true;
  for (uint32_t p = 0; p < properties && !reader.ended; ++p) {
    // Fetched anew for each property and null after removal, so no branch below writes to an
    // element that is gone.
    CGradientDef* gradient = filling ? &(*into)[into->Count() - 1] : nullptr;
    uint32_t key = 0;
    if ((status = ReadKey(stream, &key)) != kStatusOk) return status;
    if (key == Key("Nm  ")) {
      gCString name;
      status = Expect(stream, Key("TEXT"));
      if (status == kStatusOk) status = gCPsdIO::ReadUnicodeString(stream, &name, kMaxNameUnits);
      if (status == kStatusOk && gradient) status = gradient->SetName(name);
    } else if (key == Key("GrdF")) {
      uint32_t form = 0;
      status = ReadEnum(stream, &form);
      if (status == kStatusOk && form != Key("CstS") && filling) {
        // The gradient being read is the last element. Clearing `filling` with the removal keeps a
        // second form property from deleting the gradient before it.
        into->RemoveAt(into->Count() - 1);
        filling = false;
      }
    } else if (key == Key("Intr")) {
      double value = 0.0;
      status = ReadDouble(stream, &value);
      // Smoothness is stored out of 4096, so 2048 becomes 0.5.
      if (status == kStatusOk && gradient)
        gradient->SetSmoothness(static_cast<float>(value) / 4096.0f);
    } else if (key == Key("Clrs")) {
      status = ReadColourStops(reader, gradient);
    } else if (key == Key("Trns")) {
      status = ReadAlphaStops(reader, gradient);
    } else {
      status = SkipProperty(stream);
    }
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// The descriptor's items are lists under the 'GrdL' key. Each list element is an object of class
// 'Grdn' whose 'Grad' properties ReadGradient reads. Unlike the properties inside a gradient,
// another key at these outer levels is an error.
gCStatus ReadVersion5(gCStream* stream, gCArray<CGradientDef>* into) {
  Reader reader{stream};
  uint32_t descriptorVersion = 0, classKey = 0, items = 0;
  gCString className;
  gCStatus status = stream->ReadUInt32BE(&descriptorVersion);
  if (status == kStatusOk) status = gCPsdIO::ReadUnicodeString(stream, &className, kMaxClassUnits);
  if (status == kStatusOk) status = ReadKey(stream, &classKey);
  if (status == kStatusOk) status = stream->ReadUInt32BE(&items);
  if (status != kStatusOk) return status;
  // No items, or too many, is a successful import that adds nothing.
  if (items == 0 || items > kMaxListItems) return kStatusOk;
  for (uint32_t item = 0; item < items && !reader.ended; ++item) {
    uint32_t key = 0, elements = 0;
    if ((status = ReadKey(stream, &key)) != kStatusOk) return status;
    if (key != Key("GrdL")) return kStatusInvalidFile;
    status = Expect(stream, Key("VlLs"));
    if (status == kStatusOk) status = stream->ReadUInt32BE(&elements);
    if (status != kStatusOk) return status;
    if (elements > kMaxListItems) return kStatusOk;
    for (uint32_t e = 0; e < elements && !reader.ended; ++e) {
      gCString name;
      char classText[kPsdIdTextSize];
      uint32_t count = 0;
      status = ReadPsdObjectHeader(stream, &name, Key("Grdn"), classText, &count);
      if (status != kStatusOk) return status;
      for (uint32_t i = 0; i < count && !reader.ended; ++i) {
        if ((status = ReadKey(stream, &key)) != kStatusOk) return status;
        // `key` is shared with the outer loop, which reads it afresh at the start of each round.
        if (key != Key("Grad")) return kStatusInvalidFile;
        if ((status = ReadGradient(reader, into)) != kStatusOk) return status;
      }
    }
  }
  return kStatusOk;
}

}  // namespace

gCStatus ReadPhotoshopGradients(gCStream* stream, gCArray<CGradientDef>* into, uint32_t signature) {
  // Pointers and signature are checked before anything is read, so these failures leave the stream
  // where it was.
  if (!stream || !into) return kStatusBadParameter;
  if (signature != kPhotoshopGradientSignature) return kStatusInvalidFile;
  uint16_t version = 0;
  const gCStatus status = stream->ReadUInt16BE(&version);
  if (status != kStatusOk) return status;
  if (version == 3) return ReadVersion3(stream, into);
  if (version == 5) return ReadVersion5(stream, into);
  return kStatusInvalidFile;
}
