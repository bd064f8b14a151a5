#include "engine/cos/CosCopier.h"

namespace kestrel::engine::cos {

QPDFObjectHandle Copier::Value(QPDFObjectHandle value, int depth) {
  if (!value.isIndirect()) return Direct(value, depth);
  return Reference(value);
}

QPDFObjectHandle Copier::Reference(QPDFObjectHandle value) {
  if (const QPDFObjectHandle* done = Copied(value)) return *done;
  if (sameDocument_) return value;
  if (value.isNull()) return QPDFObjectHandle::newNull();  // refers to nothing
  return Reserve(value, true);
}

const QPDFObjectHandle* Copier::Copied(QPDFObjectHandle source) const {
  auto done = copies_.find(source.getObjGen());
  return done != copies_.end() ? &done->second : nullptr;
}

QPDFObjectHandle Copier::Reserve(QPDFObjectHandle source, bool remember) {
  // A placeholder rather than null: a dictionary drops an entry whose
  // value reads as null. Each object made is marked in the target's record
  // of changes.
  QPDFObjectHandle copy;
  if (source.isStream()) {
    copy = target_.Pdf().newStream();
    target_.MarkChanged(copy.getObjGen());
  } else {
    copy = target_.MakeIndirect(QPDFObjectHandle::newDictionary());
  }
  if (remember) copies_.emplace(source.getObjGen(), copy);
  pending_.emplace_back(source, copy);
  return copy;
}

QPDFObjectHandle Copier::Direct(QPDFObjectHandle object, int depth) {
  if (depth > kMaxNestingDepth) Fail(kErrCosTooDeep);
  switch (TypeOf(object)) {
    case kCosInteger:
      return QPDFObjectHandle::newInteger(object.getIntValue());
    case kCosReal:
      return QPDFObjectHandle::newReal(object.getRealValue());
    case kCosBoolean:
      return QPDFObjectHandle::newBool(object.getBoolValue());
    case kCosName:
      return QPDFObjectHandle::newName(object.getName());
    case kCosString: {
      QPDFObjectHandle copy = QPDFObjectHandle::newString(object.getStringValue());
      // The flag lives with the source's handle, direct or indirect.
      Entry* entry = source_.FindByObject(object);
      if (entry != nullptr && entry->hex) hexCopies_.push_back(copy);
      return copy;
    }
    case kCosArray: {
      QPDFObjectHandle copy = QPDFObjectHandle::newArray();
      for (auto& item : object.aitems()) copy.appendItem(Value(item, depth + 1));
      return copy;
    }
    case kCosDict: {
      QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
      for (auto& [key, value] : object.ditems()) {
        if (!value.isNull()) copy.replaceKey(key, Value(value, depth + 1));
      }
      return copy;
    }
    case kCosStream:  // a stream inside an object is always a reference
      Fail(kErrCosFailure);
    default:
      return QPDFObjectHandle::newNull();
  }
}

void Copier::Finish() {
  for (; filled_ < pending_.size(); ++filled_) {
    auto [source, copy] = pending_[filled_];  // filling may queue more
    if (source.isStream()) {
      FillStream(source, copy);
      continue;
    }
    const std::size_t flagged = hexCopies_.size();
    target_.Pdf().replaceObject(copy.getObjGen(), Direct(source, 0));
    // An indirect string's flag goes with the indirect copy, which is what
    // references to it reach.
    if (hexCopies_.size() > flagged && source.isString()) hexCopies_.back() = copy;
  }
  for (QPDFObjectHandle& copy : hexCopies_) {
    if (Entry* entry = target_.Find(target_.Intern(copy).b)) entry->hex = true;
  }
}

void Copier::Abandon() noexcept {
  for (std::size_t i = filled_; i < pending_.size(); ++i) {
    try {
      if (!pending_[i].first.isStream()) {
        target_.Pdf().replaceObject(pending_[i].second.getObjGen(), QPDFObjectHandle::newNull());
      }
    } catch (...) {  // nothing more can be done for it
    }
  }
}

void Copier::Discard() noexcept {
  for (auto& [source, copy] : pending_) {
    try {
      if (source.isStream()) {
        copy.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      } else {
        target_.Pdf().replaceObject(copy.getObjGen(), QPDFObjectHandle::newNull());
      }
    } catch (...) {  // nothing more can be done for it
    }
  }
}

// The raw data with its filters, so nothing is decoded or re-encoded.
void Copier::FillStream(QPDFObjectHandle source, QPDFObjectHandle copy) {
  QPDFObjectHandle dict = copy.getDict();
  for (auto& [key, value] : source.getDict().ditems()) {
    if (key != "/Length" && !value.isNull()) dict.replaceKey(key, Value(value, 1));
  }
  copy.replaceStreamData(source.getRawStreamData(), dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
}

}  // namespace kestrel::engine::cos
