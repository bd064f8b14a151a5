// Slots of file attachments and portfolio collections.
//
// Attachments. AttachmentNew reads the open file from its position to its
// end (it stays the caller's to close) into a new embedded file stream
// (/Type /EmbeddedFile) encoded with the filters named, in their decoding
// order (FlateDecode and ASCII85Decode, in any order, once each; none
// stores the bytes as they are), whose /Params hold /Size, /CheckSum (the
// MD5 of the bytes), /ModDate and, where the file system keeps one,
// /CreationDate. It answers a new filespec (/Type /Filespec, /F
// and /UF the file's name, its last path component; "attachment" for a
// file of a custom file system) whose /EF /F is that stream; params, when
// not null, is a dictionary whose entries join /Params. A file that decodes
// to more than a stream may raises kErrStreamTooLarge and makes nothing.
// The three words after params are reserved (0).
//
// AttachmentIsValid: the filespec is a live dictionary whose /EF
// holds /F (or /UF) as a stream. AttachmentFromCosObj answers the
// attachment of a dictionary (kErrCosWrongType otherwise); the other slots
// raise kErrNoEmbeddedFile for one that is not valid. FileName is /UF, else
// /F, else empty; FileSize is /Params /Size, else the decoded length (past
// 32 bits: kErrFileTooLarge). WriteToFile writes the decoded bytes to the
// open file from its position; UpdateFromFile gives the stream the file's
// bytes, keeping its filters, and renews /Size, /CheckSum and /ModDate.
// AttachmentRemove destroys the filespec and its embedded file
// streams (a half-made attachment, for instance); the tree that names it is
// the caller's.
//
// Collection items live in the filespec's /CI, keyed by the
// field's name: a text string, a number, or a subitem dictionary whose /D
// holds the value. The getters answer 0 when the key has no value of the
// kind (a number read as text, for instance); text is set as a PDF text
// string, numbers as reals of the float's value.
//
// Collections live in the catalog's /Collection. GetCollection answers the
// null value when there is none; CreateCollection keeps one that is there,
// else makes an empty one (/Type /Collection, an empty /Schema);
// RemoveCollection drops it. The other slots raise kErrNoCollection for a
// collection that is no longer the document's.
//
// Schemas: CollectionGetSchema answers a new handle, given back with
// CollectionReleaseSchema (0 does nothing). A field is keyed by name in
// /Schema: /Subtype, /N (its display text), /O (its index), /V (absent reads
// visible) and /E (absent reads not editable). SchemaGetField with a key
// atom finds the field of that name; with ASAtomNull it takes the index:
// the i-th field in /O order (ties in name order), so 0 to count - 1 list
// them all. It fills the record, copying /N into the record's text object
// (when there is one), and answers 0 when there is no such field.
// SchemaAddField writes the record's field (a field of that name is
// replaced), its /N copied from the record's text at once; a record without
// a subtype or with one of no known kind raises kErrBadCollectionField.
// SchemaRemoveField removes the field of a name (nothing when absent).
//
// Sort: /Sort's /S and /A, each a single value or an array. GetSort answers
// the number of keys and fills at most capacity records (array may be null
// for capacity 0); a key without its /A entry sorts ascending. SetSort with
// count 0 removes /Sort; one key is written as single values, more as
// arrays. ChangeView writes /View (0 /D, 1 /T, 2 /H) and /Split /Direction
// (0 /N, 1 /H, 2 /V); other codes raise kErrBadCollectionView.
#pragma once

