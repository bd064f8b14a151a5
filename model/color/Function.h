// PDF functions: one public base, CFunction, over the function object a
// document holds (a dictionary or a stream), with the kinds that have
// entries of their own (exponential, PostScript calculator), and the named
// functions Identity and Default that stand where a function may stand in
// an extended graphic state. Every entry is read back from the engine on
// each call; evaluation is the engine's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/include/KestrelCosTypes.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CPDFStream;

using kestrel::framework::Container;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;
using kestrel::framework::WrappedSharedPtr;

class CFunctionImpl : public Disposable {
 public:
  explicit CFunctionImpl(const Container& parent) : Disposable(parent) {}
  virtual bool HasValue() = 0;
  virtual CosObj GetCosObj() = 0;
  virtual void SetCosObj(CosObj object) = 0;

  // Set once by the constructors.
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
};

// Every function but a named one: the function's PDF object, which belongs
// to its Cos document (no reference is held).
class CCosObjFunctionImpl final : public CFunctionImpl {
 public:
  explicit CCosObjFunctionImpl(const Container& parent);
  void OnDispose() override;
  bool HasValue() override;
  CosObj GetCosObj() override { return object_; }
  void SetCosObj(CosObj object) override { object_ = object; }

 private:
  CosObj object_;
};

class CNamedFunctionImpl final : public CFunctionImpl {
 public:
  explicit CNamedFunctionImpl(const Container& parent) : CFunctionImpl(parent) {}
  ~CNamedFunctionImpl() override;
  void OnDispose() override { name.clear(); }
  bool HasValue() override { return !name.empty(); }
  // A named function has no PDF object of its own.
  CosObj GetCosObj() override;
  void SetCosObj(CosObj object) override;

  std::u16string name;
};

using FunctionImplFactory = std::function<CFunctionImpl*(const Container&)>;
CFunctionImpl* MakeCosObjFunctionImpl(const Container& parent);
CFunctionImpl* MakeNamedFunctionImpl(const Container& parent);

class CFunction : public HasImplementation<CFunctionImpl> {
 public:
  // Over a stored function object, under parent.
  CFunction(const Container& parent, CosObj function);
  CFunction(const Container& parent, const FunctionImplFactory& factory);
  CFunction(const CFunction&) = default;
  virtual ~CFunction() = default;

  virtual std::u16string ToString() const;
  virtual CFunction* QM_SWIG_Internal_Clone() const;
  virtual std::vector<double> GetDomain() const;
  virtual void SetDomain(const std::vector<double>* domain);
  // A new vector, or null when the function has no Range.
  virtual std::vector<double>* GetRange() const;
  // Null removes the Range.
  virtual void SetRange(const std::vector<double>* range);
  virtual int GetNInputs() const;
  virtual int GetNOutputs() const;
  virtual std::vector<double> Apply(const std::vector<double>& inputs) const;

  // The kind that the object's FunctionType selects; the caller owns it.
  static CFunction* MakeFromCosObj(const Container& parent, CosObj function);
  CosObj GetCosObj() const;
  // Throws for a named function, where a function object is needed.
  void CheckNotNamed() const;

 protected:
  // The exponential kind's part: a new dictionary of n outputs.
  CFunction(const std::vector<double>& domain, int n);
  // The calculator kind's part: a new stream holding code.
  CFunction(const std::vector<double>& domain, const std::vector<double>& range, const std::string& code);

  std::vector<double> GetArrayEntry(const char* key) const;
  std::vector<double>* GetOptionalArrayEntry(const char* key) const;
  void SetArrayEntry(const std::vector<double>* values, const char* key, int expected, bool countsOutputs);
};

class CExponentialFunction : public CFunction {
 public:
  CExponentialFunction(const std::vector<double>& domain, int n, const std::vector<double>& c0,
                       const std::vector<double>& c1, double exponent);
  CExponentialFunction(const Container& parent, CosObj function);
  CExponentialFunction(const CExponentialFunction&) = default;
  ~CExponentialFunction() override = default;

  std::u16string ToString() const override;
  CFunction* QM_SWIG_Internal_Clone() const override;

  std::vector<double> GetC0() const;
  std::vector<double> GetC1() const;
  void SetC0(const std::vector<double>* c0);
  void SetC1(const std::vector<double>* c1);
  double GetN() const;
  void SetN(double exponent);
};

class CPostScriptCalculatorFunction : public CFunction {
 public:
  CPostScriptCalculatorFunction(const std::vector<double>& domain, const std::vector<double>& range,
                                const std::u16string& code);
  CPostScriptCalculatorFunction(const Container& parent, CosObj function);
  CPostScriptCalculatorFunction(const CPostScriptCalculatorFunction&) = default;
  ~CPostScriptCalculatorFunction() override = default;

  std::u16string ToString() const override;
  CFunction* QM_SWIG_Internal_Clone() const override;

  std::u16string GetCode() const;
  // The function's stream, under the container that owns it.
  CPDFStream* GetStream() const;
};

class CNamedFunction : public CFunction {
 public:
  explicit CNamedFunction(const std::u16string& name);
  CNamedFunction(const CNamedFunction&) = default;
  ~CNamedFunction() override = default;

  std::u16string ToString() const override;
  CFunction* QM_SWIG_Internal_Clone() const override;
  std::vector<double> GetDomain() const override;
  void SetDomain(const std::vector<double>* domain) override;
  std::vector<double>* GetRange() const override;
  void SetRange(const std::vector<double>* range) override;
  int GetNInputs() const override;
  int GetNOutputs() const override;
  // Identity gives its inputs back; every other name refuses.
  std::vector<double> Apply(const std::vector<double>& inputs) const override;
  virtual bool SameTypeEquals(const CNamedFunction& other) const;

  static CNamedFunction* MakeIdentity();
  static CNamedFunction* MakeDefault();
  std::u16string GetName() const;
  ASAtom GetNameAtom() const;

 private:
  WrappedSharedPtr<CNamedFunctionImpl> named_;
};

}  // namespace kestrel
