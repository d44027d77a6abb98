#pragma once
// The block moved down to the stencils, whose library runs the stream load.
#include "content/stencils/StencilRequest.h"
