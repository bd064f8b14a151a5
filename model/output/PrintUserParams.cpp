/*
 * Holds one job's settings in two forms, the engine's record and the Windows DEVMODE, and moves
 * values between them. Printer names are set first, directly or from the print dialog; the printer
 * methods then open that printer and create a DEVMODE when none is held. The dialog path copies
 * its blocks into the names and DEVMODE, then derives copies, collation, paper size and duplex
 * from them. The opposite update writes the user's values into the DEVMODE and lets the driver
 * merge them. Paper source and collation stay outside the record, with markers that tell an unset
 * value from a chosen one.
 */
#include "model/output/PrintUserParams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "win/System.h"

namespace kestrel {
namespace {

using kestrel::framework::BadInput;
using kestrel::framework::InternalError;
using kestrel::framework::WindowsError;

using win::DEVMODEW;
using win::HANDLE;
using win::HGLOBAL;

// Releases one printer handle, lock or block when it goes out of scope,
// unless dismissed; a failing release is ignored.
class Win32HandleGuard {
 public:
  using Release = void (*)(void*);
  // Guards are destroyed in reverse order of declaration, so a lock's guard must be declared after
  // the guard of its block.
  Win32HandleGuard(Release release, void* handle) : release_(release), handle_(handle) {}
  ~Win32HandleGuard() { SafeExecute(); }
  Win32HandleGuard(const Win32HandleGuard&) = delete;
  Win32HandleGuard& operator=(const Win32HandleGuard&) = delete;
  void Dismiss() { dismissed_ = true; }

