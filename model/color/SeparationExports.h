// The exports of SeparationColorSpace, DeviceNColorSpace, Ink,
// SeparationPlate and SeparationParams, and of their vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/color/SeparationSpaces.h"
#include "model/interop/Vector.h"
#include "model/interop/VectorExports.h"
#include "win/Types.h"

namespace kestrel {
// These three appear below only as pointers, so declaring the names is enough and users of this
// header need not include their definitions.
class CPage;
class BaseOutputNozzle;
class COptionalContentContext;
namespace interop {
// Has to be declared before SeparationSpaceVectorPass, which takes its address as a template
// argument. For the same reason it needs a name visible outside the .cpp file.
std::int32_t MakeManagedSeparationColorSpace(CSeparationColorSpace* space, std::int32_t owned);
}  // namespace interop
}  // namespace kestrel

using SeparationSpaceVectorPass =
    kestrel::interop::PassShared<kestrel::CSeparationColorSpace, &kestrel::interop::MakeManagedSeparationColorSpace>;
// One row per vector: the name used in its exports, the way an element crosses, and the element's
// type as text. Inks and plates cross as records. Color spaces are held by shared pointer and go
// through the maker above, so an element reaches .NET as a color space object.
#define KESTREL_SEPARATION_VECTORS(V)                                                                 \
  V(InkVector, kestrel::interop::PassRecord<kestrel::CInk>, "CInk")                                   \
  V(SeparationPlateVector, kestrel::interop::PassRecord<kestrel::CSeparationPlate>, "CSeparationPlate") \
  V(SeparationColorSpacePtrVector, SeparationSpaceVectorPass, "boost::shared_ptr<CSeparationColorSpace >")

// Drops the type text, which the declarations have no use for. The parameter must still be there,
// because the table passes three arguments to whatever macro it is given.
#define KESTREL_SEPARATION_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
// The .cpp file expands the same table into the definitions, so the two sets cannot drift apart.
KESTREL_SEPARATION_VECTORS(KESTREL_SEPARATION_VECTOR_DECLARE)
#undef KESTREL_SEPARATION_VECTOR_DECLARE

// Fields of the records as .NET sees them: (field, .NET type, setter).
// The types: S wide string (BSTR), B bool, D double, I int.
#define KESTREL_INK_FIELDS(F)                 \
  F(Alias, S, 1)                              \
  F(Angle, D, 1)                              \
  F(Black, D, 0)                              \
  F(Blue, I, 0)                               \
  F(ColorantName, S, 1)                       \
  F(Cyan, D, 0)                               \
  F(Density, D, 1)                            \
  F(Frequency, D, 1)                          \
  F(Green, I, 0)                              \
  F(InkType, I, 1)                            \
  F(IsProcessColor, B, 1)                     \
  F(Magenta, D, 0)                            \
  F(PreviewOption, I, 1)                      \
  F(Red, I, 0)                                \
  F(Yellow, D, 0)

#define KESTREL_PLATE_FIELDS(F) \
  F(Alias, S, 1)                \
  F(Angle, D, 1)                \
  F(ColorantName, S, 1)         \
  F(Density, D, 1)              \
  F(Frequency, D, 1)            \
  F(InkType, I, 1)              \
  F(PreviewOption, I, 1)

#define KESTREL_PARAMS_FIELDS(F)          \
  F(ApplyOCGPrintOverrides, B, 1)         \
  F(BinaryChannelAvailable, B, 1)         \
  F(ConvertToProcessUsingOPP, B, 1)       \
  F(ConvertTrueTypeToType42, B, 1)        \
  F(DestinationProfileString, S, 1)       \
  F(EmitAnnotations, B, 1)                \
  F(EmitFontOption, I, 1)                 \
  F(EmitHalftones, B, 1)                  \
  F(EmitSeparableImagesOnly, B, 1)        \
  F(EmitTransferFunctions, B, 1)          \
  F(InvertPlates, B, 1)                   \
  F(MirrorPrint, I, 1)                    \
  F(PageMarksToEmit, I, 1)                \
  F(PostScriptLevel, I, 1)                \
  F(PrinterHasFarEastFonts, B, 1)         \
  F(SuppressCJKSubstitution, B, 1)        \
  F(TransparencyLevel, I, 1)              \
  F(UseCMYKWorkingColorSpace, B, 1)       \
  F(UseWesternStylePageMarks, B, 1)

