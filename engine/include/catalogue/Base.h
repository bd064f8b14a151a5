// Slots of errors and frames, atoms and tables, memory, file names, the
// engine's life and settings, and documents.
#pragma once

#define KESTREL_SLOTS_BASE(S)                                                                              \
  /* Errors, frames, atoms and tables */                                                              \
  S(Core, 0x04, RaiseError, void, (kestrel::ASErrorCode code))                                        \
  S(Core, 0x08, PushExceptionFrame, void, (kestrel::ASInt32 zero, kestrel::ASExceptionHandler handler)) \
  S(Core, 0x0c, PopExceptionFrame, void, ())                                                          \
  S(Core, 0x10, GetErrorCode, kestrel::ASErrorCode, ())                                               \
  S(Core, 0x14, AtomFromString, kestrel::ASAtom, (const char* text))                                  \
  S(Core, 0x18, AtomGetString, const char*, (kestrel::ASAtom atom))                                   \
  S(Core, 0x28, GetTable, kestrel::EngineTable, (kestrel::ASAtom name, kestrel::ASUns32 version))     \
  /* Memory, messages, file names, table versions */                                                  \
  S(OrbiSupport, 0x004, Malloc, void*, (kestrel::ASSize size))                                        \
  S(OrbiSupport, 0x00c, Free, void, (void* block))                                                    \
  S(OrbiSupport, 0x010, GetErrorMessage, const char*,                                                 \
    (kestrel::ASErrorCode code, char* buffer, kestrel::ASInt32 bufferSize))                           \
  S(OrbiSupport, 0x064, ReleasePathName, void, (kestrel::ASFileSys fs, kestrel::ASPathName path))     \
  S(OrbiSupport, 0x0d0, PathFromText, kestrel::ASPathName,                                            \
    (kestrel::ASFileSys fs, kestrel::ASAtom textType, const void* text, void* reserved))              \
  S(OrbiSupport, 0x168, PathToPlatform, kestrel::ASInt32,                                             \
    (kestrel::ASFileSys fs, kestrel::ASPathName path, kestrel::ASAtom platformType,                   \
     kestrel::ASPlatformPath* result))                                                                \
  S(OrbiSupport, 0x16c, ReleasePlatformPath, void, (kestrel::ASFileSys fs, kestrel::ASPlatformPath path)) \
  S(OrbiSupport, 0x170, PlatformPathText, const char16_t*, (kestrel::ASPlatformPath path))            \
  S(OrbiSupport, 0x19c, GetTableVersion, kestrel::ASUns32, (kestrel::EngineTable table))              \
  /* Temporary storage: null is the disk; GetRamFileSys gives the memory one */                       \
  S(OrbiSupport, 0x1b0, SetTempFileSys, void, (kestrel::ASFileSys fs))                                \
  S(OrbiSupport, 0x1b4, GetRamFileSys, kestrel::ASFileSys, ())                                        \
  S(OrbiSupport, 0x1d8, SetRamFileSysLimit, void, (kestrel::ASInt32 limit))                           \
  /* Engine life and settings. GetTempPath's path name belongs to the engine. */                     \
  S(KestrelLibrary, 0x14, SetTempPath, void, (kestrel::ASFileSys fs, kestrel::ASPathName path))       \
  S(KestrelLibrary, 0x18, GetTempPath, kestrel::ASPathName, (kestrel::ASFileSys fs))                  \
  S(KestrelLibrary, 0x98, Shutdown, void, ())                                                         \
  S(QMExtras, 0x40, SetAllowOpeningXFA, void, (kestrel::ASBool allow))                                \
  S(QMExtras, 0x44, GetAllowOpeningXFA, kestrel::ASBool, ())                                          \
  S(QMExtras, 0x70, SetAllowRelaxedSyntax, void, (kestrel::ASBool allow))                             \
  S(QMExtras, 0x74, GetAllowRelaxedSyntax, kestrel::ASBool, ())                                       \
  /* Documents */                                                                                     \
  S(PDModel, 0x114, CreateDocument, kestrel::PDDoc, ())                                               \
  S(PDModel, 0x11c, CloseDocument, void, (kestrel::PDDoc doc))

