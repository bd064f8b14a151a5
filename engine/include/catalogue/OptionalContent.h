// Slots of optional content (PDModel).
//
// Groups are the /OCGs dictionaries of the catalog's /OCProperties. The
// first group made creates /OCProperties with /OCGs and a default
// configuration /D holding an /Order; later ones join /OCGs and /D's
// /Order when it has one. Names are PDF text strings (PDFDocEncoding when
// it holds the text, else UTF-16BE). Intents are lists of atoms ended by
// ASAtomNull; an absent intent reads as the empty list, and an empty list
// removes the key (a viewer then takes View).
//
// Lists of groups are null-terminated arrays of handles; those the engine
// hands out are freed with OrbiSupport Free. Lists it takes stay the
// caller's.
//
// Configurations: /D, then each dictionary of /Configs. OCConfigCreate
// appends one to /Configs. Base states: kOCBaseState*; others raise
// kErrBadOCValue. A null ON or OFF list removes the key; an empty one
// writes []. OCConfigGetOrder gives /Order, and makes one listing the
// groups when the configuration has none, so that edits of it reach the
// file. DocGetOCConfig raises kErrNoOCProperties for a document without
// optional content.
//
// Contexts hold a state per group, taken from /D when made (base state,
// then ON, then OFF); a group the context has not met yet (made later)
// takes its state from /D when asked. Each document keeps one context of
// its own (DocGetOCContext), which OCContextFree refuses. Drawing modes:
// kOCDraw*; others raise kErrBadOCValue.
//
// Visibility (OCContextIsVisible) of an /OC value, a group or a membership
// dictionary: a group shows by its state, but has no effect (shows) when
// none of its intents is among /D's (View when absent; All meets every
// intent). A membership dictionary follows /VE when present (And, Or, Not,
// nested), else /OCGs with /P (AnyOn when absent); null or deleted groups
// are left out, and one with none left has no effect. OCContextMakeVisible
// changes states so that the value shows, honouring /RBGroups, or raises
// kErrOCCannotShow and changes nothing.
//
// A group of another document than the one a call concerns raises
// kErrOCOtherDocument; a dead handle kErrCosInvalidObject; the null handle
// kErrBadParameter. Expressions and order arrays deeper than the engine
// allows, or that contain themselves, raise kErrBadOptionalContent.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_OPTIONAL_CONTENT(S)                                                                    \
  /* Groups */                                                                                               \
  S(PDModel, 0x1400, OCGCreate, kestrel::PDOCG, (kestrel::PDDoc doc, kestrel::ASText name))                 \
  /* The group's dictionary; the null object for a dead or null group */                                    \
  S(PDModel, 0x1404, OCGGetCosObj, kestrel::CosObj, (kestrel::PDOCG group))                                  \
  S(PDModel, 0x1408, OCGGetName, kestrel::ASText, (kestrel::PDOCG group))                                   \
  S(PDModel, 0x140c, OCGSetName, void, (kestrel::PDOCG group, kestrel::ASText name))                        \
  S(PDModel, 0x1410, OCGGetIntent, kestrel::ASAtom*, (kestrel::PDOCG group))                                \
  S(PDModel, 0x1414, OCGSetIntent, void, (kestrel::PDOCG group, const kestrel::ASAtom* intent))            \
  /* The group of a dictionary (not checked) */                                                              \
  S(PDModel, 0x1418, OCGFromCosObj, kestrel::PDOCG, (kestrel::CosObj dict))                                 \
  S(PDModel, 0x141c, DocGetOCGs, kestrel::PDOCG*, (kestrel::PDDoc doc))                                     \
  /* Removes a group from every place the document names it (see OptionalContent.cpp) */                   \
  S(PDModel, 0x1420, DocRemoveOCG, void, (kestrel::PDOCG group))                                            \
  /* Configurations */                                                                                       \
  S(PDModel, 0x1424, DocGetOCConfig, kestrel::PDOCConfig, (kestrel::PDDoc doc))                             \
  S(PDModel, 0x1428, DocEnumOCConfigs, void,                                                                \
    (kestrel::PDDoc doc, kestrel::PDOCConfigEnumProc proc, void* data))                                     \
  S(PDModel, 0x142c, OCConfigCreate, kestrel::PDOCConfig, (kestrel::PDDoc doc))                             \
  S(PDModel, 0x1430, OCConfigGetCosObj, kestrel::CosObj, (kestrel::PDOCConfig config))                      \
  S(PDModel, 0x1434, OCConfigGetOCGStates, void,                                                            \
    (kestrel::PDOCConfig config, kestrel::ASUns8 * baseState, kestrel::PDOCG * *on, kestrel::PDOCG * *off)) \
  S(PDModel, 0x1438, OCConfigSetOCGStates, void,                                                            \
    (kestrel::PDOCConfig config, kestrel::ASInt32 baseState, const kestrel::PDOCG* on, const kestrel::PDOCG* off)) \
  S(PDModel, 0x143c, OCConfigGetName, kestrel::ASText, (kestrel::PDOCConfig config))                        \
  S(PDModel, 0x1440, OCConfigSetName, void, (kestrel::PDOCConfig config, kestrel::ASText name))             \
  S(PDModel, 0x1444, OCConfigGetIntent, kestrel::ASAtom*, (kestrel::PDOCConfig config))                     \
  S(PDModel, 0x1448, OCConfigSetIntent, void, (kestrel::PDOCConfig config, const kestrel::ASAtom* intent)) \
  S(PDModel, 0x144c, OCConfigGetOrder, void, (kestrel::PDOCConfig config, kestrel::CosObj * order))         \
  /* Contexts */                                                                                             \
  S(PDModel, 0x1450, OCContextNew, kestrel::PDOCContext, (kestrel::PDDoc doc))                              \
  S(PDModel, 0x1454, OCContextCopy, kestrel::PDOCContext, (kestrel::PDOCContext context))                   \
  S(PDModel, 0x1458, OCContextFree, void, (kestrel::PDOCContext context))                                   \
  S(PDModel, 0x145c, OCContextGetDoc, kestrel::PDDoc, (kestrel::PDOCContext context))                       \
  S(PDModel, 0x1460, OCContextGetOCGStates, void,                                                           \
    (kestrel::PDOCContext context, const kestrel::PDOCG* groups, kestrel::ASBool* states))                 \
  S(PDModel, 0x1464, OCContextSetOCGStates, void,                                                           \
    (kestrel::PDOCContext context, const kestrel::PDOCG* groups, const kestrel::ASBool* states))           \
  S(PDModel, 0x1468, OCGGetCurrentState, kestrel::ASBool, (kestrel::PDOCG group, kestrel::PDOCContext context)) \
  S(PDModel, 0x146c, OCGSetCurrentState, void,                                                              \
    (kestrel::PDOCG group, kestrel::PDOCContext context, kestrel::ASUns8 state))                           \
  S(PDModel, 0x1470, OCContextGetDrawMode, kestrel::ASUns8, (kestrel::PDOCContext context))                \
  S(PDModel, 0x1474, OCContextSetDrawMode, void, (kestrel::PDOCContext context, kestrel::ASInt32 mode))    \
  S(PDModel, 0x1478, DocGetOCContext, kestrel::PDOCContext, (kestrel::PDDoc doc))                           \
  /* Membership dictionaries: expression is an array or the null object */                                  \
  S(PDModel, 0x147c, OCMDCreate, kestrel::PDOCMD,                                                           \
    (kestrel::PDDoc doc, const kestrel::PDOCG* groups, kestrel::ASInt32 policy, kestrel::CosObj expression)) \
  S(PDModel, 0x1480, OCMDGetCosObj, kestrel::CosObj, (kestrel::PDOCMD md))                                  \
  S(PDModel, 0x1484, OCMDGetOCGs, kestrel::PDOCG*, (kestrel::PDOCMD md))                                    \
  S(PDModel, 0x1488, OCMDGetVisPolicy, kestrel::ASUns8, (kestrel::PDOCMD md))                               \
  S(PDModel, 0x148c, OCMDGetVisExpr, kestrel::ASBool, (kestrel::PDOCMD md, kestrel::CosObj * expression))   \
  S(PDModel, 0x1490, OCMDFromCosObj, kestrel::PDOCMD, (kestrel::CosObj dict))                               \
  /* Visibility of an /OC value (a group or membership dictionary) */                                       \
  S(PDModel, 0x1494, OCContextIsVisible, kestrel::ASBool, (kestrel::PDOCContext context, kestrel::CosObj oc)) \
  S(PDModel, 0x1498, OCContextMakeVisible, void, (kestrel::PDOCContext context, kestrel::CosObj oc))
