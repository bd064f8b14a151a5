// The exports of the stream files and the nozzles.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/interop/StreamFile.h"

using KestrelByteVector = std::vector<unsigned char>;

// CDotNetStreamFile, with each operation once through the virtual call and
// once to the default (SwigExplicit).
// The new director itself, not through a factory: .NET owns it, frees it with
// delete_CDotNetStreamFile, and keeps it alive while the engine uses it.
KESTREL_EXPORT kestrel::CDotNetStreamFile* CSharp_new_CDotNetStreamFile();
KESTREL_EXPORT void CSharp_delete_CDotNetStreamFile(kestrel::CDotNetStreamFile* self);
KESTREL_EXPORT void CSharp_CDotNetStreamFile_director_connect(
    kestrel::CDotNetStreamFile* self, kestrel::SwigDirector_CDotNetStreamFile::ReadDelegate read,
    kestrel::SwigDirector_CDotNetStreamFile::WriteDelegate write,
    kestrel::SwigDirector_CDotNetStreamFile::IntOutDelegate endOfFile,
    kestrel::SwigDirector_CDotNetStreamFile::IntInDelegate seek,
    kestrel::SwigDirector_CDotNetStreamFile::IntOutDelegate position,
    kestrel::SwigDirector_CDotNetStreamFile::IntInDelegate call);
// The delegate of setEndOfFile, which the six above lack. Both connect
// exports store delegates only on a director; other objects ignore them.
KESTREL_EXPORT void CSharp_CDotNetStreamFile_director_connect_setEndOfFile(
    kestrel::CDotNetStreamFile* self, kestrel::SwigDirector_CDotNetStreamFile::IntInDelegate setEndOfFile);
#define KESTREL_STREAM_FILE_OP_DECL(Suffix)                                                                     \
  KESTREL_EXPORT KestrelByteVector* CSharp_CDotNetStreamFile_read##Suffix(kestrel::CDotNetStreamFile* self, int count); \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_write##Suffix(kestrel::CDotNetStreamFile* self, KestrelByteVector* data); \
  KESTREL_EXPORT int CSharp_CDotNetStreamFile_endOfFile##Suffix(kestrel::CDotNetStreamFile* self);               \
  KESTREL_EXPORT int CSharp_CDotNetStreamFile_position##Suffix(kestrel::CDotNetStreamFile* self);                \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_seek##Suffix(kestrel::CDotNetStreamFile* self, int position);     \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_Call##Suffix(kestrel::CDotNetStreamFile* self, int value);        \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_setEndOfFile##Suffix(kestrel::CDotNetStreamFile* self, int length);
KESTREL_STREAM_FILE_OP_DECL()
KESTREL_STREAM_FILE_OP_DECL(SwigExplicitCDotNetStreamFile)
#undef KESTREL_STREAM_FILE_OP_DECL
KESTREL_EXPORT void CSharp_CDotNetStreamFile_DisposeChildren(kestrel::CDotNetStreamFile* self);

// JavaStreamFile.
KESTREL_EXPORT int CSharp_new_JavaStreamFile();
KESTREL_EXPORT void CSharp_delete_JavaStreamFile(kestrel::JavaStreamFile* self);
KESTREL_EXPORT KestrelByteVector* CSharp_JavaStreamFile_read(kestrel::JavaStreamFile* self, int count);
KESTREL_EXPORT void CSharp_JavaStreamFile_write(kestrel::JavaStreamFile* self, KestrelByteVector* data);
KESTREL_EXPORT int CSharp_JavaStreamFile_endOfFile(kestrel::JavaStreamFile* self);
KESTREL_EXPORT int CSharp_JavaStreamFile_position(kestrel::JavaStreamFile* self);
KESTREL_EXPORT void CSharp_JavaStreamFile_seek(kestrel::JavaStreamFile* self, int position);
KESTREL_EXPORT void CSharp_JavaStreamFile_DisposeChildren(kestrel::JavaStreamFile* self);

// BaseInputNozzle.
KESTREL_EXPORT int CSharp_new_BaseInputNozzle();
KESTREL_EXPORT void CSharp_delete_BaseInputNozzle(kestrel::BaseInputNozzle* self);
KESTREL_EXPORT KestrelByteVector* CSharp_BaseInputNozzle_read(kestrel::BaseInputNozzle* self, int count);
KESTREL_EXPORT KestrelByteVector* CSharp_BaseInputNozzle_readSwigExplicitBaseInputNozzle(kestrel::BaseInputNozzle* self,
                                                                                          int count);
KESTREL_EXPORT void CSharp_BaseInputNozzle_close(kestrel::BaseInputNozzle* self);
KESTREL_EXPORT void CSharp_BaseInputNozzle_closeSwigExplicitBaseInputNozzle(kestrel::BaseInputNozzle* self);
KESTREL_EXPORT void CSharp_BaseInputNozzle_director_connect(kestrel::BaseInputNozzle* self,
                                                            kestrel::SwigDirector_BaseInputNozzle::ReadDelegate read,
                                                            kestrel::SwigDirector_BaseInputNozzle::CloseDelegate close);
KESTREL_EXPORT void CSharp_BaseInputNozzle_DisposeChildren(kestrel::BaseInputNozzle* self);

// BaseOutputNozzle.
KESTREL_EXPORT int CSharp_new_BaseOutputNozzle();
// Plates that were given the nozzle forget it before it is freed.
KESTREL_EXPORT void CSharp_delete_BaseOutputNozzle(kestrel::BaseOutputNozzle* self);
// data stays the caller's; a director's delegate sees it during the call only.
KESTREL_EXPORT void CSharp_BaseOutputNozzle_write(kestrel::BaseOutputNozzle* self, KestrelByteVector* data);
KESTREL_EXPORT void CSharp_BaseOutputNozzle_writeSwigExplicitBaseOutputNozzle(kestrel::BaseOutputNozzle* self,
                                                                              KestrelByteVector* data);
KESTREL_EXPORT void CSharp_BaseOutputNozzle_close(kestrel::BaseOutputNozzle* self);
KESTREL_EXPORT void CSharp_BaseOutputNozzle_closeSwigExplicitBaseOutputNozzle(kestrel::BaseOutputNozzle* self);
KESTREL_EXPORT void CSharp_BaseOutputNozzle_director_connect(
    kestrel::BaseOutputNozzle* self, kestrel::SwigDirector_BaseOutputNozzle::WriteDelegate write,
    kestrel::SwigDirector_BaseOutputNozzle::CloseDelegate close);
KESTREL_EXPORT void CSharp_BaseOutputNozzle_DisposeChildren(kestrel::BaseOutputNozzle* self);
