#pragma once
#include "framework/core/gCStatus.h"

class CKV4Toolbox;
class gCStream;

// The toolbox block as painting files carry it: the painting writer writes the 0xFF004580
// record itself and asks for its payload; the reader hands the payload back.
gCStatus WriteToolboxPayload(CKV4Toolbox& toolbox, gCStream* stream);
gCStatus ReadToolboxPayload(CKV4Toolbox& toolbox, gCStream* payload);
