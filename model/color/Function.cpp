/*
 * Creates, reads, edits and evaluates PDF function objects held as engine dictionaries or streams.
 * An implementation object carries the engine object together with its input and output counts,
 * while entries such as Domain and Range are read from the engine object on each call.
 * Constructors given values check them, set the counts, then store the arrays, because the setters
 * measure each array against those counts. Constructors given an existing object work the counts
 * out from its entries instead. Named functions carry just a name, so most calls on them throw.
 */
#include "model/color/Function.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/include/KestrelStreamTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/color/HeldBytes.h"
#include "model/framework/Global.h"
#include "model/framework/Strings.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFStream.h"
#include "model/objects/TextForms.h"

namespace kestrel {

using kestrel::framework::CGlobal;
using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

constexpr char kNotPermitted[] = "Not permitted for a named function";

[[noreturn]] void NotNamed(const std::u16string& name) {
  throw std::runtime_error("Named function " + ToNarrowString(name) + " not permitted in this context");
}

void CloseStream(ASStm stream) { binding::release::OrbiSupport::ReadStreamClose(stream); }

// The Cos document new functions are made in: the library's scratch
// document's.
CosDoc ScratchCosDoc() {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  return binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
}

std::u16string Decimal(long long value) { return ToWideString(std::to_string(value)); }

// The domain holds a lower and an upper bound for each input, so its length must be even and not
// zero. {0, 1, 0, 1} passes and later gives 4 / 2 = 2 inputs; {0, 1, 0} throws.
void CheckDomain(const std::vector<double>& domain) {
  if (domain.empty() || domain.size() % 2 != 0) {
    throw std::runtime_error("domain must have a positive even number of elements");
  }
}

// The implementation of a function made from values, under the library.
CFunctionImpl* MakeUnderLibrary() {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  return MakeCosObjFunctionImpl(library);
}

}  // namespace

// ---- Implementations ----

// The engine's null object is {0, 0}; disposal, which may run once the
// engine is gone, needs no engine call for it.
CCosObjFunctionImpl::CCosObjFunctionImpl(const Container& parent) : CFunctionImpl(parent) {}

void CCosObjFunctionImpl::OnDispose() { object_ = CosObj{}; }

// Turns false once OnDispose has run, since the {0, 0} object it leaves behind has the null type.
bool CCosObjFunctionImpl::HasValue() { return binding::Cos::ObjGetType(object_) != kCosNull; }

// Inside a destructor a virtual call stops at this class's own version, so an override in a
// further derived class would not run here.
CNamedFunctionImpl::~CNamedFunctionImpl() { OnDispose(); }

CosObj CNamedFunctionImpl::GetCosObj() { NotNamed(name); }

// Ignores its argument and throws through GetCosObj, so reading and writing the object fail with
// the same message.
void CNamedFunctionImpl::SetCosObj(CosObj) { GetCosObj(); }

CFunctionImpl* MakeCosObjFunctionImpl(const Container& parent) { return new CCosObjFunctionImpl(parent); }
CFunctionImpl* MakeNamedFunctionImpl(const Container& parent) { return new CNamedFunctionImpl(parent); }

// ---- CFunction ----

CFunction::CFunction(const Container& parent, CosObj function)
    : HasImplementation([&] { return MakeCosObjFunctionImpl(parent); }) {
  // The object is stored first, then the counts are taken from it. A Domain of 4 numbers gives 2
  // inputs and a Range of 6 gives 3 outputs; the division drops an odd last element.
  CFunctionImpl* impl = Impl().Get().get();
  impl->SetCosObj(function);
  impl->inputs = binding::Cos::ArrayLength(binding::Cos::DictGetByText(function, "Domain")) / 2;
  if (binding::Cos::DictHasKeyByText(function, "Range")) {
    impl->outputs = binding::Cos::ArrayLength(binding::Cos::DictGetByText(function, "Range")) / 2;
    return;
  }
  // Without a Range, the count is what evaluation yields (a stitching
  // function's is its functions'); 1 when the engine cannot tell.
  ASInt32 real = 1;
  // The reset to 1 matters even though real starts at 1, because a call that fails part way may
  // already have changed it.
  if (CatchEngineError([&] { real = binding::PDModel::FunctionGetNumOutputs(function); }) != 0) real = 1;
  impl->outputs = real;
}

