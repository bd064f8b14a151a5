/*
 * Expands the header's vector list once, producing each listed class's exports.
 */
#include "model/interop/VectorExports.h"

KESTREL_VALUE_VECTORS(KESTREL_VECTOR_EXPORTS)
