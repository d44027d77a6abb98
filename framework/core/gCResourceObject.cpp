/*
 * Supplies the real value 0.7, which derived classes can override.
 */
#include "framework/core/gCResourceObject.h"

float gCResourceObject::GetRealValue() { return 0.7f; }