CFunction::CFunction(const Container& parent, const FunctionImplFactory& factory)
    : HasImplementation([&] { return factory(parent); }) {}

// The arguments are checked before the dictionary is created. The counts must be set before
// SetDomain, which compares the array with twice the input count: domain {0, 1} with n = 3 sets
// inputs 1 and outputs 3, and SetDomain then expects 2 elements. Here n is kept only in the
// implementation and not written to the dictionary.
CFunction::CFunction(const std::vector<double>& domain, int n) : HasImplementation(&MakeUnderLibrary) {
  CheckDomain(domain);
  if (n < 1) throw std::runtime_error("n must be a positive integer");
  CFunctionImpl* impl = Impl().Get().get();
  const CosObj dict = binding::Cos::NewDict(ScratchCosDoc(), 1, 2);
  impl->inputs = static_cast<std::int32_t>(domain.size() / 2);
  impl->outputs = n;
  impl->SetCosObj(dict);
  SetDomain(&domain);
}

CFunction::CFunction(const std::vector<double>& domain, const std::vector<double>& range, const std::string& code)
    : HasImplementation(&MakeUnderLibrary) {
  CheckDomain(domain);
  if (range.empty() || range.size() % 2 != 0) {
    throw std::runtime_error("range must have a positive even number of elements");
  }
  const CosDoc doc = ScratchCosDoc();
  CFunctionImpl* impl = Impl().Get().get();
  impl->inputs = static_cast<std::int32_t>(domain.size() / 2);
  impl->outputs = static_cast<std::int32_t>(range.size() / 2);
  // The bytes are declared before the guard on the stream opened over them. Locals are destroyed
  // in reverse order, so the guard goes first and the bytes outlast it; swapping the two lines
  // would break that.
  HeldBytes cell{code};
  EngineGuard<ASStm> stream(&CloseStream, OpenHeldBytes(cell));
  const CosObj null = binding::Cos::NewNull();
  // The stream object itself is stored as the function's object, so the Domain and Range calls
  // below put their entries straight on it.
  impl->SetCosObj(binding::Cos::StreamNew(doc, 1, stream.Get(), -1, 1, null, null, -1));
  SetDomain(&domain);
  SetRange(&range);
  stream.SafeExecute();
}

std::u16string CFunction::ToString() const { return u"[ Function ]"; }

// Each derived class overrides this with its own copy, so cloning through a base pointer keeps the
// real type. The caller owns the result.
CFunction* CFunction::QM_SWIG_Internal_Clone() const { return new CFunction(*this); }

std::vector<double> CFunction::GetDomain() const { return GetArrayEntry("Domain"); }

void CFunction::SetDomain(const std::vector<double>* domain) {
  SetArrayEntry(domain, "Domain", 2 * GetNInputs(), false);
}

// Returns null when there is no Range, which is different from an empty vector. The caller must
// delete what it gets; the ToString methods here use a unique_ptr for that.
std::vector<double>* CFunction::GetRange() const { return GetOptionalArrayEntry("Range"); }

// Cannot change the number of outputs: a function of 3 outputs takes exactly 6 elements. Null
// removes the entry and leaves the count as it was.
void CFunction::SetRange(const std::vector<double>* range) { SetArrayEntry(range, "Range", 2 * GetNOutputs(), true); }

int CFunction::GetNInputs() const { return Impl()->inputs; }

int CFunction::GetNOutputs() const { return Impl()->outputs; }

