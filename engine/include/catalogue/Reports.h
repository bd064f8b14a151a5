// Slots of reports made to clients (KestrelReportTypes.h).
#pragma once

#include "engine/include/KestrelReportTypes.h"

#define KESTREL_SLOTS_REPORTS(S) \
  /* Destroys a report's details; null does nothing */ \
  S(ASExtra, 0x0ac, DestroyCabinet, void, (kestrel::ASCab cabinet))