#define KESTREL_NET_S win::BSTR
#define KESTREL_NET_B unsigned int
#define KESTREL_NET_D double
#define KESTREL_NET_I int

#define KESTREL_IF_0(...)
#define KESTREL_IF_1(...) __VA_ARGS__

#define KESTREL_RECORD_FIELD_DECLARE(Prefix, Class, name, type, settable)                 \
  KESTREL_EXPORT KESTREL_NET_##type CSharp_##Prefix##_##name##_get(kestrel::Class* self); \
  KESTREL_IF_##settable(KESTREL_EXPORT void CSharp_##Prefix##_##name##_set(kestrel::Class* self, KESTREL_NET_##type value);)
#define KESTREL_INK_FIELD_DECLARE(name, type, settable) KESTREL_RECORD_FIELD_DECLARE(Ink, CInk, name, type, settable)
#define KESTREL_PLATE_FIELD_DECLARE(name, type, settable) \
  KESTREL_RECORD_FIELD_DECLARE(SeparationPlate, CSeparationPlate, name, type, settable)
#define KESTREL_PARAMS_FIELD_DECLARE(name, type, settable) \
  KESTREL_RECORD_FIELD_DECLARE(SeparationParams, CSeparationParams, name, type, settable)
KESTREL_INK_FIELDS(KESTREL_INK_FIELD_DECLARE)
KESTREL_PLATE_FIELDS(KESTREL_PLATE_FIELD_DECLARE)
KESTREL_PARAMS_FIELDS(KESTREL_PARAMS_FIELD_DECLARE)

KESTREL_EXPORT kestrel::CColorSpace* CSharp_SeparationColorSpaceUpcast(kestrel::CSeparationColorSpace* object);
// New objects .NET owns, read from the space on every call (so for DeviceN).
KESTREL_EXPORT int CSharp_SeparationColorSpace_Alternate_get(kestrel::CSeparationColorSpace* self);
// Two reads give two separate objects, and .NET has to delete both. In PDF this function turns one
// tint value into the components of the alternate space; over DeviceCMYK that means 1 input and 4
// outputs.
KESTREL_EXPORT int CSharp_SeparationColorSpace_Function_get(kestrel::CSeparationColorSpace* self);
// There is no setter: another name means making a new space.
KESTREL_EXPORT win::BSTR CSharp_SeparationColorSpace_SeparationName_get(kestrel::CSeparationColorSpace* self);
// Works on a live object, so it has to come before the delete export, never after it.
KESTREL_EXPORT void CSharp_SeparationColorSpace_DisposeChildren(kestrel::CSeparationColorSpace* self);
// Unlike the deletes of the records below, this one checks self first.
KESTREL_EXPORT void CSharp_delete_SeparationColorSpace(kestrel::CSeparationColorSpace* self);
// All three arguments are required. The exports have flat names, so the number at the end tells
// the two constructors apart.
KESTREL_EXPORT int CSharp_new_SeparationColorSpace__SWIG_0(win::BSTR name, kestrel::CColorSpace* alternate,
                                                          kestrel::CFunction* tintTransform);
// Makes the space from an existing ink in place of a name, an alternate space and a function. Both
// pointers are required.
KESTREL_EXPORT int CSharp_new_SeparationColorSpace__SWIG_1(kestrel::CPage* page, kestrel::CInk* ink);