std::vector<double> CFunction::Apply(const std::vector<double>& inputs) const {
  const int k = GetNInputs();
  // The engine is given k and a bare pointer, so this check is what keeps it from reading past the
  // end of the inputs.
  if (inputs.size() != static_cast<std::size_t>(k)) {
    throw std::runtime_error("function requires " + std::to_string(k) + " arguments");
  }
  std::vector<float> in;
  in.reserve(inputs.size());
  for (double value : inputs) in.push_back(NarrowToFloat(value));
  // A negative count is raised to 0 first, as converting it to size_t would ask for a huge buffer.
  std::vector<float> out(static_cast<std::size_t>(std::max(GetNOutputs(), 0)), 0.0f);
  const ASInt32 written = binding::PDModel::FunctionEvaluate(GetCosObj(), in.data(), k, out.data(),
                                                            static_cast<ASInt32>(out.size()));
  // Returns just the results the engine reports, held within the buffer. With room for 3, a report
  // of 2 gives 2 values, 5 gives 3, and a negative one gives none.
  return std::vector<double>(out.begin(), out.begin() + std::clamp<ASInt32>(written, 0, static_cast<ASInt32>(out.size())));
}

// Picks the wrapper class from FunctionType: 2 is exponential, 4 is a PostScript calculator, and
// other types, such as sampled (0) or stitching (3), get the plain class. The caller owns the
// result.
CFunction* CFunction::MakeFromCosObj(const Container& parent, CosObj function) {
  const ASInt32 type = binding::Cos::IntegerValue(binding::Cos::DictGetByText(function, "FunctionType"));
  if (type == 2) return new CExponentialFunction(parent, function);
  if (type == 4) return new CPostScriptCalculatorFunction(parent, function);
  return new CFunction(parent, function);
}

CosObj CFunction::GetCosObj() const { return Impl()->GetCosObj(); }

// Lets a caller refuse a named function up front, with the same message its GetCosObj would give.
// Other functions pass through untouched.
void CFunction::CheckNotNamed() const {
  if (const auto* named = dynamic_cast<const CNamedFunction*>(this)) NotNamed(named->GetName());
}

// Does not test for the key, unlike GetOptionalArrayEntry, so it cannot tell the caller that an
// entry is absent.
std::vector<double> CFunction::GetArrayEntry(const char* key) const {
  return CosArrayToDoubleVector(binding::Cos::DictGetByText(GetCosObj(), key));
}

std::vector<double>* CFunction::GetOptionalArrayEntry(const char* key) const {
  const CosObj object = GetCosObj();
  if (!binding::Cos::DictHasKeyByText(object, key)) return nullptr;
  return new std::vector<double>(CosArrayToDoubleVector(binding::Cos::DictGetByText(object, key)));
}

void CFunction::SetArrayEntry(const std::vector<double>* values, const char* key, int expected, bool countsOutputs) {
  const CosObj object = GetCosObj();
  if (values == nullptr) {
    binding::Cos::DictRemoveByText(object, key);
    return;
  }
  // The length is checked before anything is written, so a refused array leaves the old entry in
  // place. With 3 outputs, C0 expects 3 elements and Range expects 6. countsOutputs only chooses
  // which count the message names.
  if (values->size() != static_cast<std::size_t>(std::max(expected, 0))) {
    const int k = countsOutputs ? GetNOutputs() : GetNInputs();
    throw std::runtime_error("For this function of " + std::to_string(k) + (countsOutputs ? " outputs" : " inputs") +
                             ", there must be " + std::to_string(expected) + " elements in the " + key);
  }
  PutDoubleVectorInCosDict(object, key, *values);
}

// ---- CExponentialFunction ----

namespace {

// Every check of the values comes before anything is made.
const std::vector<double>& CheckExponential(const std::vector<double>& domain, int n, const std::vector<double>& c0,
                                            const std::vector<double>& c1) {
  // Handing the domain back lets this run inside the base class initializer, ahead of the base
  // constructor that creates the dictionary. A bad C0 or C1 therefore leaves no half-filled
  // function behind. C0 is tested first, so it is the one reported when both are wrong.
  CheckDomain(domain);
  if (n < 1) throw std::runtime_error("n must be a positive integer");
  for (const auto& [values, key] : {std::pair{&c0, "C0"}, std::pair{&c1, "C1"}}) {
    if (values->size() != static_cast<std::size_t>(n)) {
      throw std::runtime_error("For this function of " + std::to_string(n) + " outputs, there must be " +
                               std::to_string(n) + " elements in the " + key);
    }
  }
  return domain;
}

}  // namespace

