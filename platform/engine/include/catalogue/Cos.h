// Slots of the PDF object layer.
#pragma once

#define KESTREL_SLOTS_COS(S)
