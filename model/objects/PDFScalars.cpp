/*
 * Creates and reads the engine's boolean, integer, real and name objects. Each constructor first
 * lets the CPDFObject base set up an implementation under the right container, then makes the
 * engine object and attaches it with its known type code. The getters ask the engine each time
 * through GetCosObj and keep no copy of the value, and the ToString methods put that value into
 * one shared text form.
 */
#include "model/objects/PDFScalars.h"

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/framework/Strings.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/TextForms.h"

namespace kestrel {
namespace {

// "[ PDFInteger: Indirect=false, Value=42 ]"
std::u16string ScalarText(const char16_t* kind, const CPDFObject& object, const std::u16string& value) {
  // FieldsToString adds the ID and generation for an indirect object, so those appear between the
  // kind and the value.
  return u"[ " + std::u16string(kind) + u": " + object.FieldsToString() + u", Value=" + value + u" ]";
}

}  // namespace

// ---- CPDFBoolean ----

CPDFBoolean::CPDFBoolean(bool value, CDocument& document, bool indirect)
    : CPDFObject(DocumentContainer(document)) {
  // The base must be constructed first, because it records the engine's handle count before this
  // object exists. With indirect false, AttachNew keeps that count as the type stamp; with
  // indirect true it passes 0, so the type is asked for each time.
  AttachNew(binding::Cos::NewBoolean(CosDocOf(document), indirect, value), kCosBoolean, !indirect);
}

// The neighbour serves twice: its engine object leads the base to the owning container, and
// CosDocOf gives the document to create in.
CPDFBoolean::CPDFBoolean(bool value, const CPDFObject& neighbour, bool indirect) : CPDFObject(neighbour.GetCosObj()) {
  AttachNew(binding::Cos::NewBoolean(CosDocOf(neighbour), indirect, value), kCosBoolean, !indirect);
}

bool CPDFBoolean::GetValue() const { return binding::Cos::BooleanValue(GetCosObj()) != 0; }

std::u16string CPDFBoolean::ToString() const { return ScalarText(u"PDFBoolean", *this, BoolText(GetValue())); }

// ---- CPDFInteger ----

CPDFInteger::CPDFInteger(std::int32_t value, CDocument& document, bool indirect)
    : CPDFObject(DocumentContainer(document)) {
  AttachNew(binding::Cos::NewInteger(CosDocOf(document), indirect, value), kCosInteger, !indirect);
}

CPDFInteger::CPDFInteger(std::int32_t value, const CPDFObject& neighbour, bool indirect)
    : CPDFObject(neighbour.GetCosObj()) {
  AttachNew(binding::Cos::NewInteger(CosDocOf(neighbour), indirect, value), kCosInteger, !indirect);
}

std::int32_t CPDFInteger::GetValue() const { return binding::Cos::IntegerValue(GetCosObj()); }

std::u16string CPDFInteger::ToString() const {
  const std::string value = std::to_string(GetValue());
  // Widening char by char is enough, since to_string yields only ASCII digits and perhaps a minus
  // sign, as in -42.
  return ScalarText(u"PDFInteger", *this, std::u16string(value.begin(), value.end()));
}

// ---- CPDFReal ----

CPDFReal::CPDFReal(double value, CDocument& document, bool indirect)
    : CPDFObject(DocumentContainer(document)) {
  // Narrowing happens before the engine call: 0.1 is stored as the nearest float and reads back as
  // about 0.100000001.
  AttachNew(binding::Cos::NewReal(CosDocOf(document), indirect, NarrowToFloat(value)), kCosReal, !indirect);
}

CPDFReal::CPDFReal(double value, const CPDFObject& neighbour, bool indirect) : CPDFObject(neighbour.GetCosObj()) {
  AttachNew(binding::Cos::NewReal(CosDocOf(neighbour), indirect, NarrowToFloat(value)), kCosReal, !indirect);
}

double CPDFReal::GetValue() const { return binding::Cos::RealValue(GetCosObj()); }

std::u16string CPDFReal::ToString() const { return ScalarText(u"PDFReal", *this, NumberText(GetValue())); }

// ---- CPDFName ----

CPDFName::CPDFName(const std::u16string& value, const CDocument& document, bool indirect)
    : CPDFObject(DocumentContainer(document)) {
  // Conversion comes before the engine call, so a refused character throws before any engine
  // object is made. The local string also keeps the c_str pointer valid during the call.
  const std::string text = kestrel::framework::ToNarrowNameString(value);
  AttachNew(binding::Cos::NewName(CosDocOf(document), indirect, text.c_str()), kCosName, !indirect);
}

CPDFName::CPDFName(const std::u16string& value, const CPDFObject& neighbour, bool indirect)
    : CPDFObject(neighbour.GetCosObj()) {
  const std::string text = kestrel::framework::ToNarrowNameString(value);
  AttachNew(binding::Cos::NewName(CosDocOf(neighbour), indirect, text.c_str()), kCosName, !indirect);
}

std::u16string CPDFName::GetValue() const {
  // The guard holds the engine's text only for this scope; the returned string is a separate one
  // and outlives it.
  EngineMemoryGuard text(binding::Cos::NameValue(GetCosObj(), nullptr));
  return kestrel::framework::ToWideString(text.Bytes());
}

std::u16string CPDFName::ToString() const { return ScalarText(u"PDFName", *this, GetValue()); }

}  // namespace kestrel
