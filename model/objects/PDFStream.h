// PDF streams: made from, and given new data by, an input nozzle; read back
// through output nozzles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/include/KestrelStreamTypes.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

class BaseInputNozzle;
class CPDFDict;

class OutputNozzleImpl : public Disposable {
 public:
  explicit OutputNozzleImpl(const Container& parent) : Disposable(parent) {}
  ~OutputNozzleImpl() override;
  // Closes the engine stream.
  void OnDispose() override;

  // Read from by Read; null when none is held or after it was closed.
  ASStm engineStream = nullptr;

 private:
  void CloseStream();
};

// Pulls a stream's bytes in chunks of the caller's size.
class OutputNozzle : public HasImplementation<OutputNozzleImpl> {
 public:
  // Under the current library, holding no engine stream.
  OutputNozzle();
  // Under the current library; takes over the engine stream.
  explicit OutputNozzle(ASStm stream);
  // Under parent (the stream's document), disposed with it; takes over the
  // engine stream.
  OutputNozzle(const Container& parent, ASStm stream);

  // The next bytes, at most count; fewer when the data ends within them,
  // none once it has ended.
  std::vector<unsigned char> Read(std::int32_t count);
};

class CPDFStream : public CPDFObject {
 public:
  CPDFStream(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFStream(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  // A new stream in the document, or in the document of neighbour, holding
  // the nozzle's bytes. dict and params may be null (none).
  CPDFStream(BaseInputNozzle* nozzle, CDocument& document, const CPDFObject* dict, const CPDFObject* params);
  CPDFStream(BaseInputNozzle* nozzle, const CPDFObject& neighbour, const CPDFObject* dict, const CPDFObject* params);
  CPDFStream* QM_SWIG_Internal_Clone() const override { return new CPDFStream(*this); }

  CPDFDict* GetDict() const;
  std::int32_t GetLength() const;
  std::int32_t GetStreamPos() const;
  // A new nozzle over the stream's data; mode kStreamDecoded or kStreamRaw.
  OutputNozzle* GetOutputNozzle(std::int32_t mode) const;
  // A new engine read stream over the data, which the caller closes.
  ASStm OpenEngineStream(std::int32_t mode) const;
  // Replaces the data from the nozzle; the object keeps its identity.
  void SetDataInternal(BaseInputNozzle* nozzle, const CPDFObject* dict, const CPDFObject* params);

  std::u16string ToString() const;

 private:
  void InitFromNozzle(BaseInputNozzle* nozzle, CosDoc cosDoc, const CPDFObject* dict, const CPDFObject* params);
};

}  // namespace kestrel
