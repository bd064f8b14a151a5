/*
 * Converts arrays of 8-bit color values from one ICC profile to another through the engine's color
 * calls, and opens profiles by number or by file. The ConvertValues overloads all lead to
 * ConvertColorValues, which opens the source, sizes the input, opens the destination, builds a
 * transform and applies it to a fresh output buffer. An end named by number takes its buffer kind
 * from DeviceKind; one named by file takes it from the data space the engine reports. The kind
 * must be known before any buffer is sized, since it sets the bytes per color. Engine handles are
 * held by scoped owners, so a throw at any step still releases what was opened.
 */
#include "model/color/ColorConversion.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/EngineTables.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

// Thrown when an end has no buffer kind; kConversionFailed covers engine failures after that, and
// the last two are completed by ProfileError with the path and reason.
constexpr char kUnsupported[] = "Unsupported ColorProfile.";
constexpr char kConversionFailed[] = "An error occurred during color conversion.";
constexpr char kCannotOpen[] = "The profile could not be loaded from the specified path.";
constexpr char kBadProfile[] = "There was an error loading the specified profile.";

// The position is the number less one, so an entry inserted or moved changes the meaning of each
// number after it. Numbers 2, 3, 19, 20 and 21 have a code here but no kind in DeviceKind:
// GetDeviceProfileCode answers for them, while a conversion refuses them.
constexpr std::uint32_t kDeviceProfileCodes[] = {
    0x4C443530,  // 1 LD50
    0x7058595A,  // 2 pXYZ
    0x6658595A,  // 3 fXYZ
    0x73524742,  // 4 sRGB
    0x61524742,  // 5 aRGB
    0x41533938,  // 6 AS98
    0x636D6174,  // 7 cmat
    0x47473138,  // 8 GG18
    0x47473232,  // 9 GG22
    0x44473130,  // 10 DG10
    0x44473135,  // 11 DG15
    0x44473230,  // 12 DG20
    0x44473235,  // 13 DG25
    0x44473330,  // 14 DG30
    0x6D524742,  // 15 mRGB
    0x73797352,  // 16 sysR
    0x73797343,  // 17 sysC
    0x73797347,  // 18 sysG
    0x73797349,  // 19 sysI
    0x7379734F,  // 20 sysO
    0x73797350,  // 21 sysP
    0x77524742,  // 22 wRGB
    0x77434D59,  // 23 wCMY
    0x77477279,  // 24 wGry
    0x6F726235,  // 25 orb5
    0x6F726239,  // 26 orb9
};

// The kind of buffer of a device-profile number; 0 for none.
ASUns32 DeviceKind(std::int32_t number) {
  // Must stay in step with kDeviceProfileCodes: a number added there converts only once it has a
  // case here. Number 17, for example, gives CMYK and so four bytes per color.
  switch (number) {
    case 1: return kColorKindLab;
    case 4: case 5: case 6: case 7: case 15: case 16: case 22: return kColorKindRGB;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 18: case 24: return kColorKindGray;
    case 17: case 23: case 25: case 26: return kColorKindCMYK;
    default: return 0;
  }
}

// The kind of buffer of a profile file's data space; 0 for none.
ASUns32 FileKind(ASUns32 signature) {
  // A signature is four ASCII characters, high byte first, padded with a space: 'RGB ' is 52 47 42
  // 20. Profiles of any other data space give 0, which OpenFile turns into an exception.
  switch (signature) {
    case 0x52474220: return kColorKindRGB;   // 'RGB '
    case 0x47524159: return kColorKindGray;  // 'GRAY'
    case 0x434D594B: return kColorKindCMYK;  // 'CMYK'
    case 0x4C616220: return kColorKindLab;   // 'Lab '
    default: return 0;
  }
}

// Also the bytes per color, as each component is one 8-bit value. Kind 0 throws rather than giving
// a size of zero.
std::size_t ComponentsOfKind(ASUns32 kind) {
  switch (kind) {
    case kColorKindRGB:
    case kColorKindLab: return 3;
    case kColorKindGray: return 1;
    case kColorKindCMYK: return 4;
    default: throw std::runtime_error(kUnsupported);
  }
}

