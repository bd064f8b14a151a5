// Slots of the conversion extensions and what they need of the engine's
// own tables.
//
// The extensions are tables of their own ("VNTR:PDFProcessor",
// "VNTR:XPS2PDF", "VNTR:DIZavuderir"), found with the Core lookup at
// version 1; CheckTable answers whether a table the lookup gave is whole.
// Each extension is initialised (answering nonzero when ready) and
// terminated around each use; its other slots fail with kErrBadParameter
// while it is not initialised on the calling thread.
//
// PDFProcessor ConvertToPDFA and ConvertToPDFX make a new document of the
// source: *result is closed and replaced by it. The copy is not encrypted;
// JavaScript, actions the standard forbids, XFA (kErrConvertXFA when the
// record asks to stop for it), and (below PDF/A-3, and for PDF/X) embedded
// files are taken out; fonts get their programs (kErrConvertFontNotEmbedded
// when one cannot be had and the record asks to stop); annotations get
// appearances and the print flag, or go with removeAllAnnotations; an
// output intent with its profile is added (sRGB for PDF/A, the engine's
// CMYK profile for PDF/X), device colors are tagged with it, XMP names
// the part and conformance, in step with the information dictionary. PDF/A-1b
// and PDF/X below X-4 have their transparency flattened. The answer is
// nonzero when converted; *saveRecord gets the save flags and version the
// result should be saved with. The types are PDFAConversionType and
// PDFXConversionType; another is kErrConvertType. noValidationErrors makes
// any finding of the engine's own check of the result kErrConvertFindings.
//
// XPS2PDF ConvertXPS reads the XPS file named by path (its settings are
// the cabinet's texts "PDFSettings" and "PDFSettingsLang") and stores a new
// document in *result, one page per XPS page at its size; kErrXPSFile when
// the file cannot be read.
//
// DIZavuderir FlattenPages flattens the transparency of pages first to last
// (each clamped to the document's pages; none when first > last): each area
// transparency touches becomes an image drawn at the record's resolution,
// the content around it kept. A quality of 0, or a page taking longer than
// maxPageFlatteningTime seconds, has the page drawn whole as one image.
// *result is the number of pages flattened.
#pragma once

#include "engine/include/KestrelConvertTypes.h"

#define KESTREL_SLOTS_CONVERT(S)                                                                            \
  S(OrbiSupport, 0x2f80, CheckTable, kestrel::ASUns16, (kestrel::EngineTable table))                        \
  /* A cabinet of named texts: it takes the texts put into it */                                          \
  S(ASExtra, 0x2f80, NewCabinet, kestrel::ASCab, ())                                                        \
  S(ASExtra, 0x2f84, PutTextInCabinet, void, (kestrel::ASCab cabinet, const char* key, kestrel::ASText text))

// KESTREL_EXTENSION_SLOT(extension, offset, name, result, (parameters))
#define KESTREL_EXTENSION_SLOTS(S)                                                                          \
  S(PDFProcessor, 0x04, Initialize, kestrel::ASUns16, ())                                                   \
  S(PDFProcessor, 0x08, Terminate, void, ())                                                                \
  S(PDFProcessor, 0x0c, ConvertToPDFA, kestrel::ASUns16,                                                    \
    (kestrel::PDDoc source, kestrel::PDDoc * result, kestrel::ASInt32 type,                                 \
     kestrel::PDFAConversionRecord * record, kestrel::PDSaveRecord * saveRecord))                           \
  S(PDFProcessor, 0x10, ConvertToPDFX, kestrel::ASUns16,                                                    \
    (kestrel::PDDoc source, kestrel::PDDoc * result, kestrel::ASInt32 type,                                 \
     kestrel::PDFXConversionRecord * record, kestrel::PDSaveRecord * saveRecord))                           \
  S(XPS2PDF, 0x04, Initialize, kestrel::ASUns16, ())                                                        \
  S(XPS2PDF, 0x08, Terminate, void, ())                                                                     \
  S(XPS2PDF, 0x0c, ConvertXPS, void,                                                                        \
    (kestrel::ASCab settings, kestrel::ASInt32 zero1, kestrel::ASPathName path, kestrel::ASInt32 zero2,     \
     kestrel::PDDoc * result, kestrel::ASInt32 zero3))                                                      \
  S(DIZavuderir, 0x04, Initialize, kestrel::ASUns16, ())                                                    \
  S(DIZavuderir, 0x08, Terminate, void, ())                                                                 \
  S(DIZavuderir, 0x0c, FlattenPages, void,                                                                  \
    (kestrel::PDDoc doc, kestrel::ASInt32 first, kestrel::ASInt32 last, kestrel::ASInt32 * result,          \
     kestrel::FlattenerRecord * record))
