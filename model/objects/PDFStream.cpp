/*
 * Makes PDF streams from an input nozzle and gives their bytes back through output nozzles. Both
 * nozzle constructors go through InitFromNozzle, which wraps the nozzle as an engine stream, has
 * the engine build the stream object from it and attaches the result to the base class. For
 * reading, GetOutputNozzle opens an engine stream and hands it to an OutputNozzle, whose
 * implementation object owns it from then on. That object closes it on disposal or destruction,
 * whichever comes first.
 */
#include "model/objects/PDFStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/interop/StreamFile.h"
#include "model/objects/InputNozzleStream.h"
#include "model/objects/PDFDict.h"

namespace kestrel {

namespace {

void CloseEngineStream(ASStm stream) { binding::release::OrbiSupport::ReadStreamClose(stream); }

// StreamNew and StreamReplaceData take objects by value, so a null pointer is passed on as the
// engine's null object.
CosObj ObjectOrNull(const CPDFObject* object) { return object ? object->GetCosObj() : binding::Cos::NewNull(); }

}  // namespace

// ---- OutputNozzle ----

OutputNozzleImpl::~OutputNozzleImpl() {
  // An exception that left a destructor would end the process, so a failed close is logged here
  // instead.
  try {
    CloseStream();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void OutputNozzleImpl::OnDispose() { CloseStream(); }

// Runs from OnDispose and again from the destructor; the null test makes the second run do
// nothing.
void OutputNozzleImpl::CloseStream() {
  if (engineStream == nullptr) return;
  const ASStm stream = engineStream;
  // Cleared before the engine call, so a close that throws is not tried again on the same handle
  // by the destructor.
  engineStream = nullptr;
  binding::OrbiSupport::ReadStreamClose(stream);
}

OutputNozzle::OutputNozzle()
    : HasImplementation([] {
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return new OutputNozzleImpl(library);
      }) {}

OutputNozzle::OutputNozzle(ASStm stream) : OutputNozzle() { Impl()->engineStream = stream; }

OutputNozzle::OutputNozzle(const Container& parent, ASStm stream)
    : HasImplementation([&] {
        // Until the nozzle owns it, the stream is closed on failure.
        EngineGuard<ASStm> guard(&CloseEngineStream, stream);
        auto* impl = new OutputNozzleImpl(parent);
        impl->engineStream = stream;
        // Dismissed only once the stream is stored: from here the implementation closes it, and a
        // guard still armed would close it a second time.
        guard.Dismiss();
        return impl;
      }) {}

std::vector<unsigned char> OutputNozzle::Read(std::int32_t count) {
  // The guard runs first, whatever the count.
  const ASStm stream = Impl()->engineStream;
  if (count < 0) throw std::invalid_argument("count must not be negative");
  std::vector<unsigned char> bytes;
  if (stream == nullptr) return bytes;
  // Grown as the data comes, so a large count on little data costs little.
  constexpr std::size_t kPiece = 64 * 1024;
  const std::size_t wanted = static_cast<std::size_t>(count);
  while (bytes.size() < wanted) {
    const std::size_t at = bytes.size();
    // The piece doubles the data once that exceeds kPiece, and never asks beyond count. A count of
    // 200000 is read as 65536, 65536 and 68928 bytes.
    const std::size_t ask = std::min(wanted - at, std::max(kPiece, at));
    bytes.resize(at + ask);
    const ASInt32 got =
        binding::OrbiSupport::ReadStreamRead(reinterpret_cast<char*>(bytes.data() + at), 1, static_cast<ASInt32>(ask), stream);
    // Cuts off the part that was not filled, which would otherwise be returned as zero bytes.
    bytes.resize(at + static_cast<std::size_t>(got));
    // A short piece ends the reading. Data that ends exactly with a piece needs one more round,
    // which gets 0 bytes and stops here.
    if (static_cast<std::size_t>(got) < ask) break;
  }
  return bytes;
}

// ---- CPDFStream ----

CPDFStream::CPDFStream(BaseInputNozzle* nozzle, CDocument& document, const CPDFObject* dict, const CPDFObject* params)
    : CPDFObject(DocumentContainer(document)) {
  InitFromNozzle(nozzle, CosDocOf(document), dict, params);
}

CPDFStream::CPDFStream(BaseInputNozzle* nozzle, const CPDFObject& neighbour, const CPDFObject* dict,
                       const CPDFObject* params)
    : CPDFObject(neighbour.GetCosObj()) {
  InitFromNozzle(nozzle, CosDocOf(neighbour), dict, params);
}

void CPDFStream::InitFromNozzle(BaseInputNozzle* nozzle, CosDoc cosDoc, const CPDFObject* dict,
                                const CPDFObject* params) {
  InputNozzleStream stream(nozzle);
  const CosObj first = ObjectOrNull(dict);
  const CosObj second = ObjectOrNull(params);
  AttachNew(binding::Cos::StreamNew(cosDoc, 1, stream.Get(), -1, 1, first, second, -1), kCosStream);
  // Closed after the engine has made the stream object, as this is the source it was given for the
  // data.
  stream.Close();
}

// Each call makes a new wrapper around the stream's dictionary, for the caller to delete.
CPDFDict* CPDFStream::GetDict() const {
  return new CPDFDict(GetParentContainer(), binding::Cos::StreamDict(GetCosObj()));
}

std::int32_t CPDFStream::GetLength() const { return binding::Cos::StreamLength(GetCosObj()); }

std::int32_t CPDFStream::GetStreamPos() const { return binding::Cos::StreamPos(GetCosObj()); }

OutputNozzle* CPDFStream::GetOutputNozzle(std::int32_t mode) const {
  const CosObj obj = GetCosObj();
  // Made under the stream's own parent, so that closing the document
  // disposes the nozzle before the data goes.
  const Container& parent = GetParentContainer();
  return new OutputNozzle(parent, binding::Cos::StreamOpen(obj, mode));
}

ASStm CPDFStream::OpenEngineStream(std::int32_t mode) const { return binding::Cos::StreamOpen(GetCosObj(), mode); }

// Wraps the nozzle as InitFromNozzle does, but acts on the object already attached, so no
// AttachNew follows.
void CPDFStream::SetDataInternal(BaseInputNozzle* nozzle, const CPDFObject* dict, const CPDFObject* params) {
  const CosObj obj = GetCosObj();
  InputNozzleStream stream(nozzle);
  binding::QMExtras::StreamReplaceData(obj, stream.Get(), -1, 1, ObjectOrNull(dict), ObjectOrNull(params), -1);
  stream.Close();
}

std::u16string CPDFStream::ToString() const { return u"[ PDFStream: " + FieldsToString() + u" ]"; }

}  // namespace kestrel
