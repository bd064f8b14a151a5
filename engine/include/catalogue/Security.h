// Slots of a document's security, its information dictionary and its XMP
// metadata.
//
// Security. A document's crypt handler is the atom of "Standard" when the
// document is encrypted (or will be by its next save), ASAtomNull when not.
// SetCryptHandler chooses the handler of the next save: ASAtomNull writes
// the document without encryption; "Standard" needs a record set with
// SetSecurityData before the save encrypts (until then the file's own
// encryption is kept; setting it again keeps the record set for it). Other
// handlers raise kErrUnsupportedSecurity.
// NewSecurityData gives a record owned by the document (valid until the
// next NewSecurityData or the document's close), holding the encryption the
// next save would write without its passwords (the defaults of
// StandardSecurityRecord when there is none), to be filled and handed to
// SetSecurityData, which copies and checks it (kErrBadParameter for a
// record of the wrong size or a password without its NUL;
// kErrUnwritableSecurity for a revision, version, key length and cipher
// that the writer does not make as they stand, see KestrelSecurityTypes.h). PDModel GetSecurityData (with the document's properties) describes the encryption the
// next save writes: the record set last, else the file's encryption (its
// passwords left empty); null for a document without encryption. A locked
// document raises kErrNeedPassword for both record slots.
//
// Information dictionary. Keys are name texts without the solidus. Values
// are read as text (PDFDocEncoding or UTF-16 with its byte-order mark) and
// written as PDFDocEncoding when every character has one, else UTF-16.
// GetInfoLength answers the byte length of the stored string (0 when the
// key is absent or not a string) and copies up to size bytes into buffer
// when one is given. DocGetInfoDict makes an empty information dictionary
// when the document has none.
//
// XMP metadata: the catalog's /Metadata stream, an XML packet (UTF-8). A
// namespace is its URI, a path one property's local name (an XML name, else
// kErrBadParameter). A property reads as its text; a language alternative
// (rdf:Alt) as its "x-default" item, else its first; an ordered or
// unordered array (rdf:Seq, rdf:Bag) as its items joined with "; ".
// Absent properties read as the empty text. Setting a property replaces its
// value (the "x-default" item of an alternative, the only item of an
// array); one that does not exist is made as an rdf:Alt for dc:title,
// dc:description and dc:rights, an rdf:Bag for dc:subject, an rdf:Seq for
// dc:creator, else as simple text. A prefix is used only when the namespace
// is not declared already.
// Array items count from 1: an index below 1 raises kErrBadParameter; an
// item past the end reads as the empty text; setting item count + 1
// appends one, setting further out raises kErrBadParameter, as does setting
// an item of a property that is not an array. An array that does not exist
// is made in the form above (rdf:Seq for any other property).
// SetXMP replaces the packet by a well-formed one whose rdf:RDF element is
// in its place (the root, or inside x:xmpmeta); any other text raises
// kErrBadXMP and changes nothing; so do packets of the file that are not
// well-formed, for every slot but GetXMP. A document without a packet gets
// one when a property is first set.
// Keywords: the merged list is the information dictionary's Keywords, then
// pdf:Keywords, then the dc:subject items, split at ';' and ',', trimmed,
// each once, in that order, joined with "; ". MergeKeywords writes it to
// all three places. Setting an information entry that the packet also
// holds (Title dc:title, Author dc:creator, Subject dc:description,
// Keywords pdf:Keywords, Creator xmp:CreatorTool, Producer pdf:Producer)
// sets it in the packet too, when the document has one.
#pragma once

#include "engine/include/KestrelSecurityTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_SECURITY(S)                                                                          \
  /* Security */                                                                                          \
  S(PDModel, 0xd00, GetCryptHandler, kestrel::ASAtom, (kestrel::PDDoc doc))                               \
  S(PDModel, 0xd04, SetCryptHandler, void, (kestrel::PDDoc doc, kestrel::ASAtom handler))                 \
  S(PDModel, 0xd0c, NewSecurityData, void*, (kestrel::PDDoc doc))                                         \
  S(PDModel, 0xd10, SetSecurityData, void, (kestrel::PDDoc doc, void* data))                              \
  /* Information dictionary */                                                                            \
  S(PDModel, 0xd14, GetInfoLength, kestrel::ASInt32,                                                      \
    (kestrel::PDDoc doc, const char* key, char* buffer, kestrel::ASInt32 size))                           \
  S(PDModel, 0xd18, GetInfoText, void, (kestrel::PDDoc doc, kestrel::ASText key, kestrel::ASText value))  \
  S(PDModel, 0xd1c, SetInfoText, void, (kestrel::PDDoc doc, kestrel::ASText key, kestrel::ASText value))  \
  S(Cos, 0xd00, DocGetInfoDict, kestrel::CosObj, (kestrel::CosDoc doc))                                   \
  /* A text as a new NUL-terminated block (OrbiSupport Free) in a byte      \
     encoding: kTextEncodingUTF8 only */                                    \
  S(ASExtra, 0xd0c, TextGetEncoded, char*, (kestrel::ASText text, kestrel::ASInt32 encoding))             \
  /* XMP metadata; texts returned are new (ASExtra DestroyText) */          \
  S(PDMetadata, 0xd00, GetXMP, kestrel::ASText, (kestrel::PDDoc doc))                                     \
  S(PDMetadata, 0xd04, SetXMP, void, (kestrel::PDDoc doc, kestrel::ASText xmp))                           \
  S(PDMetadata, 0xd08, GetProperty, kestrel::ASText, (kestrel::PDDoc doc, kestrel::ASText ns, kestrel::ASText path)) \
  S(PDMetadata, 0xd0c, SetProperty, void,                                                                 \
    (kestrel::PDDoc doc, kestrel::ASText ns, kestrel::ASText prefix, kestrel::ASText path, kestrel::ASText value)) \
  S(PDMetadata, 0xd10, GetMergedKeywords, kestrel::ASText, (kestrel::PDDoc doc))                          \
  S(PDMetadata, 0xd14, MergeKeywords, void, (kestrel::PDDoc doc))                                         \
  S(PDMetadata, 0xd18, GetArrayItem, kestrel::ASText,                                                     \
    (kestrel::PDDoc doc, kestrel::ASText ns, kestrel::ASText path, kestrel::ASInt32 index))               \
  S(PDMetadata, 0xd1c, SetArrayItem, void,                                                                \
    (kestrel::PDDoc doc, kestrel::ASText ns, kestrel::ASText prefix, kestrel::ASText path,                \
     kestrel::ASInt32 index, kestrel::ASText value))                                                      \
  S(PDMetadata, 0xd20, CountArrayItems, kestrel::ASInt32, (kestrel::PDDoc doc, kestrel::ASText ns, kestrel::ASText path))
