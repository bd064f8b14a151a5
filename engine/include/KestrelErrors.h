// The engine's error codes and their messages.
#pragma once

#include "engine/include/KestrelTypes.h"

// KESTREL_ERROR(name, code, message)
#define KESTREL_ERRORS(E)                                                             \
  E(kErrNoDocument, 23, "The object does not belong to a document.")                 \
  E(kErrBadFitName, 46, "The destination fit type is not valid.")                    \
  E(kErrNoPDDoc, 68, "The Cos document does not belong to a PDF document.")          \
  E(kErrGeneral, 0x40000001, "General error")                                        \
  E(kErrNoMemory, 0x40000002, "Out of memory.")                                      \
  E(kErrBadParameter, 0x40000003, "Bad parameter")                                   \
  E(kErrNotInitialized, 0x40000004, "The engine is not initialized for this thread.") \
  E(kErrTooManyFrames, 0x40000005, "Too many nested exception frames.")            \
  E(kErrDocumentBusy, 0x40000006, "The document is in use on another thread.")      \
  E(kErrTooManyDocuments, 0x40000007, "Too many documents are in use by one operation.") \
  E(kErrUnknownPathType, 0x40010001, "Unknown file name type")                      \
  E(kErrBadPathName, 0x40010002, "Bad file name")                                    \
  E(kErrFileOpen, 0x40010003, "The file could not be opened.")                       \
  E(kErrFileRead, 0x40010004, "The file could not be read.")                         \
  E(kErrFileWrite, 0x40010005, "The file could not be written.")                     \
  E(kErrFileNotFound, 0x40010008, "The file does not exist.")                         \
  E(kErrFileReadOnly, 0x40010009, "The file is read-only.")                           \
  E(kErrFileTooLarge, 0x40010006, "The position or size is beyond what the file can address.") \
  E(kErrFileLength, 0x40010007, "The length of the file cannot be changed.")         \
  E(kErrCosInvalidObject, 0x40020001, "The PDF object no longer exists.")             \
  E(kErrCosWrongType, 0x40020002, "The PDF object is not of the type needed.")       \
  E(kErrCosOtherDocument, 0x40020003, "The PDF object belongs to another document.") \
  E(kErrCosRange, 0x40020004, "The index is out of range.")                          \
  E(kErrCosTooDeep, 0x40020005, "The PDF object is nested too deeply.")              \
  E(kErrCosCycle, 0x40020006, "A direct object cannot be stored inside itself.")     \
  E(kErrCosFailure, 0x40020007, "The PDF object could not be read or changed.")      \
  E(kErrCosHandlesExhausted, 0x40020008, "The document has no object handles left.") \
  E(kErrCosUnsupportedFilter, 0x40020009, "The stream's filter cannot be applied.")   \
  E(kErrNoPermission, 0x40030028, "This operation is not permitted.")                \
  E(kErrNotPDF, 0x40040001, "The file is not a PDF document.")                        \
  E(kErrDamaged, 0x40040002, "The file is damaged and could not be repaired.")        \
  E(kErrNeedPassword, 0x40040003, "The document is protected by a password.")        \
  E(kErrUnsupportedSecurity, 0x40040004, "The document's security is not supported.") \
  E(kErrUnwritableSecurity, 0x40040010,                                               \
    "The engine cannot write this security: its revision, version, key length and cipher are not a kind it writes.") \
  E(kErrTooManyFilters, 0x40040005, "A stream has more filters than the engine allows.") \
  E(kErrStreamTooLarge, 0x40040006, "A stream decodes to more bytes than the engine allows.") \
  E(kErrNoFileToSave, 0x40040007, "The document has no file to save to.")             \
  E(kErrSaveCancelled, 0x40040008, "The save was cancelled.")                         \
  E(kErrSaveInProgress, 0x40040009, "The document is already being saved.")            \
  /* Pages */                                                                         \
  E(kErrPageNumber, 0x40060001, "The page number is out of range.")                  \
  E(kErrPageRange, 0x40060002, "The range of pages is not valid.")                   \
  E(kErrBadPageTree, 0x40060003, "The document's page tree is damaged.")             \
  E(kErrBadRotation, 0x40060004, "The page rotation must be a multiple of 90 degrees.") \
  E(kErrPageTreeTooLarge, 0x40060005,                                                 \
    "The document's page tree has more pages, or more repeated or missing kids, than the engine allows.") \
  /* Name and number trees */                                                         \
  E(kErrBadTree, 0x40070001, "The name or number tree is damaged.")                 \
  /* Navigation */                                                                    \
  E(kErrForeignPage, 0x40080001, "The destination's page belongs to another document and has no copy in this one.") \
  E(kErrBookmarkColor, 0x40080002, "A bookmark color must be gray or RGB.")        \
  E(kErrBookmarkCycle, 0x40080003,                                                   \
    "A bookmark cannot be added to itself or to one of its descendants.")            \
  E(kErrBookmarkOtherDocument, 0x40080004, "The bookmark belongs to another document.") \
  E(kErrBookmarkNoParent, 0x40080005,                                                \
    "The outline's root, and an item taken out of the outline, have no siblings.")   \
  E(kErrOutlineLoop, 0x40080006,                                                     \
    "The outline links an item it holds already; the link was cut.")                 \
  E(kErrBookmarkRoot, 0x40080007, "The outline's root cannot be added to the outline.") \
  E(kErrOutlineTooLong, 0x40080040,                                                  \
    "The outline holds more items than the engine allows; the rest was cut.")        \
  E(kErrBadXMP, 0x40050001, "The XMP metadata is not a well-formed packet.")        \
  /* Attachments and collections */                                                  \
  E(kErrNoEmbeddedFile, 0x400D0001, "The filespec holds no embedded file.") \
  E(kErrBadCollectionField, 0x400D0002,                                              \
    "The collection field has no subtype, or its subtype is not one the engine knows.") \
  E(kErrBadCollectionView, 0x400D0003, "The collection view or split code is not one the engine knows.") \
  E(kErrNoCollection, 0x400D0004, "The document has no collection.")                 \
  /* Color */                                                                        \
  E(kErrBadColorSpace, 0x40110001, "The color space is not valid.")                  \
  E(kErrColorSpaceTooDeep, 0x40110002,                                                \
    "The color space is nested too deeply or refers to itself.")                     \
  E(kErrBadProfile, 0x40110003, "The ICC profile could not be read.")                \
  E(kErrProfileMissing, 0x40110004, "The color profile file is missing.")           \
  /* Functions */                                                                     \
  E(kErrBadShading, 0x40110040, "The shading is not valid.")                        \
  E(kErrShadingTooLarge, 0x40110041, "The shading's mesh holds more data than the engine allows.") \
  E(kErrBadFunction, 0x40110020, "The function is not valid.")                       \
  E(kErrFunctionTooDeep, 0x40110021, "The function is nested too deeply or contains itself.") \
  E(kErrFunctionTooLarge, 0x40110022, "The function holds more data than the engine allows.") \
  E(kErrFunctionUndefined, 0x40110023, "The function has no finite result at this input.") \
  E(kErrFunctionOutputs, 0x40110024, "The function yields more values than there is room for.") \
  E(kErrCalculatorSyntax, 0x40110025, "The calculator function's program is malformed.") \
  E(kErrCalculatorTooLong, 0x40110026, "The calculator function's program is longer than the engine allows.") \
  E(kErrCalculatorStack, 0x40110027,                                                 \
    "The calculator function's program takes more operands than its stack holds, or holds more than 100.") \
  E(kErrCalculatorType, 0x40110028, "An operator of the calculator function's program has an operand of the wrong type.") \
  E(kErrCalculatorRange, 0x40110029,                                                 \
    "An operator of the calculator function's program has an operand out of its range.") \
  E(kErrCalculatorResult, 0x4011002A,                                                \
    "The calculator function's program leaves other than its outputs' count of numbers.") \
  /* Page content */                                                                  \
  E(kErrContentTooDeep, 0x40120001, "The page content is nested more deeply than the engine allows.") \
  E(kErrContentHoldsItself, 0x40120002, "A content cannot hold itself.")            \
  E(kErrContentRepaired, 0x40120003, "The page content was damaged and has been repaired as readers repair it.") \
  E(kErrNotContent, 0x40120004, "The object is not a content element of the kind needed.") \
  E(kErrContentTooLong, 0x40120040, "The page content holds more operators than the engine allows.") \
  E(kErrBadPathData, 0x40120020, "The path data is not valid.")                       \
  /* Fonts */                                                                          \
  E(kErrBadFont, 0x40130021, "The font dictionary is not valid.")                    \
  /* Optional content */                                                              \
  E(kErrNoOCProperties, 0x400A0001, "The document has no optional content.")         \
  E(kErrBadOCValue, 0x400A0002, "The optional-content setting is not one the engine knows.") \
  E(kErrOCOtherDocument, 0x400A0003, "The optional-content group belongs to another document.") \
  E(kErrBadOptionalContent, 0x400A0004,                                              \
    "The optional content is damaged, nested too deeply or contains itself.")        \
  E(kErrOCCannotShow, 0x400A0005, "The optional content cannot be made visible.")    \
  /* CMaps */                                                                         \
  E(kErrBadCMap, 0x40150001, "The CMap is damaged or exceeds the engine's limits.")    \
  E(kErrUnknownCMap, 0x40150002, "The CMap is not one the engine knows.")             \
  E(kErrCMapLoop, 0x40150003, "The CMap uses itself or nests more deeply than the engine allows.") \
  /* System fonts and font creation */                                                  \
  E(kErrFontProgram, 0x40140001, "The font program could not be read.")              \
  E(kErrFontNotEmbeddable, 0x40140002, "The font's licence does not allow embedding.") \
  E(kErrFontNoSystemFont, 0x40140003, "No system font matches the font.")             \
  E(kErrFontSubset, 0x40140004, "The font program could not be subset.")              \
  E(kErrFontWidths, 0x40140005, "The font's widths differ from those of the system font that would be embedded.") \
  E(kErrFontEncoding, 0x40140006, "The font's encoding is not one whose program the engine can embed.") \
  E(kErrAnnotIndex, 0x40190001, "The annotation position is not in the page's list.") \
  E(kErrAnnotOnPage, 0x40190002, "The annotation is already on the page.")       \
  E(kErrNotAnnot, 0x40190003, "The object is not an annotation dictionary.")     \
  E(kErrRenderWarning, 0x2007001E, "A problem was found while drawing the page;") \
  /* Images */                                                                        \
  E(kErrImageTooLarge, 0x40160001, "The image is larger than the engine allows.")    \
  E(kErrBadImage, 0x40160002, "The image is not valid.")                             \
  E(kErrImageFilterUnsupported, 0x40160003, "The image's compression is not supported.") \
  E(kErrImageDataDamaged, 0x40160004, "The image data is damaged.")                 \
  /* Drawing */                                                                       \
  E(kErrRenderCancelled, 0x40200001, "The drawing was cancelled.")                   \
  E(kErrRenderSpace, 0x40200002, "The engine cannot draw into this color space.")   \
  E(kErrRenderTooLarge, 0x40200003, "The drawing is larger than the engine allows.") \
  E(kErrRenderInks, 0x40200004, "The inks of a separated drawing are not valid.") \
  /* Conversions */                                                                   \
  E(kErrConvertXFA, 0x40210001, "The document holds an XFA form, and the conversion was asked to stop for one.") \
  E(kErrConvertFontNotEmbedded, 0x40210002, "A font of the document could not be embedded.") \
  E(kErrConvertFindings, 0x40210003, "The converted document still breaks rules of the standard it was converted to.") \
  E(kErrConvertType, 0x40210004, "The conversion type is not one the engine knows.") \
  E(kErrXPSFile, 0x40210005, "The XPS file could not be read.") \
  /* Printing */                                                                      \
  E(kErrPrintCancelled, 0x402E0001, "The print job was cancelled.")                  \
  E(kErrPrintOutput, 0x402E0002, "The PostScript output could not be written.")      \
  E(kErrPrintQueue, 0x402E0003, "The printer queue did not accept the job.")

namespace kestrel {

// Turns one entry of the list into a typed constant, so E(kErrNoDocument, 23, ...) becomes inline
// constexpr ASErrorCode kErrNoDocument = 23; and the message is dropped. The closing semicolon has
// to be part of the macro, because the entries of the list follow one another with no separator.
// inline lets every source file that includes this header share one definition of each constant,
// and constexpr lets the codes serve as case labels and in static assertions. The parameters must
// stay in the order name, code, message, which is the order every entry is written in.
#define KESTREL_ERROR_CONSTANT(name, code, message) inline constexpr ASErrorCode name = code;
KESTREL_ERRORS(KESTREL_ERROR_CONSTANT)
#undef KESTREL_ERROR_CONSTANT

}  // namespace kestrel