// "<sentence> <path>: <reason>\n": which profile failed, and why.
[[noreturn]] void ProfileError(const char* sentence, const std::string& path, const std::string& reason) {
  // With the path a.icc and the reason "no access" the text ends in " a.icc: no access" and a
  // newline; an empty reason drops the colon too.
  std::string text = std::string(sentence) + " " + path;
  if (!reason.empty()) text += ": " + reason;
  throw std::runtime_error(text + "\n");
}

std::string EngineMessage(ASErrorCode code) {
  // The text may lie in this local buffer, so it is copied into a string before returning. Without
  // a text, code 5 gives "engine error 5".
  char buffer[256] = {};
  const char* text = binding::OrbiSupport::GetErrorMessage(code, buffer, static_cast<ASInt32>(sizeof buffer));
  return text == nullptr ? "engine error " + std::to_string(code) : std::string(text);
}

// Plain functions, so that the handle guards can hold their addresses.
void CloseFile(ASFile file) { binding::release::OrbiSupport::FileClose(file); }
void ReleaseProfile(ICCProfile profile) { binding::release::OrbiColorHFT::ProfileRelease(profile); }
void ReleaseTransform(ICCTransform transform) { binding::release::OrbiColorHFT::TransformRelease(transform); }

// Reads the file at path into an engine profile: the open's failure
// throws; otherwise the status of making the profile, and the profile.
// The file is closed and the buffer freed on every way out.
ASInt32 ReadProfileAt(ASPathName path, const std::string& shown, ICCProfile& profile) {
  ASFile file = nullptr;
  const ASErrorCode opened = binding::OrbiSupport::FileSysOpenFile(nullptr, path, 1, &file);
  // A success code with a null file counts as a failure too, so the code below can rely on a real
  // handle.
  if (opened != 0 || file == nullptr) ProfileError(kCannotOpen, shown, EngineMessage(opened));
  EngineHandleGuard<ASFile> closing(&CloseFile, file);
  const ASInt64 size = binding::OrbiSupport::FileGetEOF(file);
  // The read and the profile call take a 32-bit length, so this bound keeps the casts below from
  // cutting the size. A negative size is refused with the same message.
  if (size < 0 || size > INT32_MAX) ProfileError(kBadProfile, shown, "the file is too large for a profile");
  // An empty file allocates nothing and reads nothing; the engine is then handed a null buffer of
  // length 0 and its status decides.
  EngineMemoryGuard buffer(size > 0 ? binding::OrbiSupport::Malloc(static_cast<ASSize>(size)) : nullptr);
  if (size > 0 && buffer.Get() == nullptr) throw std::bad_alloc();
  // A file that gives fewer bytes than its size would leave the rest of
  // the buffer unread: it holds no profile.
  if (size > 0 && binding::OrbiSupport::FileRead(file, buffer.Bytes(), static_cast<ASInt32>(size)) != size) {
    ProfileError(kBadProfile, shown, "the file could not be read to its end");
  }
  // The status is returned, not thrown, so that each caller can deal with the profile it owns
  // before raising the error.
  return binding::OrbiColorHFT::ProfileOpenMemory(&profile, buffer.Get(), static_cast<ASInt32>(size));
}

// One end of a conversion: its profile (released when it goes) and kind.
class OpenedProfile {
 public:
  OpenedProfile() = default;
  ~OpenedProfile() {
    if (profile_ != nullptr) ReleaseProfile(profile_);
  }
  // A copy would release the same engine profile twice.
  OpenedProfile(const OpenedProfile&) = delete;
  OpenedProfile& operator=(const OpenedProfile&) = delete;

