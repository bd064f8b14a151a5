// The records of the whole-document conversions: transparency flattening,
// XPS import, PDF/A and PDF/X. Plain values, filled in by the caller and
// read by the document's conversions; each range test throws
// std::runtime_error with the field's message and leaves the field as it was.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// Settings of a transparency flattening run, which FlattenDocumentTransparency copies into the
// engine's records. Apart from MaxPageFlatteningTime, the numeric fields change only through
// setters that test the range, so the conversion can pass them on without testing them again.
class CFlattenTransparencyParams {
 public:
  CFlattenTransparencyParams() = default;
  // The four flags are stored, then InternalDPI, ExternalDPI and Quality are
  // tested and stored in that order: the first refused value throws.
  CFlattenTransparencyParams(bool useTextOutlines, bool convertStrokesToOutlines, bool clipComplexRegions,
                             int internalDPI, int externalDPI, bool preserveOverprint, int quality);

  bool GetUseTextOutlines() const { return useTextOutlines_; }
  void SetUseTextOutlines(bool value) { useTextOutlines_ = value; }
  bool GetConvertStrokesToOutlines() const { return convertStrokesToOutlines_; }
  void SetConvertStrokesToOutlines(bool value) { convertStrokesToOutlines_ = value; }
  bool GetClipComplexRegions() const { return clipComplexRegions_; }
  void SetClipComplexRegions(bool value) { clipComplexRegions_ = value; }
  int GetInternalDPI() const { return internalDPI_; }
  void SetInternalDPI(int value);
  int GetExternalDPI() const { return externalDPI_; }
  void SetExternalDPI(int value);
  bool GetPreserveOverprint() const { return preserveOverprint_; }
  void SetPreserveOverprint(bool value) { preserveOverprint_ = value; }
  int GetQuality() const { return quality_; }
  void SetQuality(int value);
  std::u16string GetProfileDescription() const { return profileDescription_; }
  // Empty is allowed and stands for no description: FlattenDocumentTransparency then hands the
  // engine a null text instead of an empty one.
  void SetProfileDescription(const std::u16string& value) { profileDescription_ = value; }
  int GetColorCompressionScheme() const { return colorCompressionScheme_; }
  void SetColorCompressionScheme(int value);
  int GetGrayCompressionScheme() const { return grayCompressionScheme_; }
  void SetGrayCompressionScheme(int value);
  int GetMonoCompressionScheme() const { return monoCompressionScheme_; }
  void SetMonoCompressionScheme(int value);
  int GetColorImageQuality() const { return colorImageQuality_; }
  void SetColorImageQuality(int value);
  int GetGrayImageQuality() const { return grayImageQuality_; }
  void SetGrayImageQuality(int value);
  int GetMaxPageFlatteningTime() const { return maxPageFlatteningTime_; }
  // Stored without a range test, so zero and negative numbers go on to the engine as they are.
  void SetMaxPageFlatteningTime(int value) { maxPageFlatteningTime_ = value; }

 private:
  bool useTextOutlines_ = true;
  bool convertStrokesToOutlines_ = true;
  bool clipComplexRegions_ = true;
  // The defaults are written straight into the fields and do not meet the setters' tests, so a
  // changed default has to be kept within the limits by hand: 1 to 9600 here, 1 to 1200 for
  // externalDPI_.
  int internalDPI_ = 150;
  int externalDPI_ = 300;
  bool preserveOverprint_ = true;
  int quality_ = 100;
  std::u16string profileDescription_;
  int colorCompressionScheme_ = 0;
  int grayCompressionScheme_ = 0;
  int monoCompressionScheme_ = 1;
  int colorImageQuality_ = 3;
  int grayImageQuality_ = 3;
  int maxPageFlatteningTime_ = 0;
};

// Carries the path of the .joboptions file for an XPS import. ConvertXPSToPDF takes the record by
// value, so a later change to the caller's record does not reach a conversion already running.
class CXPSConvertParams {
 public:
  // The settings file under the default resource directory.
  CXPSConvertParams();
  // Being explicit, it keeps a bare string from turning into a record unasked. The path is stored
  // as given, even when empty; a file that cannot be found shows up as an exception from
  // ConvertXPSToPDF.
  explicit CXPSConvertParams(const std::u16string& pathToSettingsFile) : path_(pathToSettingsFile) {}

