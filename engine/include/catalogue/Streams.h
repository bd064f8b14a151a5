// Slots of read streams (KestrelStreamTypes.h) and of stream objects.
//
// New data (StreamNew, QMExtras StreamReplaceData) is read from the read
// stream during the call, up to length bytes (-1: to its end); startPos -1
// reads from where the stream is. When decoded is 1 the bytes are the data
// itself and are encoded with the filter the dictionary names (none, or
// FlateDecode without a predictor; another raises kErrCosUnsupportedFilter);
// when 0 they are stored as they are, already encoded. dict gives the
// stream's dictionary entries (null: none for a new stream, the present ones
// for a replacement); params, when not null, become the DecodeParms. The
// object keeps its identity when its data is replaced.
//
// StreamLength is the stored (encoded) length; StreamPos the offset in its
// file at which the object was read, -1 for one made since. Both raise
// kErrFileTooLarge past 32 bits. StreamOpen reads the data in the mode's
// form (kStreamDecoded raises kErrCosUnsupportedFilter for a filter it
// cannot undo); the read stream holds its own copy, so it outlives changes
// to the object and its document.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelStreamTypes.h"

#define KESTREL_SLOTS_STREAMS(S)                                                                           \
  S(OrbiSupport, 0x14c, NewProcReadStream, kestrel::ASStm,                                                 \
    (const kestrel::EngineReadProcs* procs, void* clientData))                                             \
  /* Up to itemCount items of itemSize bytes; whole items only; 0 at the end. */ \
  S(OrbiSupport, 0x0ac, ReadStreamRead, kestrel::ASInt32,                                                  \
    (char* buffer, kestrel::ASInt32 itemSize, kestrel::ASInt32 itemCount, kestrel::ASStm stm))             \
  S(OrbiSupport, 0x0b4, ReadStreamClose, void, (kestrel::ASStm stm))                                       \
  S(Cos, 0x038, StreamNew, kestrel::CosObj,                                                                \
    (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASStm stm, kestrel::ASInt32 startPos,         \
     kestrel::ASUns8 decoded, kestrel::CosObj dict, kestrel::CosObj params, kestrel::ASInt32 length))      \
  S(Cos, 0x078, StreamLength, kestrel::ASInt32, (kestrel::CosObj stream))                                  \
  S(Cos, 0x07c, StreamDict, kestrel::CosObj, (kestrel::CosObj stream))                                     \
  S(Cos, 0x080, StreamOpen, kestrel::ASStm, (kestrel::CosObj stream, kestrel::ASInt32 mode))               \
  S(Cos, 0x084, StreamPos, kestrel::ASInt32, (kestrel::CosObj stream))                                     \
  S(QMExtras, 0x028, StreamReplaceData, void,                                                              \
    (kestrel::CosObj stream, kestrel::ASStm stm, kestrel::ASInt32 startPos, kestrel::ASUns8 decoded,       \
     kestrel::CosObj dict, kestrel::CosObj params, kestrel::ASInt32 length))
