// CPrintUserParams: one print job as its user asks for it. The object is
// the engine's print-user record, followed by the job's print parameters
// and what the record cannot hold: the names' text, the paper source and
// collation as the user set them. Its printer side talks to the printer
// settings of the Windows layer: a printer's names, its DEVMODE, its papers
// and trays, and the print dialog.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/include/KestrelPrintUserTypes.h"
#include "model/output/PrintParams.h"
#include "win/Printing.h"

namespace kestrel {

class CDocument;

// An empty class: .NET wraps one, and only deletes it.
class CPaperSource {};

class CPrintUserParams : public EnginePrintUserParams {
 public:
  CPrintUserParams();
  ~CPrintUserParams();
  CPrintUserParams(const CPrintUserParams&) = delete;
  CPrintUserParams& operator=(const CPrintUserParams&) = delete;

  CPrintParams& GetPrintParams() { return printParams_; }

  std::u16string GetDeviceName() const { return names_[kDevice].text; }
  std::u16string GetDriverName() const { return names_[kDriver].text; }
  std::u16string GetInFileName() const { return names_[kInFile].text; }
  std::u16string GetOutFileName() const { return names_[kOutFile].text; }
  std::u16string GetPortName() const { return names_[kPort].text; }
  void SetDeviceName(const std::u16string& name) { SetName(kDevice, name); }
  void SetDriverName(const std::u16string& name) { SetName(kDriver, name); }
  void SetInFileName(const std::u16string& name) { SetName(kInFile, name); }
  void SetOutFileName(const std::u16string& name) { SetName(kOutFile, name); }
  void SetPortName(const std::u16string& name) { SetName(kPort, name); }

  bool GetCollate() const;
  void SetCollate(bool value);
  std::int32_t GetPaperSource() const;
  void SetPaperSource(std::int32_t value);

  // Chooses the printer's smallest paper that holds a page of that size (in
  // points, either way round) and merges it into the DEVMODE.
  void ChoosePaperSourceBySize(double width, double height);
  std::vector<std::u16string> EnumeratePaperSources();
  std::uint16_t PaperSourceIdByName(const std::u16string& name);

  bool PosePrintDialog(CDocument& document) { return RunPrintDialog(document, false); }
  void UseDefaultPrinter(CDocument& document) { RunPrintDialog(document, true); }
  bool RunPrintDialog(CDocument& document, bool returnDefault);

  // Takes over both handles (global memory blocks of the Windows layer) and
  // frees them, whatever happens.
  void UpdateDevModeAndNamesFromPrintDlgInternal(win::HGLOBAL devMode, win::HGLOBAL devNames);
  void UpdateDevModeFromPrintUserParamsInternal();
  void UpdatePrintUserParamsFromDevModeInternal();

  // The named printer, open (the caller closes it), with a DEVMODE of it.
  win::HANDLE OpenPrinterForSettings();
  void ListBinNames(std::vector<std::u16string>& out);

 private:
  enum NameIndex { kInFile, kOutFile, kDevice, kDriver, kPort, kNameCount };
  struct Name {
    std::u16string text;
    char16_t* copy = nullptr;  // what the record points at; ours to free
  };
  const char16_t*& Field(NameIndex index);
  void SetName(NameIndex index, const std::u16string& name);
  // The driver's bin names, each with its position among the bins.
  std::vector<std::pair<std::size_t, std::u16string>> BinNames();
  // A DEVMODE of the named printer, from its driver. fillMustSucceed: any
  // result but IDOK of the filling call fails, else only a negative one.
  void MakeDevMode(win::HANDLE printer, bool fillMustSucceed);
  void FreeDevMode();

  CPrintParams printParams_;
  std::int32_t paperSource_ = -1;
  bool collate_ = false;
  bool collationSet_ = false;
  Name names_[kNameCount];
};

}  // namespace kestrel