  std::u16string GetPathToSettingsFile() const { return path_; }
  void SetPathToSettingsFile(const std::u16string& value) { path_ = value; }

 private:
  std::u16string path_;
};

// Settings of a PDF/A copy. ConvertToPDFA turns them into the engine's record, where the font flag
// is reversed: ignoreFontErrors_ true becomes failOnFontErrors 0.
class CPDFAConvertParams {
 public:
  CPDFAConvertParams() = default;
  // Leaves noValidationErrors_ at false and the resolution at 72.
  CPDFAConvertParams(bool removeAllAnnotations, bool ignoreFontErrors, bool abortIfXFAIsPresent)
      : removeAllAnnotations_(removeAllAnnotations),
        ignoreFontErrors_(ignoreFontErrors),
        abortIfXFAIsPresent_(abortIfXFAIsPresent) {}
  CPDFAConvertParams(bool removeAllAnnotations, bool ignoreFontErrors, bool abortIfXFAIsPresent,
                     bool noValidationErrors, int rasterizationResolution)
      : removeAllAnnotations_(removeAllAnnotations),
        ignoreFontErrors_(ignoreFontErrors),
        abortIfXFAIsPresent_(abortIfXFAIsPresent),
        noValidationErrors_(noValidationErrors) {
    // Called in the body because the int has to be tested before it is cut to 16 bits; a member
    // initialiser would skip the test, and 0 would get through.
    SetRasterizationResolution(rasterizationResolution);
  }

  bool GetRemoveAllAnnotations() const { return removeAllAnnotations_; }
  void SetRemoveAllAnnotations(bool value) { removeAllAnnotations_ = value; }
  bool GetIgnoreFontErrors() const { return ignoreFontErrors_; }
  void SetIgnoreFontErrors(bool value) { ignoreFontErrors_ = value; }
  bool GetAbortIfXFAIsPresent() const { return abortIfXFAIsPresent_; }
  void SetAbortIfXFAIsPresent(bool value) { abortIfXFAIsPresent_ = value; }
  bool GetNoValidationErrors() const { return noValidationErrors_; }
  void SetNoValidationErrors(bool value) { noValidationErrors_ = value; }
  std::uint16_t GetRasterizationResolution() const { return rasterizationResolution_; }
  // 1 to 65535: a value cut to 16 bits would be another resolution.
  void SetRasterizationResolution(int value);

 private:
  bool removeAllAnnotations_ = false;
  // The one flag of this record that starts out true, so by default the engine is told not to fail
  // on font errors.
  bool ignoreFontErrors_ = true;
  bool abortIfXFAIsPresent_ = false;
  bool noValidationErrors_ = false;
  // The type's largest value, 65535, is also the setter's upper limit; raising that limit needs a
  // wider field here.
  std::uint16_t rasterizationResolution_ = 72;
};

// Settings of a PDF/X copy, passed on by ConvertToPDFX as 1 or 0. Both fields are plain flags, so
// this record has no range test that could refuse a value.
class CPDFXConvertParams {
 public:
  CPDFXConvertParams() = default;
  CPDFXConvertParams(bool removeAllAnnotations, bool abortIfXFAIsPresent)
      : removeAllAnnotations_(removeAllAnnotations), abortIfXFAIsPresent_(abortIfXFAIsPresent) {}

  bool GetRemoveAllAnnotations() const { return removeAllAnnotations_; }
  void SetRemoveAllAnnotations(bool value) { removeAllAnnotations_ = value; }
  bool GetAbortIfXFAIsPresent() const { return abortIfXFAIsPresent_; }
  void SetAbortIfXFAIsPresent(bool value) { abortIfXFAIsPresent_ = value; }

 private:
  bool removeAllAnnotations_ = false;
  bool abortIfXFAIsPresent_ = false;
};

}  // namespace kestrel