CExponentialFunction::CExponentialFunction(const std::vector<double>& domain, int n, const std::vector<double>& c0,
                                           const std::vector<double>& c1, double exponent)
    : CFunction(CheckExponential(domain, n, c0, c1), n) {
  const CosObj dict = GetCosObj();
  // MakeFromCosObj reads this entry, so a function built here is recognized as exponential when
  // its object is wrapped again.
  binding::Cos::DictPutByText(dict, "FunctionType", binding::Cos::NewInteger(binding::Cos::ObjGetDoc(dict), 0, 2));
  SetC0(&c0);
  SetC1(&c1);
  SetN(exponent);
}

// Without a Range, the length of C0, or else of C1, replaces the count the base constructor found.
// A C0 of {0, 0, 0} gives 3 outputs. With neither present the count is 1, matching the one-element
// defaults PDF gives both entries.
CExponentialFunction::CExponentialFunction(const Container& parent, CosObj function) : CFunction(parent, function) {
  if (binding::Cos::DictHasKeyByText(function, "Range")) return;
  CFunctionImpl* impl = Impl().Get().get();
  if (binding::Cos::DictHasKeyByText(function, "C0")) {
    impl->outputs = binding::Cos::ArrayLength(binding::Cos::DictGetByText(function, "C0"));
  } else if (binding::Cos::DictHasKeyByText(function, "C1")) {
    impl->outputs = binding::Cos::ArrayLength(binding::Cos::DictGetByText(function, "C1"));
  } else {
    impl->outputs = 1;
  }
}

CFunction* CExponentialFunction::QM_SWIG_Internal_Clone() const { return new CExponentialFunction(*this); }

std::vector<double> CExponentialFunction::GetC0() const { return GetArrayEntry("C0"); }
std::vector<double> CExponentialFunction::GetC1() const { return GetArrayEntry("C1"); }
// Null removes the entry but not the output count, so with 3 outputs a later SetC0 or SetC1 must
// still bring 3 values.
void CExponentialFunction::SetC0(const std::vector<double>* c0) { SetArrayEntry(c0, "C0", GetNOutputs(), true); }
void CExponentialFunction::SetC1(const std::vector<double>* c1) { SetArrayEntry(c1, "C1", GetNOutputs(), true); }

double CExponentialFunction::GetN() const { return binding::Cos::RealValue(binding::Cos::DictGetByText(GetCosObj(), "N")); }

// The exponent is stored in single precision: 2.5 reads back exactly, while 2.2 comes back as
// about 2.20000005.
void CExponentialFunction::SetN(double exponent) {
  const CosObj dict = GetCosObj();
  binding::Cos::DictPutByText(dict, "N", binding::Cos::NewReal(binding::Cos::ObjGetDoc(dict), 0, NarrowToFloat(exponent)));
}

std::u16string CExponentialFunction::ToString() const {
  std::u16string text = u"[ ExponentialFunction, NInputs=" + Decimal(GetNInputs()) +
                        u", NOutputs=" + Decimal(GetNOutputs()) + u", Domain=" + DoubleVectorToString(GetDomain());
  if (const std::unique_ptr<std::vector<double>> range(GetRange()); range) {
    text += u", Range=" + DoubleVectorToString(*range);
  }
  return text + u", N=" + NumberText(GetN()) + u", C0=" + DoubleVectorToString(GetC0()) +
         u", C1=" + DoubleVectorToString(GetC1()) + u" ]";
}

// ---- CPostScriptCalculatorFunction ----

CPostScriptCalculatorFunction::CPostScriptCalculatorFunction(const std::vector<double>& domain,
                                                             const std::vector<double>& range,
                                                             const std::u16string& code)
    : CFunction(domain, range, ToNarrowString(code)) {
  // The base constructor has already checked the arrays and made the stream, so just the type is
  // left to add. Unlike the exponential kind, this one cannot be built from values without a
  // range.
  const CosObj stream = GetCosObj();
  binding::Cos::DictPutByText(stream, "FunctionType", binding::Cos::NewInteger(binding::Cos::ObjGetDoc(stream), 0, 4));
}

CPostScriptCalculatorFunction::CPostScriptCalculatorFunction(const Container& parent, CosObj function)
    : CFunction(parent, function) {}

CFunction* CPostScriptCalculatorFunction::QM_SWIG_Internal_Clone() const {
  return new CPostScriptCalculatorFunction(*this);
}

