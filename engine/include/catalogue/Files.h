// Slots of files and file systems (KestrelFileSys.h).
//
// FileOpen raises kErrFileOpen when the file system cannot open the file
// (or the error its open procedure gave), kErrBadParameter for a record
// lacking a procedure the mode needs. FileRead answers the bytes read, fewer
// than count only at the end of the file. FileWrite writes all count bytes
// or raises (kErrFileWrite, or the file system's own error). Read and write
// errors leave the file open: close it still. FileClose always ends the
// handle, then raises what the close procedure reported.
#pragma once

#include "engine/include/KestrelFileSys.h"

#define KESTREL_SLOTS_FILES(S)                                                                             \
  /* A path name of a custom file system for name: the file system's copy    \
     of it (its copyPathName), or name itself when it has none. */           \
  S(OrbiSupport, 0x068, FileSysMakePathName, kestrel::ASErrorCode,                                         \
    (kestrel::ASFileSys fs, const void* name, void* reserved, kestrel::ASPathName* result))                \
  S(OrbiSupport, 0x800, FileOpen, kestrel::ASFile,                                                         \
    (kestrel::ASFileSys fs, kestrel::ASPathName path, kestrel::ASInt32 mode))                              \
  S(OrbiSupport, 0x804, FileClose, void, (kestrel::ASFile file))                                           \
  S(OrbiSupport, 0x808, FileRead, kestrel::ASInt32, (kestrel::ASFile file, char* buffer, kestrel::ASInt32 count)) \
  S(OrbiSupport, 0x80c, FileWrite, kestrel::ASInt32,                                                       \
    (kestrel::ASFile file, const char* buffer, kestrel::ASInt32 count))                                    \
  S(OrbiSupport, 0x810, FileSetPos, void, (kestrel::ASFile file, kestrel::ASInt64 position))               \
  S(OrbiSupport, 0x814, FileGetPos, kestrel::ASInt64, (kestrel::ASFile file))                              \
  S(OrbiSupport, 0x818, FileSetEOF, void, (kestrel::ASFile file, kestrel::ASInt64 length))                 \
  S(OrbiSupport, 0x81c, FileGetEOF, kestrel::ASInt64, (kestrel::ASFile file))                              \
  S(OrbiSupport, 0x820, FileFlush, void, (kestrel::ASFile file))                                           \
  /* The name of a file system: "DiskFileSys" for null, else its own. */      \
  S(OrbiSupport, 0x824, FileSysGetName, kestrel::ASAtom, (kestrel::ASFileSys fs))                       \
  /* Completes a file opened with kFileReplace: its bytes reach the disk    \
     and replace the target, then the handle ends (also when this raises,   \
     and then the target is unchanged). Any other file is closed. */        \
  S(OrbiSupport, 0x2900, FileCommit, void, (kestrel::ASFile file))