// Use the returned pointer, not the original value, wherever a CColorSpace is expected; the two
// addresses need not be equal.
KESTREL_EXPORT kestrel::CColorSpace* CSharp_DeviceNColorSpaceUpcast(kestrel::CDeviceNColorSpace* object);
// .NET owns the returned vector. Changing it leaves the space alone, and no export writes the
// names back.
KESTREL_EXPORT std::vector<std::u16string>* CSharp_DeviceNColorSpace_Names_get(kestrel::CDeviceNColorSpace* self);
KESTREL_EXPORT int CSharp_DeviceNColorSpace_Alternate_get(kestrel::CDeviceNColorSpace* self);
// Takes as many inputs as the space has names, where the function of a Separation space takes one.
KESTREL_EXPORT int CSharp_DeviceNColorSpace_Function_get(kestrel::CDeviceNColorSpace* self);
// A new dictionary object; a space without attributes is given an empty
// dictionary first.
KESTREL_EXPORT int CSharp_DeviceNColorSpace_Attributes_get(kestrel::CDeviceNColorSpace* self);
KESTREL_EXPORT void CSharp_DeviceNColorSpace_DisposeChildren(kestrel::CDeviceNColorSpace* self);
// Ends the life of this object only; alternates, functions and attributes handed out earlier are
// separate objects with deletes of their own.
KESTREL_EXPORT void CSharp_delete_DeviceNColorSpace(kestrel::CDeviceNColorSpace* self);
// The arguments have to fit together. In PDF the tint transform takes one input per name and gives
// one output per component of the alternate space: two names over DeviceCMYK call for 2 inputs and
// 4 outputs. The export itself checks the pointers, not these counts.
KESTREL_EXPORT int CSharp_new_DeviceNColorSpace(std::vector<std::u16string>* names, kestrel::CColorSpace* alternate,
                                                kestrel::CFunction* tintTransform);

// Null is accepted and does nothing, as it is for the other two records.
KESTREL_EXPORT void CSharp_delete_Ink(kestrel::CInk* self);
// Does nothing for an ink, a plate or the parameters; calling it or leaving it out makes no
// difference to the record.
KESTREL_EXPORT void CSharp_Ink_DisposeChildren(kestrel::CInk* self);
// The ink is required and is copied, so it may be deleted as soon as the call returns.
KESTREL_EXPORT int CSharp_new_SeparationPlate(kestrel::CInk* ink);
KESTREL_EXPORT void CSharp_delete_SeparationPlate(kestrel::CSeparationPlate* self);
// The plate does not own the nozzle (null accepted); once the nozzle is
// deleted the plate sees none.
KESTREL_EXPORT void CSharp_SeparationPlate_AssignNozzleInternal(kestrel::CSeparationPlate* self,
                                                                kestrel::BaseOutputNozzle* nozzle);
KESTREL_EXPORT void CSharp_SeparationPlate_DisposeChildren(kestrel::CSeparationPlate* self);
// The list is required, so a caller without plates passes an empty vector and not null. The vector
// stays the caller's to free.
KESTREL_EXPORT int CSharp_new_SeparationParams(std::vector<kestrel::CSeparationPlate>* plates);
// Also ends the use of the context got from OCContext_get, which belongs to this record.
KESTREL_EXPORT void CSharp_delete_SeparationParams(kestrel::CSeparationParams* self);
KESTREL_EXPORT void CSharp_SeparationParams_DisposeChildren(kestrel::CSeparationParams* self);
// A new vector of copies of the plates; setting copies them in.
KESTREL_EXPORT std::vector<kestrel::CSeparationPlate>* CSharp_SeparationParams_Plates_get(kestrel::CSeparationParams* self);
// Replaces the whole list; to change one plate, read the list, edit it and set it again. Null is
// refused.
KESTREL_EXPORT void CSharp_SeparationParams_Plates_set(kestrel::CSeparationParams* self,
                                                       std::vector<kestrel::CSeparationPlate>* plates);
// The record's own copy of the context (flag 0), or none; setting stores a
// new copy, or none for null.
KESTREL_EXPORT int CSharp_SeparationParams_OCContext_get(kestrel::CSeparationParams* self);
// The caller keeps its own context and may delete it afterwards, as the record works with its
// copy.
KESTREL_EXPORT void CSharp_SeparationParams_OCContext_set(kestrel::CSeparationParams* self,
                                                          kestrel::COptionalContentContext* context);