#include "engine/include/KestrelAttachmentTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_ATTACHMENTS(S)                                                                        \
  S(PDModel, 0x2400, AttachmentNew, kestrel::EngineAttachment,                                               \
    (kestrel::CosDoc doc, kestrel::ASFile file, const kestrel::ASAtom* filters, kestrel::ASInt32 filterCount,  \
     kestrel::CosObj params, kestrel::ASInt32 reserved1, kestrel::ASInt32 reserved2, kestrel::ASInt32 reserved3)) \
  S(PDModel, 0x2404, AttachmentGetCosObj, kestrel::CosObj, (kestrel::EngineAttachment attachment))           \
  S(PDModel, 0x2408, AttachmentFromCosObj, kestrel::EngineAttachment, (kestrel::CosObj fileSpec))            \
  S(PDModel, 0x240c, AttachmentIsValid, kestrel::ASBool, (kestrel::EngineAttachment attachment))             \
  S(PDModel, 0x2410, AttachmentFileSize, kestrel::ASInt32, (kestrel::EngineAttachment attachment))           \
  /* A new text object, which the caller destroys */                                                          \
  S(PDModel, 0x2414, AttachmentFileName, kestrel::ASText, (kestrel::EngineAttachment attachment))            \
  S(PDModel, 0x2418, AttachmentWriteToFile, void, (kestrel::EngineAttachment attachment, kestrel::ASFile file)) \
  S(PDModel, 0x241c, AttachmentUpdateFromFile, void,                                                          \
    (kestrel::EngineAttachment attachment, kestrel::ASFile file, kestrel::ASInt32 reserved1,                  \
     kestrel::ASInt32 reserved2, kestrel::ASInt32 reserved3))                                                 \
  S(PDModel, 0x2420, AttachmentGetNumberItem, kestrel::ASBool,                                                \
    (kestrel::EngineAttachment attachment, kestrel::ASAtom key, float* value))                               \
  S(PDModel, 0x2424, AttachmentSetNumberItem, void,                                                           \
    (kestrel::EngineAttachment attachment, kestrel::ASAtom key, float value))                                \
  S(PDModel, 0x2428, AttachmentGetTextItem, kestrel::ASBool,                                                  \
    (kestrel::EngineAttachment attachment, kestrel::ASAtom key, kestrel::ASText value))                      \
  S(PDModel, 0x242c, AttachmentSetTextItem, void,                                                             \
    (kestrel::EngineAttachment attachment, kestrel::ASAtom key, kestrel::ASText value))                      \
  S(PDModel, 0x2430, AttachmentRemove, void, (kestrel::EngineAttachment attachment))                          \
  S(PDModel, 0x2440, GetCollection, kestrel::EngineCollection, (kestrel::PDDoc doc))                          \
  S(PDModel, 0x2444, CollectionIsValid, kestrel::ASBool, (kestrel::EngineCollection collection))              \
  S(PDModel, 0x2448, CreateCollection, void, (kestrel::PDDoc doc))                                            \
  S(PDModel, 0x244c, RemoveCollection, void, (kestrel::PDDoc doc))                                            \
  S(PDModel, 0x2450, CollectionGetSchema, kestrel::EngineCollectionSchema, (kestrel::EngineCollection collection)) \
  S(PDModel, 0x2454, CollectionReleaseSchema, void, (kestrel::EngineCollectionSchema schema))                 \
  S(PDModel, 0x2458, CollectionGetSort, kestrel::ASInt32,                                                     \
    (kestrel::EngineCollection collection, kestrel::CollectionSortRecord * records, kestrel::ASInt32 capacity)) \
  S(PDModel, 0x245c, CollectionSetSort, void,                                                                 \
    (kestrel::EngineCollection collection, const kestrel::CollectionSortRecord* records, kestrel::ASInt32 count)) \
  S(PDModel, 0x2460, CollectionChangeView, void,                                                              \
    (kestrel::EngineCollection collection, const kestrel::CollectionViewRecord* view))                       \
  S(PDModel, 0x2470, SchemaFieldCount, kestrel::ASInt32, (kestrel::EngineCollectionSchema schema))            \
  S(PDModel, 0x2474, SchemaGetField, kestrel::ASBool,                                                         \
    (kestrel::EngineCollectionSchema schema, kestrel::CollectionFieldRecord * field))                        \
  S(PDModel, 0x2478, SchemaAddField, void,                                                                    \
    (kestrel::EngineCollectionSchema schema, const kestrel::CollectionFieldRecord* field))                   \
  S(PDModel, 0x247c, SchemaRemoveField, void, (kestrel::EngineCollectionSchema schema, kestrel::ASAtom key))