 private:
  // Runs from the destructor, possibly while another exception unwinds the stack; one escaping
  // from here would end the process.
  void SafeExecute() noexcept {
    // The null test lets callers guard a handle that may be absent, as when no device name is set
    // or the dialog gives only one block.
    if (dismissed_ || handle_ == nullptr) return;
    try {
      release_(handle_);
    } catch (...) {
    }
  }
  bool dismissed_ = false;
  Release release_;
  void* handle_;
};

void ClosePrinterRelease(void* h) { win::ClosePrinter(h); }
void UnlockRelease(void* h) { win::GlobalUnlock(h); }
void FreeRelease(void* h) { win::GlobalFree(h); }

// The driver keeps a DEVMODE's device name in 31 units and a NUL, so a
// longer name is compared on the units it can hold.
bool SameDevice(const char16_t* deviceName, const DEVMODEW& dm) {
  // Compares units 0 to 30, upper and lower case being different. A name spelled differently from
  // the DEVMODE's therefore makes OpenPrinterForSettings build a new DEVMODE.
  for (int i = 0; i < win::CCHDEVICENAME - 1; ++i) {
    if (deviceName[i] != dm.dmDeviceName[i]) return false;
    if (deviceName[i] == 0) return true;
  }
  return true;
}

// Use access is enough to read settings and print; administrative access would be refused to
// ordinary users.
win::PRINTER_DEFAULTSW UseDefaults() { return {nullptr, nullptr, win::PRINTER_ACCESS_USE}; }

HANDLE OpenNamedPrinter(const char16_t* name) {
  HANDLE printer = nullptr;
  win::PRINTER_DEFAULTSW defaults = UseDefaults();
  if (!win::OpenPrinterW(name, &printer, &defaults)) throw WindowsError();
  return printer;
}

// Reads a capability's entries of T with a counting call and a filling one.
template <class T>
std::vector<T> Capability(const char16_t* device, const char16_t* port, win::WORD capability, const DEVMODEW* dm,
                          std::size_t unitsPerEntry = 1) {
  // With a null output buffer the driver only returns the number of entries, or a negative value
  // on failure.
  const int count = win::DeviceCapabilitiesW(device, port, capability, nullptr, dm);
  if (count < 0) throw WindowsError();
  // The count is in entries, not units: 3 bin names of 24 units each need 72 elements.
  std::vector<T> entries(static_cast<std::size_t>(count) * unitsPerEntry);
  if (count == 0) return entries;
  const int filled =
      win::DeviceCapabilitiesW(device, port, capability, reinterpret_cast<win::WCHAR*>(entries.data()), dm);
  if (filled < 0) throw WindowsError();
  // A driver that filled fewer entries than it counted is taken at its word.
  entries.resize(std::min(entries.size(), static_cast<std::size_t>(filled) * unitsPerEntry));
  return entries;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

// Tenths of a millimetre of a page side given in points.
std::int32_t Tenths(double points) { return static_cast<std::int32_t>(points / 72.0 * 254.0); }

}  // namespace

// The record is reset first, since that assignment would also wipe the fields set after it.
// printParams points into a member of this object, which is one reason copying is disabled. A
// width or height of -1 means not set.
CPrintUserParams::CPrintUserParams() {
  static_cast<EnginePrintUserParams&>(*this) = EnginePrintUserParams{};
  printParams = printParams_.GetRecord();
  PaperWidth = -1;
  PaperHeight = -1;
}

CPrintUserParams::~CPrintUserParams() {
  // The record's name pointers refer to these copies, so the record must not be used after this
  // object is gone.
  for (Name& name : names_) delete[] name.copy;
  FreeDevMode();
}

void CPrintUserParams::FreeDevMode() {
  // devMode comes from GlobalAlloc with GMEM_FIXED, where the handle is the pointer itself; delete
  // or free would be the wrong release.
  if (devMode != nullptr) win::GlobalFree(devMode);
  devMode = nullptr;
}

// Returns the record's own pointer by reference, so that SetName can replace it.
const char16_t*& CPrintUserParams::Field(NameIndex index) {
  switch (index) {
    case kInFile: return InFileName;
    case kOutFile: return OutFileName;
    case kDevice: return DeviceName;
    case kDriver: return DriverName;
    default: return PortName;
  }
}

void CPrintUserParams::SetName(NameIndex index, const std::u16string& name) {
  Name& stored = names_[index];
  char16_t* copy = nullptr;
  // An empty name leaves the record's pointer null, which is what the printer methods test to see
  // whether a name was set.
  if (!name.empty()) {
    copy = new char16_t[name.size() + 1];
    std::copy(name.begin(), name.end(), copy);
    copy[name.size()] = 0;
  }
  // Both steps that can fail, the allocation and this assignment, come before the record changes.
  // On failure the record keeps its old pointer and the new copy is freed.
  try {
    stored.text = name;
  } catch (...) {
    delete[] copy;
    throw;
  }
  // The record moves to the new copy before the old one is deleted, so it never points at freed
  // text.
  Field(index) = copy;
  delete[] std::exchange(stored.copy, copy);
}

bool CPrintUserParams::GetCollate() const {
  // The user's choice wins over the DEVMODE, which counts only while no choice has been made and
  // its driver marks collation as present. With neither, the answer is the initial false.
  if (devMode != nullptr && !collationSet_ && (devMode->dmFields & win::DM_COLLATE) != 0) {
    if (devMode->dmCollate == 1) return true;
    if (devMode->dmCollate == 0) return false;
    throw std::runtime_error("Unexpected value in devmode");
  }
  return collate_;
}

void CPrintUserParams::SetCollate(bool value) {
  collate_ = value;
  collationSet_ = true;
}

std::int32_t CPrintUserParams::GetPaperSource() const {
  // -1 stands for no choice by the user, so setting -1 goes back to the driver's default source.
  if (devMode != nullptr && paperSource_ == -1 && (devMode->dmFields & win::DM_DEFAULTSOURCE) != 0) {
    return devMode->dmDefaultSource;
  }
  return paperSource_;
}

void CPrintUserParams::SetPaperSource(std::int32_t value) { paperSource_ = value; }

void CPrintUserParams::MakeDevMode(HANDLE printer, bool fillMustSucceed) {
  // Mode 0 with no output buffer only asks for the size, which includes the driver's private data
  // after the standard part.
  const win::LONG size = win::DocumentPropertiesW(nullptr, printer, DeviceName, nullptr, nullptr, 0);
  if (size < 0) throw WindowsError();
  // The driver's DEVMODE is at least the standard part, whatever it says.
  const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(size), sizeof(DEVMODEW));
  HGLOBAL block = win::GlobalAlloc(win::GMEM_FIXED, bytes);
  if (block == nullptr) throw WindowsError();
  // Frees the block if the filling call fails; it is dismissed once devMode is about to take the
  // block over.
  Win32HandleGuard freeBlock(FreeRelease, block);
  auto* dm = static_cast<DEVMODEW*>(block);
  const win::LONG filled = win::DocumentPropertiesW(nullptr, printer, DeviceName, dm, nullptr, win::DM_OUT_BUFFER);
  if (fillMustSucceed ? filled != win::IDOK : filled < 0) throw WindowsError();
  freeBlock.Dismiss();
  // Overwrites devMode without freeing it, so callers must make sure that it is null.
  devMode = dm;
}

HANDLE CPrintUserParams::OpenPrinterForSettings() {
  if (DeviceName == nullptr) throw InternalError("Printer name has not been specified.");
  HANDLE printer = OpenNamedPrinter(DeviceName);
  Win32HandleGuard closePrinter(ClosePrinterRelease, printer);
  // A DEVMODE carries data private to its driver, so one made for another printer is dropped and
  // built anew. One for the same printer is kept with the changes already merged into it.
  if (devMode != nullptr && !SameDevice(DeviceName, *devMode)) FreeDevMode();
  if (devMode == nullptr) MakeDevMode(printer, true);
  // From here the caller owns the open printer; until then the guard closes it if building the
  // DEVMODE fails.
  closePrinter.Dismiss();
  return printer;
}

void CPrintUserParams::ChoosePaperSourceBySize(double width, double height) {
  if (DeviceName == nullptr) throw std::runtime_error("Printer deviceName not set");
  if (PortName == nullptr) throw std::runtime_error("Printer portName not set");
  HANDLE printer = OpenNamedPrinter(DeviceName);
  Win32HandleGuard closePrinter(ClosePrinterRelease, printer);
  if (devMode == nullptr) MakeDevMode(printer, false);
  // The two capability lists run in parallel: entry i of the sizes belongs to entry i of the
  // identifiers. The loop below stops at the shorter list.
  const std::vector<win::WORD> ids = Capability<win::WORD>(DeviceName, PortName, win::DC_PAPERS, devMode);
  const std::vector<win::POINT> sizes = Capability<win::POINT>(DeviceName, PortName, win::DC_PAPERSIZE, devMode);
  // Sizes are compared in tenths of a millimetre, cut down to whole numbers. A page of 595 by 842
  // points gives 2099 and 2970, so it fits A4 paper at 2100 by 2970; rounding up would give 2971
  // and reject it.
  const std::int32_t longSide = Tenths(std::max(width, height));
  const std::int32_t shortSide = Tenths(std::min(width, height));
  // The smallest paper the page fits on; of papers the same size, the first.
  std::size_t chosen = sizes.size();
  double chosenArea = 0;
  for (std::size_t i = 0; i < sizes.size() && i < ids.size(); ++i) {
    // Sorting the sides of paper and page alike makes a landscape page match portrait paper.
    const std::int32_t s = std::min(sizes[i].x, sizes[i].y);
    const std::int32_t l = std::max(sizes[i].x, sizes[i].y);
    if (s < shortSide || l < longSide) continue;
    const double area = static_cast<double>(s) * l;
    // The strict comparison keeps the first of equal areas. sizes.size() serves as the mark for
    // nothing chosen yet.
    if (chosen == sizes.size() || area < chosenArea) {
      chosen = i;
      chosenArea = area;
    }
  }
  if (chosen == sizes.size()) throw std::runtime_error("an appropriate paper size could not be found");
  // Length and width are stored as the driver listed them, not as the sorted sides used for the
  // comparison.
  devMode->dmPaperLength = static_cast<win::SHORT>(sizes[chosen].y);
  devMode->dmPaperWidth = static_cast<win::SHORT>(sizes[chosen].x);
  devMode->dmPaperSize = static_cast<win::SHORT>(ids[chosen]);
  // The driver reads a DEVMODE member only if its bit is set in dmFields.
  devMode->dmFields |= win::DM_PAPERSIZE | win::DM_PAPERLENGTH | win::DM_PAPERWIDTH;
  // A paper the driver would not take must not pass for chosen.
  if (win::DocumentPropertiesW(nullptr, printer, DeviceName, devMode, devMode, win::DM_IN_BUFFER | win::DM_OUT_BUFFER) !=
      win::IDOK) {
    throw WindowsError();
  }
}

std::vector<std::pair<std::size_t, std::u16string>> CPrintUserParams::BinNames() {
  if (PortName == nullptr) throw std::runtime_error("portName not set");
  constexpr std::size_t kEntry = 24;
  const std::vector<char16_t> entries = Capability<char16_t>(DeviceName, PortName, win::DC_BINNAMES, devMode, kEntry);
  std::vector<std::pair<std::size_t, std::u16string>> names;
  // i is the position among all the driver's bins and is kept with the name. With an empty first
  // bin and a second called Tray 2, the result is one pair, position 1 and Tray 2.
  for (std::size_t i = 0; i * kEntry < entries.size(); ++i) {
    const char16_t* entry = entries.data() + i * kEntry;
    // A name that fills all 24 units has no terminating NUL, so the search is bounded by the
    // entry.
    const std::size_t length = std::find(entry, entry + kEntry, u'\0') - entry;
    if (length == 0) continue;
    std::u16string name(entry, length);
    if (IsSpace(name[0])) name.erase(0, 1);
    names.emplace_back(i, std::move(name));
  }
  return names;
}

void CPrintUserParams::ListBinNames(std::vector<std::u16string>& out) {
  for (auto& [position, name] : BinNames()) out.push_back(std::move(name));
}

std::vector<std::u16string> CPrintUserParams::EnumeratePaperSources() {
  // Called for the DEVMODE it prepares as much as for the handle: ListBinNames passes devMode on
  // to the driver.
  HANDLE printer = OpenPrinterForSettings();
  Win32HandleGuard closePrinter(ClosePrinterRelease, printer);
  std::vector<std::u16string> names;
  ListBinNames(names);
  return names;
}

std::uint16_t CPrintUserParams::PaperSourceIdByName(const std::u16string& name) {
  if (PortName == nullptr) throw std::runtime_error("portName not set");
  HANDLE printer = OpenPrinterForSettings();
  Win32HandleGuard closePrinter(ClosePrinterRelease, printer);
  // Identifiers and names are separate lists in the same bin order, joined by position. If two
  // bins share a name, the first one is returned.
  const std::vector<win::WORD> ids = Capability<win::WORD>(DeviceName, PortName, win::DC_BINS, devMode);
  // A name keeps the identifier of its own bin, also after a bin whose name
  // is empty and is not listed.
  for (const auto& [position, listed] : BinNames()) {
    if (position < ids.size() && listed == name) return ids[position];
  }
  throw std::runtime_error("Unknown tray name has been specified");
}

bool CPrintUserParams::RunPrintDialog(CDocument& document, bool returnDefault) {
  // Zeroed, so both handles start as null; PD_RETURNDEFAULT requires that, and it makes the call
  // return the default printer without showing a dialog.
  win::PRINTDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = win::GetForegroundWindow();
  dialog.Flags = win::PD_NOSELECTION | win::PD_USEDEVMODECOPIESANDCOLLATE | win::PD_DISABLEPRINTTOFILE |
                 win::PD_HIDEPRINTTOFILE | (returnDefault ? win::PD_RETURNDEFAULT : 0);
  const std::int32_t pageCount = document.GetNumPages();
  dialog.nMinPage = 1;
  // The dialog holds page numbers in 16 bits, so a document of 70000 pages is offered as 65535.
  dialog.nMaxPage = static_cast<win::WORD>(std::clamp<std::int32_t>(pageCount, 0, 0xFFFF));
  dialog.nCopies = NCopies == 0 ? 1 : static_cast<win::WORD>(NCopies);
  if (!win::PrintDlgW(&dialog)) {
    // PrintDlgW returns false both when the user cancels and on errors. Only this error raises;
    // the rest end as false, with the settings unchanged.
    if (win::CommDlgExtendedError() == win::CDERR_DIALOGFAILURE) {
      throw std::runtime_error(
          "No print dialog can be shown here: choose the printer with DeviceName and PortName, or take the "
          "default printer with UseDefaultPrinter.");
    }
    return false;
  }
  // These guards cover the steps up to the handover, such as setting the page ranges, which can
  // throw.
  Win32HandleGuard freeDevMode(FreeRelease, dialog.hDevMode);
  Win32HandleGuard freeDevNames(FreeRelease, dialog.hDevNames);
  if ((dialog.Flags & win::PD_PAGENUMS) != 0) {
    // The dialog counts pages from 1 and the record from 0: pages 3 to 5 become 2 to 4.
    StartPage = dialog.nFromPage - 1;
    EndPage = dialog.nToPage - 1;
  } else if (!(0 < EndPage && EndPage < pageCount && StartPage <= EndPage)) {
    StartPage = 0;
    EndPage = pageCount - 1;
  }
  PDPageRange range;
  range.StartPage = StartPage;
  range.EndPage = EndPage;
  range.PageSpec = kPageSpecAll;
  range.PagePaperSource = 0;
  printParams_.SetPageRanges({range});
  // The call below takes over both blocks with guards of its own; without dismissing these, each
  // block would be freed twice.
  freeDevMode.Dismiss();
  freeDevNames.Dismiss();
  UpdateDevModeAndNamesFromPrintDlgInternal(dialog.hDevMode, dialog.hDevNames);
  // Must follow the call above, which installs the DEVMODE that this one reads.
  UpdatePrintUserParamsFromDevModeInternal();
  return true;
}

void CPrintUserParams::UpdateDevModeAndNamesFromPrintDlgInternal(HGLOBAL devModeHandle, HGLOBAL devNamesHandle) {
  // Released in the reverse order: the locks, then the names, then the mode.
  Win32HandleGuard freeDevMode(FreeRelease, devModeHandle);
  Win32HandleGuard freeDevNames(FreeRelease, devNamesHandle);
  // If only one block is given, its guard still frees it, and the names and DEVMODE stay as they
  // are.
  if (devModeHandle == nullptr || devNamesHandle == nullptr) return;

  // Both blocks are checked before anything changes: only blocks of the
  // Windows layer are read, and only within their size.
  const std::size_t namesSize = win::GlobalSize(devNamesHandle);
  const auto* names = static_cast<const win::DEVNAMES*>(win::GlobalLock(devNamesHandle));
  if (names == nullptr) throw WindowsError();
  Win32HandleGuard unlockNames(UnlockRelease, devNamesHandle);
  const std::size_t modeSize = win::GlobalSize(devModeHandle);
  const auto* given = static_cast<const DEVMODEW*>(win::GlobalLock(devModeHandle));
  if (given == nullptr) throw WindowsError();
  Win32HandleGuard unlockMode(UnlockRelease, devModeHandle);

  if (namesSize < sizeof(win::DEVNAMES)) throw BadInput("The printer names of the print dialog are damaged.");
  const auto* units = reinterpret_cast<const char16_t*>(names);
  // Offsets in DEVNAMES count characters from the start of the block, so the limit is in 16-bit
  // units, not bytes.
  const std::size_t unitCount = namesSize / sizeof(char16_t);
  auto nameAt = [&](win::WORD offset) {
    const char16_t* end = units + unitCount;
    const char16_t* start = units + offset;
    const char16_t* nul = offset < unitCount ? std::find(start, end, u'\0') : end;
    // A name must start after the header of four 16-bit fields, so at unit 4 or later, and must
    // end with a NUL inside the block.
    if (offset < sizeof(win::DEVNAMES) / sizeof(char16_t) || nul == end) {
      throw BadInput("The printer names of the print dialog are damaged.");
    }
    return std::u16string(start, nul);
  };
  const std::u16string driver = nameAt(names->wDriverOffset);
  const std::u16string device = nameAt(names->wDeviceOffset);
  const std::u16string port = nameAt(names->wOutputOffset);
  // dmDriverExtra is the length of the driver's private data after the standard part; both
  // together must lie inside the block, because both are copied below.
  if (modeSize < sizeof(DEVMODEW) || given->dmSize != sizeof(DEVMODEW) ||
      static_cast<std::size_t>(given->dmSize) + given->dmDriverExtra > modeSize) {
    throw BadInput("The printer settings of the print dialog are damaged.");
  }

  SetDriverName(driver);
  SetDeviceName(device);
  SetPortName(port);
  const std::size_t bytes = static_cast<std::size_t>(given->dmSize) + given->dmDriverExtra;
  // The old DEVMODE is freed only after the new block exists, so a failed allocation leaves a
  // usable one in place.
  HGLOBAL copy = win::GlobalAlloc(win::GMEM_FIXED, bytes);
  if (copy == nullptr) throw WindowsError();
  std::memcpy(copy, given, bytes);
  FreeDevMode();
  devMode = static_cast<DEVMODEW*>(copy);
  EmitToFile = 0;
  EmitToPrinter = 1;
}

void CPrintUserParams::UpdatePrintUserParamsFromDevModeInternal() {
  if (devMode == nullptr) return;
  const DEVMODEW& dm = *devMode;
  // Only values that the driver marks in dmFields are taken over; the others keep what the record
  // already had.
  if ((dm.dmFields & win::DM_COPIES) != 0) NCopies = dm.dmCopies;
  if ((dm.dmFields & win::DM_COLLATE) != 0) {
    // Marks collation as set, so GetCollate answers from collate_ from now on instead of reading
    // the DEVMODE.
    collationSet_ = true;
    collate_ = dm.dmCollate == 1;
  }
  if ((dm.dmFields & win::DM_PAPERWIDTH) != 0 && dm.dmPaperWidth != 0) {
    // Tenths of a millimetre become whole points, cut down: 2100 gives 595 and 2970 gives 841.
    PaperWidth = static_cast<ASInt16>(dm.dmPaperWidth * 72 / 254);
  }
  if ((dm.dmFields & win::DM_PAPERLENGTH) != 0 && dm.dmPaperLength != 0) {
    PaperHeight = static_cast<ASInt16>(dm.dmPaperLength * 72 / 254);
  }
  if ((dm.dmFields & win::DM_DUPLEX) != 0) {
    ASInt16& duplex = printParams_.GetRecord()->Duplex;
    // The record codes duplex as 1 for horizontal, 2 for vertical and 3 for one-sided. The
    // opposite update uses the same codes, so the two mappings must change together.
    if (dm.dmDuplex == win::DMDUP_SIMPLEX) duplex = 3;
    if (dm.dmDuplex == win::DMDUP_VERTICAL) duplex = 2;
    if (dm.dmDuplex == win::DMDUP_HORIZONTAL) duplex = 1;
  }
}

void CPrintUserParams::UpdateDevModeFromPrintUserParamsInternal() {
  // Also replaces a DEVMODE that belongs to another printer, so the values below go into one for
  // the named device. Without a name, only a DEVMODE already held can be updated.
  HANDLE printer = DeviceName != nullptr ? OpenPrinterForSettings() : nullptr;
  Win32HandleGuard closePrinter(ClosePrinterRelease, printer);
  if (devMode == nullptr) return;
  DEVMODEW& dm = *devMode;
  if ((dm.dmFields & win::DM_COPIES) != 0) dm.dmCopies = static_cast<win::SHORT>(NCopies);
  // An unset size (-1) leaves the driver's paper alone.
  if ((dm.dmFields & win::DM_PAPERWIDTH) != 0 && PaperWidth != -1) {
    // Points back to tenths of a millimetre: 595 gives 2099.
    dm.dmPaperWidth = static_cast<win::SHORT>(static_cast<std::uint16_t>(PaperWidth) * 254 / 72);
  }
  if ((dm.dmFields & win::DM_PAPERLENGTH) != 0 && PaperHeight != -1) {
    dm.dmPaperLength = static_cast<win::SHORT>(static_cast<std::uint16_t>(PaperHeight) * 254 / 72);
  }
  if (paperSource_ != -1) {
    // A tray the user chose raises an error if the driver lacks the setting, and so does collation
    // below; copies, paper size and duplex are skipped instead.
    if ((dm.dmFields & win::DM_DEFAULTSOURCE) == 0) {
      throw std::runtime_error("Current print driver does not support paper source selection.");
    }
    dm.dmDefaultSource = static_cast<win::SHORT>(paperSource_);
  }
  if (collationSet_) {
    if ((dm.dmFields & win::DM_COLLATE) == 0) throw std::runtime_error("Current print driver does not support collation.");
    dm.dmCollate = collate_ ? 1 : 0;
  }
  const ASInt16 duplex = printParams_.GetRecord()->Duplex;
  // 0 means no duplex choice and leaves the driver's setting as it is.
  if (duplex != 0 && (dm.dmFields & win::DM_DUPLEX) != 0) {
    if (duplex == 1) dm.dmDuplex = win::DMDUP_HORIZONTAL;
    if (duplex == 2) dm.dmDuplex = win::DMDUP_VERTICAL;
    if (duplex == 3) dm.dmDuplex = win::DMDUP_SIMPLEX;
  }
  // The same block serves as input and output: the driver checks the changed values and writes the
  // merged result back over them.
  if (win::DocumentPropertiesW(nullptr, printer, DeviceName, devMode, devMode, win::DM_IN_BUFFER | win::DM_OUT_BUFFER) !=
      win::IDOK) {
    throw WindowsError();
  }
}

}  // namespace kestrel
