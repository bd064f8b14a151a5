// .NET-side stand-ins for the stream tests: a memory stream behind a
// CDotNetStreamFile director and a nozzle behind a BaseInputNozzle
// director, both made and connected through the exports.
#pragma once

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/interop/StreamExports.h"
#include "model/interop/StreamFile.h"
#include "tests/host/Delegates.h"

namespace kestrel::test {

using Bytes = std::vector<unsigned char>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A growable memory stream as a .NET MemoryStream behaves. readExtra makes
// each read answer that many bytes more than asked (a misbehaving stream);
// failWrites makes writes throw; fixedLength makes it refuse to change its
// length, as a stream that cannot be cut does.
class MemoryStream {
 public:
  explicit MemoryStream(std::string initial = {})
      : data(ToBytes(initial)),
        read_([this](std::int32_t count) {
          const std::size_t n = std::min<std::size_t>(data.size() - std::min(position, data.size()),
                                                      static_cast<std::size_t>(count + readExtra));
          last_.assign(data.begin() + static_cast<std::ptrdiff_t>(position),
                       data.begin() + static_cast<std::ptrdiff_t>(position + n));
          position += n;
          ++reads;
          return &last_;
        }),
        write_([this](Bytes* bytes) {
          if (failWrites) throw std::runtime_error("disk full");
          if (position + bytes->size() > data.size()) data.resize(position + bytes->size());
          std::copy(bytes->begin(), bytes->end(), data.begin() + static_cast<std::ptrdiff_t>(position));
          position += bytes->size();
        }),
        length_([this] { return static_cast<std::int32_t>(data.size()); }),
        seek_([this](std::int32_t at) { position = static_cast<std::size_t>(at); }),
        position_([this] { return static_cast<std::int32_t>(position); }),
        call_([](std::int32_t) {}),
        setLength_([this](std::int32_t length) {
          if (fixedLength) throw StreamLengthFixed();
          data.resize(static_cast<std::size_t>(length));
          position = std::min(position, data.size());
        }),
        stream(CSharp_new_CDotNetStreamFile()) {
    CSharp_CDotNetStreamFile_director_connect(stream, read_, write_, length_, seek_, position_, call_);
    CSharp_CDotNetStreamFile_director_connect_setEndOfFile(stream, setLength_);
  }
  ~MemoryStream() { CSharp_delete_CDotNetStreamFile(stream); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  Bytes data;
  std::size_t position = 0;
  int readExtra = 0;
  bool failWrites = false;
  bool fixedLength = false;
  int reads = 0;

 private:
  Bytes last_;
  host::Delegate<Bytes*(std::int32_t)> read_;
  host::Delegate<void(Bytes*)> write_;
  host::Delegate<std::int32_t()> length_;
  host::Delegate<void(std::int32_t)> seek_;
  host::Delegate<std::int32_t()> position_;
  host::Delegate<void(std::int32_t)> call_;
  host::Delegate<void(std::int32_t)> setLength_;

 public:
  CDotNetStreamFile* stream;
};

// A nozzle answering each read from answer(count); its vectors stay alive
// until the next read, as .NET's would until collected.
class Nozzle {
 public:
  explicit Nozzle(std::function<Bytes(std::int32_t)> answer)
      : answer_(std::move(answer)), read_([this](std::int32_t count) {
          asked.push_back(count);
          last_ = answer_(count);
          return &last_;
        }) {
    CSharp_new_BaseInputNozzle();
    nozzle = static_cast<BaseInputNozzle*>(host::TakeProxy().object);
    CSharp_BaseInputNozzle_director_connect(nozzle, read_, nullptr);
  }
  ~Nozzle() { CSharp_delete_BaseInputNozzle(nozzle); }
  Nozzle(const Nozzle&) = delete;
  Nozzle& operator=(const Nozzle&) = delete;

  // Gives data in pieces of at most piece bytes (0: as asked; more than
  // asked when piece is larger).
  static std::function<Bytes(std::int32_t)> Serving(std::string data, std::size_t piece = 0, bool firstEmpty = false) {
    auto at = std::make_shared<std::size_t>(0);
    auto first = std::make_shared<bool>(firstEmpty);
    return [data = std::move(data), piece, at, first](std::int32_t count) {
      if (*first) {
        *first = false;
        return Bytes{};
      }
      const std::size_t n = std::min(data.size() - *at, piece ? piece : static_cast<std::size_t>(count));
      Bytes out(data.begin() + static_cast<std::ptrdiff_t>(*at), data.begin() + static_cast<std::ptrdiff_t>(*at + n));
      *at += n;
      return out;
    };
  }

  std::vector<std::int32_t> asked;
  BaseInputNozzle* nozzle = nullptr;

 private:
  std::function<Bytes(std::int32_t)> answer_;
  Bytes last_;
  host::Delegate<Bytes*(std::int32_t)> read_;
};

}  // namespace kestrel::test
