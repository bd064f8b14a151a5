#include "model/interop/StreamExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

constexpr char kStreamFile[] = "CDotNetStreamFile";
constexpr char kJava[] = "JavaStreamFile";
constexpr char kInput[] = "BaseInputNozzle";
constexpr char kOutput[] = "BaseOutputNozzle";
constexpr char kVector[] = "std::vector<unsigned char >";

// A byte vector result as a new heap copy that .NET owns.
struct ToHeapVector {
  KestrelByteVector* operator()(KestrelByteVector bytes) const { return new KestrelByteVector(std::move(bytes)); }
};

}  // namespace

// ---- CDotNetStreamFile ----

KESTREL_EXPORT CDotNetStreamFile* CSharp_new_CDotNetStreamFile() {
  return frame::Plain({}, [] { return static_cast<CDotNetStreamFile*>(new SwigDirector_CDotNetStreamFile); });
}

KESTREL_EXPORT void CSharp_delete_CDotNetStreamFile(CDotNetStreamFile* self) {
  frame::Plain({Self(self, kStreamFile)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_CDotNetStreamFile_director_connect(CDotNetStreamFile* self,
                                                              SwigDirector_CDotNetStreamFile::ReadDelegate read,
                                                              SwigDirector_CDotNetStreamFile::WriteDelegate write,
                                                              SwigDirector_CDotNetStreamFile::IntOutDelegate endOfFile,
                                                              SwigDirector_CDotNetStreamFile::IntInDelegate seek,
                                                              SwigDirector_CDotNetStreamFile::IntOutDelegate position,
                                                              SwigDirector_CDotNetStreamFile::IntInDelegate call) {
  frame::Plain({Self(self, kStreamFile)}, [&] {
    if (auto* director = dynamic_cast<SwigDirector_CDotNetStreamFile*>(self)) {
      director->Connect(read, write, endOfFile, seek, position, call);
    }
  });
}

KESTREL_EXPORT void CSharp_CDotNetStreamFile_director_connect_setEndOfFile(
    CDotNetStreamFile* self, SwigDirector_CDotNetStreamFile::IntInDelegate setEndOfFile) {
  frame::Plain({Self(self, kStreamFile)}, [&] {
    if (auto* director = dynamic_cast<SwigDirector_CDotNetStreamFile*>(self)) director->ConnectSetEndOfFile(setEndOfFile);
  });
}

#define KESTREL_STREAM_FILE_OPS(Suffix, Scope)                                                                  \
  KESTREL_EXPORT KestrelByteVector* CSharp_CDotNetStreamFile_read##Suffix(CDotNetStreamFile* self, int count) { \
    return frame::Plain({Self(self, kStreamFile)}, [&] { return self->Scope read(count); }, ToHeapVector{});     \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_write##Suffix(CDotNetStreamFile* self, KestrelByteVector* data) { \
    frame::Plain({Self(self, kStreamFile), frame::Value(data, kVector)}, [&] { self->Scope write(*data); });     \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_CDotNetStreamFile_endOfFile##Suffix(CDotNetStreamFile* self) {                       \
    return frame::Plain({Self(self, kStreamFile)}, [&] { return self->Scope endOfFile(); });                     \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_CDotNetStreamFile_position##Suffix(CDotNetStreamFile* self) {                        \
    return frame::Plain({Self(self, kStreamFile)}, [&] { return self->Scope position(); });                      \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_seek##Suffix(CDotNetStreamFile* self, int position) {             \
    frame::Plain({Self(self, kStreamFile)}, [&] { self->Scope seek(position); });                                \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_Call##Suffix(CDotNetStreamFile* self, int value) {                \
    frame::Plain({Self(self, kStreamFile)}, [&] { self->Scope Call(value); });                                   \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_CDotNetStreamFile_setEndOfFile##Suffix(CDotNetStreamFile* self, int length) {       \
    frame::Plain({Self(self, kStreamFile)}, [&] { self->Scope setEndOfFile(length); });                          \
  }
KESTREL_STREAM_FILE_OPS(, )
KESTREL_STREAM_FILE_OPS(SwigExplicitCDotNetStreamFile, CDotNetStreamFile::)
#undef KESTREL_STREAM_FILE_OPS

KESTREL_EXPORT void CSharp_CDotNetStreamFile_DisposeChildren(CDotNetStreamFile* self) {
  frame::Standard({Self(self, kStreamFile)}, [] {});
}

// ---- JavaStreamFile ----

KESTREL_EXPORT int CSharp_new_JavaStreamFile() {
  return frame::Plain({}, [] { return std::make_unique<JavaStreamFile>(); }, frame::DeliverNew{FactoryClass::JavaStreamFile});
}

KESTREL_EXPORT void CSharp_delete_JavaStreamFile(JavaStreamFile* self) {
  frame::Plain({Self(self, kJava)}, [&] { delete self; });
}

KESTREL_EXPORT KestrelByteVector* CSharp_JavaStreamFile_read(JavaStreamFile* self, int count) {
  return frame::Plain({Self(self, kJava)}, [&] { return self->read(count); }, ToHeapVector{});
}

KESTREL_EXPORT void CSharp_JavaStreamFile_write(JavaStreamFile* self, KestrelByteVector* data) {
  frame::Plain({Self(self, kJava), frame::Value(data, kVector)}, [&] { self->write(*data); });
}

KESTREL_EXPORT int CSharp_JavaStreamFile_endOfFile(JavaStreamFile* self) {
  return frame::Plain({Self(self, kJava)}, [&] { return self->endOfFile(); });
}

KESTREL_EXPORT int CSharp_JavaStreamFile_position(JavaStreamFile* self) {
  return frame::Plain({Self(self, kJava)}, [&] { return self->position(); });
}

KESTREL_EXPORT void CSharp_JavaStreamFile_seek(JavaStreamFile* self, int position) {
  frame::Plain({Self(self, kJava)}, [&] { self->seek(position); });
}

KESTREL_EXPORT void CSharp_JavaStreamFile_DisposeChildren(JavaStreamFile* self) {
  frame::Standard({Self(self, kJava)}, [] {});
}

// ---- BaseInputNozzle ----

KESTREL_EXPORT int CSharp_new_BaseInputNozzle() {
  return frame::Standard({}, [] { return std::unique_ptr<BaseInputNozzle>(new SwigDirector_BaseInputNozzle); },
                         frame::DeliverNew{FactoryClass::BaseInputNozzle});
}

KESTREL_EXPORT void CSharp_delete_BaseInputNozzle(BaseInputNozzle* self) {
  frame::Standard({Self(self, kInput)}, [&] { delete self; });
}

KESTREL_EXPORT KestrelByteVector* CSharp_BaseInputNozzle_read(BaseInputNozzle* self, int count) {
  return frame::Standard({Self(self, kInput)}, [&] { return self->read(count); }, ToHeapVector{});
}

KESTREL_EXPORT KestrelByteVector* CSharp_BaseInputNozzle_readSwigExplicitBaseInputNozzle(BaseInputNozzle* self,
                                                                                          int count) {
  return frame::Standard({Self(self, kInput)}, [&] { return self->BaseInputNozzle::read(count); }, ToHeapVector{});
}

KESTREL_EXPORT void CSharp_BaseInputNozzle_close(BaseInputNozzle* self) {
  frame::Standard({Self(self, kInput)}, [&] { self->close(); });
}

KESTREL_EXPORT void CSharp_BaseInputNozzle_closeSwigExplicitBaseInputNozzle(BaseInputNozzle* self) {
  frame::Standard({Self(self, kInput)}, [&] { self->BaseInputNozzle::close(); });
}

KESTREL_EXPORT void CSharp_BaseInputNozzle_director_connect(BaseInputNozzle* self,
                                                            SwigDirector_BaseInputNozzle::ReadDelegate read,
                                                            SwigDirector_BaseInputNozzle::CloseDelegate close) {
  frame::Plain({Self(self, kInput)}, [&] {
    if (auto* director = dynamic_cast<SwigDirector_BaseInputNozzle*>(self)) director->Connect(read, close);
  });
}

KESTREL_EXPORT void CSharp_BaseInputNozzle_DisposeChildren(BaseInputNozzle* self) {
  frame::Standard({Self(self, kInput)}, [] {});
}

// ---- BaseOutputNozzle ----

KESTREL_EXPORT int CSharp_new_BaseOutputNozzle() {
  return frame::Plain({}, [] { return std::unique_ptr<BaseOutputNozzle>(new SwigDirector_BaseOutputNozzle); },
                      frame::DeliverNew{FactoryClass::BaseOutputNozzle});
}

KESTREL_EXPORT void CSharp_delete_BaseOutputNozzle(BaseOutputNozzle* self) {
  frame::Plain({Self(self, kOutput)}, [&] {
    // Plates that were given this nozzle see it gone.
    ForgetNozzle(self);
    delete self;
  });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_write(BaseOutputNozzle* self, KestrelByteVector* data) {
  frame::Plain({Self(self, kOutput), frame::Ref(data, kVector)}, [&] { self->write(*data); });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_writeSwigExplicitBaseOutputNozzle(BaseOutputNozzle* self,
                                                                              KestrelByteVector* data) {
  frame::Plain({Self(self, kOutput), frame::Ref(data, kVector)}, [&] { self->BaseOutputNozzle::write(*data); });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_close(BaseOutputNozzle* self) {
  frame::Plain({Self(self, kOutput)}, [&] { self->close(); });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_closeSwigExplicitBaseOutputNozzle(BaseOutputNozzle* self) {
  frame::Plain({Self(self, kOutput)}, [&] { self->BaseOutputNozzle::close(); });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_director_connect(BaseOutputNozzle* self,
                                                             SwigDirector_BaseOutputNozzle::WriteDelegate write,
                                                             SwigDirector_BaseOutputNozzle::CloseDelegate close) {
  frame::Plain({Self(self, kOutput)}, [&] {
    if (auto* director = dynamic_cast<SwigDirector_BaseOutputNozzle*>(self)) director->Connect(write, close);
  });
}

KESTREL_EXPORT void CSharp_BaseOutputNozzle_DisposeChildren(BaseOutputNozzle* self) {
  frame::Standard({Self(self, kOutput)}, [] {});
}
