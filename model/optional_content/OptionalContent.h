// Optional content: groups (layers), configurations of their presets,
// contexts that hold a state per group, membership dictionaries that tie
// content to several groups, and the order arrays in which viewers present
// the groups. Groups, configurations and membership dictionaries belong to
// their document and are never freed here; a context is freed exactly when
// the model made it.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CDocument;
class CPDFArray;
class CPDFDict;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

// ---- groups ----

class COptionalContentGroupImpl : public ContainerImpl, public Disposable {
 public:
  COptionalContentGroupImpl(const Container& parent, PDOCG group, bool check);
  ~COptionalContentGroupImpl() override;
  void OnDispose() override;
  // A group wrapped over an engine handle lives while its dictionary does.
  bool Valid() override;

  PDOCG group;
  bool check;
};

class COptionalContentGroup : public HasImplementation<COptionalContentGroupImpl> {
 public:
  // An empty group under the thread's library, for vectors and by-value
  // arguments: its handle is null.
  COptionalContentGroup();
  // A new group in the document.
  COptionalContentGroup(const CDocument& document, const std::u16string& name);
  // A group the engine has, under the container that owns its list.
  COptionalContentGroup(const Container& container, PDOCG group);
  virtual ~COptionalContentGroup() = default;
  COptionalContentGroup(const COptionalContentGroup&) = default;
  COptionalContentGroup& operator=(const COptionalContentGroup&) = default;

  virtual COptionalContentGroup* QM_SWIG_Internal_Clone() const { return new COptionalContentGroup(*this); }

  PDOCG GetEngineOCG() const;
  std::u16string GetName() const;
  void SetName(const std::u16string& name) const;
  std::vector<std::u16string> GetIntent() const;
  void SetIntent(const std::vector<std::u16string>& intent) const;
  CPDFDict* GetPDFDict() const;
  CosObj GetCosObj() const;
  bool SameTypeEquals(const COptionalContentGroup& other) const;
  std::u16string ToString() const;
};

// The engine's list of the groups: their handles, then a null one.
std::vector<PDOCG> MakeOCGArray(const std::vector<COptionalContentGroup>& groups);

// ---- order arrays ----

class COptionalContentOrderNode {
 public:
  virtual ~COptionalContentOrderNode() = default;
};

class COptionalContentOrderLeaf : public COptionalContentOrderNode {
 public:
  explicit COptionalContentOrderLeaf(const COptionalContentGroup& group) : group_(group) {}
  COptionalContentGroup GetOptionalContentGroup() const { return group_; }

 private:
  COptionalContentGroup group_;
};

class COptionalContentOrderArrayImpl : public Disposable, public ContainerImpl {
 public:
  COptionalContentOrderArrayImpl();
  ~COptionalContentOrderArrayImpl() override;
  void OnDispose() override;
  // Lives while its object is an array.
  bool Valid() override;

  CosObj array;
  bool check = false;
};

class COptionalContentOrderArray : public COptionalContentOrderNode,
                                   public HasImplementation<COptionalContentOrderArrayImpl> {
 public:
  // A new empty array in the document, direct, to be placed in an order.
  explicit COptionalContentOrderArray(CDocument& document);
  COptionalContentOrderArray(CDocument& document, const std::u16string& title);
  // Over an array of a document: titled when its first element is a string.
  explicit COptionalContentOrderArray(CosObj array);

  std::int32_t GetLength() const;
  // The node at an index, owned by the caller; null for an element that is
  // neither an array nor a dictionary.
  COptionalContentOrderNode* Get(std::int32_t index) const;
  void Insert(std::int32_t index, const COptionalContentOrderNode* node) const;
  void Put(std::int32_t index, const COptionalContentOrderNode* node) const;
  void Add(const COptionalContentOrderNode* node) const;
  void RemoveAt(std::int32_t index) const;
  // Null when the array has no title.
  std::unique_ptr<std::u16string> GetTitle() const;
  void SetTitle(const std::u16string* title);
  CosObj GetCosObj() const;

 private:
  // An index outside the nodes stays outside the array (the engine then
  // refuses it), never wrapping round nor reaching the title.
  std::int32_t Element(std::int32_t index) const {
    return title_ && index >= 0 && index < std::numeric_limits<std::int32_t>::max() ? index + 1 : index;
  }
  // The PDF object of a node; false for a node of neither kind.
  static bool NodeObject(const COptionalContentOrderNode* node, CosObj& object);

  bool title_ = false;
};

// ---- configurations ----