// The decoded program to its end, so a program stored with a filter reads
// back as well as one stored plain.
std::u16string CPostScriptCalculatorFunction::GetCode() const {
  EngineGuard<ASStm> stream(&CloseStream, binding::Cos::StreamOpen(GetCosObj(), kStreamDecoded));
  std::string bytes;
  char buffer[4096];
  for (;;) {
    // Each pass adds as many bytes as were delivered, so short reads do no harm. A program of 5000
    // bytes might arrive as 4096, then 904, then 0, which ends the loop; a negative count ends it
    // too.
    const ASInt32 got = binding::OrbiSupport::ReadStreamRead(buffer, 1, sizeof buffer, stream.Get());
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  stream.SafeExecute();
  return ToWideString(bytes.data(), bytes.size());
}

// The local shared pointer keeps the container alive while the new stream is built from it. The
// caller owns the stream.
CPDFStream* CPostScriptCalculatorFunction::GetStream() const {
  const CosObj stream = GetCosObj();
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(stream, nullptr);
  return new CPDFStream(*owner, stream);
}

// Reads and decodes the whole program on every call, so the cost grows with its length.
std::u16string CPostScriptCalculatorFunction::ToString() const {
  std::u16string text = u"[ PostScriptCalculatorFunction, NInputs=" + Decimal(GetNInputs()) +
                        u", NOutputs=" + Decimal(GetNOutputs()) + u", Domain=" + DoubleVectorToString(GetDomain());
  if (const std::unique_ptr<std::vector<double>> range(GetRange()); range) {
    text += u", Range=" + DoubleVectorToString(*range);
  }
  return text + u", Code=\"" + GetCode() + u"\" ]";
}

// ---- CNamedFunction ----

CNamedFunction::CNamedFunction(const std::u16string& name)
    : CFunction(CGlobal(), &MakeNamedFunctionImpl), named_(Impl()) {
  // named_ is a typed handle on the implementation the base already holds, not a second one. It
  // relies on the factory passed to the base being MakeNamedFunctionImpl. The name is not checked,
  // so names other than Identity and Default are accepted.
  named_.Get()->name = name;
}

CFunction* CNamedFunction::QM_SWIG_Internal_Clone() const { return new CNamedFunction(*this); }

std::u16string CNamedFunction::ToString() const { return GetName(); }

std::vector<double> CNamedFunction::GetDomain() const { throw std::runtime_error(kNotPermitted); }
void CNamedFunction::SetDomain(const std::vector<double>*) { throw std::runtime_error(kNotPermitted); }
std::vector<double>* CNamedFunction::GetRange() const { throw std::runtime_error(kNotPermitted); }
void CNamedFunction::SetRange(const std::vector<double>*) { throw std::runtime_error(kNotPermitted); }
// The named kind never sets the counts, so these throw instead of returning a number that means
// nothing.
int CNamedFunction::GetNInputs() const { throw std::runtime_error(kNotPermitted); }
int CNamedFunction::GetNOutputs() const { throw std::runtime_error(kNotPermitted); }

// Identity returns its inputs as they came, whatever their number, and without the narrowing to
// float that CFunction::Apply does. Default and other names cannot be evaluated.
std::vector<double> CNamedFunction::Apply(const std::vector<double>& inputs) const {
  if (GetName() != u"Identity") throw std::runtime_error(kNotPermitted);
  return inputs;
}

// Two objects made separately are equal when their names match exactly, including case.
bool CNamedFunction::SameTypeEquals(const CNamedFunction& other) const {
  if (&other == this) return true;
  return other.GetName() == GetName();
}

// Each call makes a new object that the caller owns; there is no shared instance.
CNamedFunction* CNamedFunction::MakeIdentity() { return new CNamedFunction(u"Identity"); }
CNamedFunction* CNamedFunction::MakeDefault() { return new CNamedFunction(u"Default"); }

std::u16string CNamedFunction::GetName() const { return named_->name; }

ASAtom CNamedFunction::GetNameAtom() const { return binding::Core::AtomFromString(ToNarrowString(GetName()).c_str()); }

}  // namespace kestrel
