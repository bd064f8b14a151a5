// The six border exports (width, style name, dash pattern) every bordered
// annotation kind has under its own class name. A kind declares them in its
// exports header with KESTREL_BORDER_STYLE_EXPORTS_DECL and defines them in
// its exports file with KESTREL_BORDER_STYLE_EXPORTS; both forward to the
// one set of bodies below, acting on the kind's HasBorderStyle part.
#pragma once

#include <vector>

#include "model/annotations/BorderStyle.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Strings.h"

namespace kestrel::interop::border {
// cls: the kind's class name, for the null-object message.
double GetWidth(const HasBorderStyle* self, const char* cls);
void SetWidth(const HasBorderStyle* self, const char* cls, double width);
win::BSTR GetStyle(const HasBorderStyle* self, const char* cls);
void SetStyle(const HasBorderStyle* self, const char* cls, win::BSTR style);
std::vector<double>* GetDashPattern(const HasBorderStyle* self, const char* cls);
void SetDashPattern(const HasBorderStyle* self, const char* cls, const std::vector<double>* pattern);
}  // namespace kestrel::interop::border

// Style reads "S" unless the entry is a name; DashPattern gives a new
// vector, the one length 3.0 when "D" is no array.
#define KESTREL_BORDER_STYLE_EXPORTS_DECL(Net, Class)                                          \
  KESTREL_EXPORT double CSharp_##Net##_Width_get(Class* self);                                 \
  KESTREL_EXPORT void CSharp_##Net##_Width_set(Class* self, double width);                     \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_Style_get(Class* self);                              \
  KESTREL_EXPORT void CSharp_##Net##_Style_set(Class* self, win::BSTR style);                  \
  KESTREL_EXPORT std::vector<double>* CSharp_##Net##_DashPattern_get(Class* self);             \
  KESTREL_EXPORT void CSharp_##Net##_DashPattern_set(Class* self, std::vector<double>* pattern);

#define KESTREL_BORDER_STYLE_EXPORTS(Net, Class)                                                              \
  KESTREL_EXPORT double CSharp_##Net##_Width_get(Class* self) {                                              \
    return kestrel::interop::border::GetWidth(self, #Class);                                                  \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_##Net##_Width_set(Class* self, double width) {                                  \
    kestrel::interop::border::SetWidth(self, #Class, width);                                                  \
  }                                                                                                           \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_Style_get(Class* self) {                                           \
    return kestrel::interop::border::GetStyle(self, #Class);                                                  \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_##Net##_Style_set(Class* self, win::BSTR style) {                               \
    kestrel::interop::border::SetStyle(self, #Class, style);                                                  \
  }                                                                                                           \
  KESTREL_EXPORT std::vector<double>* CSharp_##Net##_DashPattern_get(Class* self) {                          \
    return kestrel::interop::border::GetDashPattern(self, #Class);                                            \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_##Net##_DashPattern_set(Class* self, std::vector<double>* pattern) {            \
    kestrel::interop::border::SetDashPattern(self, #Class, pattern);                                          \
  }