class COptionalContentConfigImpl : public ContainerImpl, public Disposable {
 public:
  COptionalContentConfigImpl(const Container& parent, PDOCConfig config);
  ~COptionalContentConfigImpl() override;
  void OnDispose() override;

  PDOCConfig config;
};

class COptionalContentConfig : public HasImplementation<COptionalContentConfigImpl> {
 public:
  COptionalContentConfig();
  // A new configuration in the document.
  explicit COptionalContentConfig(const CDocument& document);
  COptionalContentConfig(const Container& container, PDOCConfig config);

  std::int32_t GetBaseState() const;
  void SetBaseState(std::int32_t state) const;
  // Null when the configuration has no such list.
  std::vector<COptionalContentGroup>* GetOnArray() const;
  std::vector<COptionalContentGroup>* GetOffArray() const;
  // Null removes the list.
  void SetOnArray(const std::vector<COptionalContentGroup>* groups) const;
  void SetOffArray(const std::vector<COptionalContentGroup>* groups) const;
  std::vector<std::u16string> GetIntent() const;
  void SetIntent(const std::vector<std::u16string>& intent) const;
  std::unique_ptr<std::u16string> GetName() const;
  // Null removes the name.
  void SetName(const std::u16string* name) const;
  COptionalContentOrderArray* GetOrder() const;
  CPDFDict* GetPDFDict() const;
  PDOCConfig GetEngineConfig() const;

 private:
  enum class Preset { kBase, kOn, kOff };
  void SetPreset(Preset which, std::int32_t state, const std::vector<COptionalContentGroup>* groups) const;
  std::vector<COptionalContentGroup>* GetList(bool on) const;
};

// ---- contexts ----

class COptionalContentContextImpl : public ContainerImpl, public Disposable {
 public:
  COptionalContentContextImpl(const Container& parent, PDOCContext context, bool owned);
  ~COptionalContentContextImpl() override;
  // Disposes the clones first, then frees an engine context the model made.
  void OnDispose() override;

  PDOCContext context;
  bool owned;

 private:
  void Release() noexcept;
};

class COptionalContentContext : public HasImplementation<COptionalContentContextImpl>, public Container {
 public:
  // A new context of the document, owned by the model.
  explicit COptionalContentContext(const CDocument& document);
  // A context the engine has (the document's own): never freed here.
  COptionalContentContext(const Container& container, PDOCContext context);
  ~COptionalContentContext() override = default;
  COptionalContentContext(const COptionalContentContext&) = default;
  COptionalContentContext& operator=(const COptionalContentContext&) = default;

  PDOCContext GetEngineContext() const;
  // A copy of the engine context, a child of this one, owning its copy.
  COptionalContentContext Clone() const;
  std::int32_t GetDrawOptionalContent() const;
  void SetDrawOptionalContent(std::int32_t mode) const;
  std::vector<bool> GetOCGStates(const std::vector<COptionalContentGroup>& groups) const;
  void SetOCGStates(const std::vector<COptionalContentGroup>& groups, const std::vector<bool>& states) const;
  bool GetStateOfOCG(COptionalContentGroup group) const;
  void SetStateOfOCG(COptionalContentGroup group, bool state) const;
  bool SameTypeEquals(const COptionalContentContext& other) const;
  std::u16string ToString() const;
};

// ---- membership dictionaries ----

class COptionalContentMembershipDictImpl : public Disposable, public ContainerImpl {
 public:
  COptionalContentMembershipDictImpl(const Container& parent, PDOCMD md, bool check);
  ~COptionalContentMembershipDictImpl() override;
  void OnDispose() override;
  bool Valid() override;

  PDOCMD md;
  bool check;
};

class COptionalContentMembershipDict : public HasImplementation<COptionalContentMembershipDictImpl> {
 public:
  COptionalContentMembershipDict(const CDocument& document, const std::vector<COptionalContentGroup>& groups,
                                 std::int32_t policy);
  COptionalContentMembershipDict(const CDocument& document, const std::vector<COptionalContentGroup>& groups,
                                 std::int32_t policy, const CPDFArray& expression);
  COptionalContentMembershipDict(const Container& container, PDOCMD md);

  PDOCMD GetEngineOCMD() const;
  std::vector<COptionalContentGroup> GetOptionalContentGroups() const;
  std::int32_t GetVisibilityPolicy() const;
  CPDFArray* GetVisibilityExpression() const;
  bool SameTypeEquals(const COptionalContentMembershipDict& other) const;
  std::u16string ToString() const;
  CosObj GetCosObj() const;
};

}  // namespace kestrel