  // A device profile: its kind from the number's table, whatever the
  // engine answers.
  ASUns32 KindOfNumber(std::int32_t number) {
    // Needs no engine call, so an unsupported number, or input too short for its kind, is refused
    // before the profile is opened.
    kind_ = DeviceKind(number);
    if (kind_ == 0) throw std::runtime_error(kUnsupported);
    return kind_;
  }
  void OpenNumber(std::int32_t number) {
    // The number is checked by KindOfNumber first; this call neither sets nor tests the kind.
    if (binding::OrbiColorHFT::ProfileOpenDevice(&profile_, GetDeviceProfileCode(static_cast<std::uint32_t>(number))) !=
        0) {
      throw std::runtime_error(kConversionFailed);
    }
  }
  // A file profile: its kind from its data space.
  ASUns32 OpenFile(const std::u16string& path) {
    const EnginePathName name(path);
    const std::string shown = ToNarrowString(path);
    // The handle goes straight into the member, so the destructor releases it if a later check
    // here throws.
    if (ReadProfileAt(name.Get(), shown, profile_) != 0) {
      ProfileError(kBadProfile, shown, binding::OrbiColorHFT::GetStatusReason());
    }
    ASUns32 signature = 0;
    if (binding::OrbiColorHFT::ProfileGetColorSpace(profile_, &signature) != 0) throw std::runtime_error(kUnsupported);
    kind_ = FileKind(signature);
    if (kind_ == 0) throw std::runtime_error(kUnsupported);
    return kind_;
  }

  ICCProfile Get() const { return profile_; }
  ASUns32 Kind() const { return kind_; }

 private:
  ICCProfile profile_ = nullptr;
  ASUns32 kind_ = 0;
};

// The bytes count colors of m components take, refused when the values
// hold fewer.
std::size_t InputBytes(std::size_t m, std::int32_t count, const std::vector<ASUns8>& values) {
  const auto n = static_cast<std::uint64_t>(count);
  // The first test divides by 4, the most components a color can have, so that the output size,
  // count times up to 4, also fits size_t. The second keeps the input within 32 bits: with 64-bit
  // sizes, 536870911 CMYK colors (2147483644 bytes) pass and one more is refused.
  if (n > SIZE_MAX / 4 / m || n * m > static_cast<std::uint64_t>(INT32_MAX)) {
    throw std::overflow_error("The count of colors is too large.");
  }
  const std::size_t bytes = static_cast<std::size_t>(n * m);
  // Longer input is accepted and its tail ignored: 10 RGB colors need 30 bytes, and a vector of 32
  // will do.
  if (values.size() < bytes) {
    throw std::invalid_argument("The color values hold fewer bytes than the count of colors needs.");
  }
  return bytes;
}

}  // namespace

std::uint32_t GetDeviceProfileCode(std::uint32_t value) {
  // Tested before the subtraction, as 0 less one would wrap to a huge index. A negative number
  // cast to unsigned also lands above the range and gives 0.
  if (value < 1 || value > std::size(kDeviceProfileCodes)) return 0;
  return kDeviceProfileCodes[value - 1];
}

ICCProfile LoadProfileFromPath(std::string path) {
  struct PathName {
    ASPathName name;
    ~PathName() {
      // An exception leaving a destructor would end the program.
      try {
        binding::release::OrbiSupport::ReleasePathName(nullptr, name);
      } catch (...) {
        // Nothing sensible to do about a failed release here.
      }
    }
  } name{MakeCStringPathName(path)};
  ICCProfile profile = nullptr;
  const ASInt32 status = ReadProfileAt(name.name, path, profile);
  if (status != 0) {
    // ProfileError does not return, so a profile set despite the bad status has to be released
    // before it.
    if (profile != nullptr) ReleaseProfile(profile);
    ProfileError(kBadProfile, path, binding::OrbiColorHFT::GetStatusReason());
  }
  return profile;
}

std::vector<ASUns8> CColorValueConverter::ConvertValues(std::int32_t source, std::int32_t destination,
                                                        std::int32_t intent, std::int32_t count,
                                                        const std::vector<ASUns8>& values) {
  return ConvertColorValues(source, destination, u"", u"", intent, count, values);
}

