/*
 * Carries out the border calls of all bordered kinds in one place. Each function takes the kind's
 * HasBorderStyle part and its class name, lists the arguments to check, and passes the actual read
 * or write to frame::Standard as a lambda. Where the result is a string or a vector, a third
 * argument converts it for the caller.
 */
#include "model/annotations/BorderStyleExports.h"

#include "model/interop/Export.h"

namespace kestrel::interop::border {

using frame::Self;

namespace {
constexpr char kVector[] = "std::vector<double >";
}  // namespace

double GetWidth(const HasBorderStyle* self, const char* cls) {
  return frame::Standard({Self(self, cls)}, [&] { return self->GetWidth(); });
}

void SetWidth(const HasBorderStyle* self, const char* cls, double width) {
  frame::Standard({Self(self, cls)}, [&] { self->SetWidth(width); });
}

win::BSTR GetStyle(const HasBorderStyle* self, const char* cls) {
  return frame::Standard({Self(self, cls)}, [&] { return self->GetStyle(); }, frame::ToBstr{});
}

void SetStyle(const HasBorderStyle* self, const char* cls, win::BSTR style) {
  frame::Standard({Self(self, cls), frame::String(style)}, [&] { self->SetStyle(BstrToWString(style)); });
}

std::vector<double>* GetDashPattern(const HasBorderStyle* self, const char* cls) {
  // The vector is moved into one on the heap, which the caller then owns; changing it does not
  // change the annotation.
  return frame::Standard({Self(self, cls)}, [&] { return self->GetDashPattern(); },
                         [](std::vector<double> values) { return new std::vector<double>(std::move(values)); });
}

void SetDashPattern(const HasBorderStyle* self, const char* cls, const std::vector<double>* pattern) {
  frame::Standard({Self(self, cls), frame::Value(pattern, kVector)}, [&] { self->SetDashPattern(*pattern); });
}

}  // namespace kestrel::interop::border