std::vector<ASUns8> CColorValueConverter::ConvertValues(const std::u16string& source, std::int32_t destination,
                                                        std::int32_t intent, std::int32_t count,
                                                        const std::vector<ASUns8>& values) {
  // The 0 sends the source to the path branch of ConvertColorValues.
  return ConvertColorValues(0, destination, source, u"", intent, count, values);
}

std::vector<ASUns8> CColorValueConverter::ConvertValues(std::int32_t source, const std::u16string& destination,
                                                        std::int32_t intent, std::int32_t count,
                                                        const std::vector<ASUns8>& values) {
  return ConvertColorValues(source, 0, u"", destination, intent, count, values);
}

std::vector<ASUns8> CColorValueConverter::ConvertValues(const std::u16string& source,
                                                        const std::u16string& destination, std::int32_t intent,
                                                        std::int32_t count, const std::vector<ASUns8>& values) {
  return ConvertColorValues(0, 0, source, destination, intent, count, values);
}

std::vector<ASUns8> CColorValueConverter::ConvertColorValues(std::int32_t sourceNumber, std::int32_t destinationNumber,
                                                             const std::u16string& sourcePath,
                                                             const std::u16string& destinationPath,
                                                             std::int32_t intent, std::int32_t count,
                                                             const std::vector<ASUns8>& values) {
  // Must come before InputBytes, where the cast to unsigned would turn a negative count into a
  // huge one.
  if (count < 0) throw std::invalid_argument("The count of colors must not be negative.");
  std::vector<ASUns8> result;
  try {
    // Declared first and so destroyed last: the profiles and the transform are released while the
    // frame still stands.
    const EngineExceptionFrame frame;
    OpenedProfile source;
    std::size_t inputBytes = 0;
    // The number counts only when it is not 0 and the path is empty; given both, the path wins.
    if (sourceNumber != 0 && sourcePath.empty()) {
      inputBytes = InputBytes(ComponentsOfKind(source.KindOfNumber(sourceNumber)), count, values);
      source.OpenNumber(sourceNumber);
    } else {
      // For a file the kind is known only after opening it, so the length check follows the open.
      inputBytes = InputBytes(ComponentsOfKind(source.OpenFile(sourcePath)), count, values);
    }
    OpenedProfile destination;
    if (destinationNumber != 0 && destinationPath.empty()) {
      // The returned kind is not needed here; it is kept in the object and read through Kind()
      // below.
      destination.KindOfNumber(destinationNumber);
      destination.OpenNumber(destinationNumber);
    } else {
      destination.OpenFile(destinationPath);
    }
    ICCTransform transform = nullptr;
    if (binding::OrbiColorHFT::TransformCreate(&transform, source.Get(), destination.Get(), intent) != 0) {
      throw std::runtime_error(kConversionFailed);
    }
    // Declared after both profiles, so the transform is released before the profiles it was made
    // from.
    EngineHandleGuard<ICCTransform> releasing(&ReleaseTransform, transform);
    // 10 colors from RGB to CMYK read 30 bytes and write 40.
    const std::size_t outputBytes = static_cast<std::size_t>(count) * ComponentsOfKind(destination.Kind());
    // The engine reads only the first inputBytes bytes, in place: LittleCMS
    // never writes its input.
    std::vector<ASUns8> output(outputBytes);
    // A count of 0 still opens both profiles and runs the transform, so a bad profile is reported
    // even then; the result is an empty vector.
    if (binding::OrbiColorHFT::TransformApply(transform, inputBytes > 0 ? values.data() : nullptr, output.data(), count,
                                             source.Kind(),
                                             destination.Kind()) != 0) {
      throw std::runtime_error(kConversionFailed);
    }
    result = std::move(output);
  } catch (const kestrel::framework::KestrelLibraryError&) {
    // An engine error inside the conversion's own frame.
    throw std::runtime_error(kConversionFailed);
  }
  return result;
}

}  // namespace kestrel
