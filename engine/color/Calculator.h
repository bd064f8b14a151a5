// The PostScript calculator of type 4 functions: a program text parsed once
// into flat code, then run on inputs. It works on bytes alone (no document,
// no lock), so it can be driven straight from untrusted data.
//
// The subset and its rules are PostScript's where they differ from C:
// integers are 32 bits and add, sub, mul and abs and neg turn into reals
// when the result leaves that range; round goes half up (-2.5 gives -2);
// atan answers degrees from 0 to 360, sin and cos take degrees; mod and
// idiv take integers only and truncate; eq and ne compare numbers by value
// and answer false across types. Every error is an engine error code,
// thrown as CalculatorError: a malformed program, an operand of the wrong
// type, too few operands or more than the stack holds, division by zero,
// sqrt or ln or log out of their domain, a bad roll, index or copy, and a
// result that is not a finite number. The stack holds no NaN and no
// infinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/include/KestrelErrors.h"

namespace kestrel::engine::calculator {

struct CalculatorError {
  ASErrorCode code;
};

class Program {
 public:
  // Parses the text of a program, "{ ... }" with only white space and
  // comments around it.
  static Program Parse(const char* text, std::size_t size);

  // Runs the program with the inputs pushed in order; the stack must then
  // hold exactly outputCount numbers, which are written to outputs.
  void Run(const double* inputs, int inputCount, double* outputs, int outputCount) const;

  // Run, operator by operator on the stack, never through the compiled
  // form (which answers the same wherever it answers at all).
  void Interpret(const double* inputs, int inputCount, double* outputs, int outputCount) const;

  std::size_t Size() const { return plain_.size(); }

  // An operation of the flat code; jumps name an index into it.
  struct Op {
    std::uint8_t code;
    std::int32_t integer;  // a pushed integer, or a jump's target
    double real;           // a pushed real
  };

 private:
  std::vector<Op> plain_;  // as written
  std::vector<Op> code_;   // as run (see Fuse)

  // The code with every value's place on the stack known before it runs,
  // for one count of inputs (see Compile): null where it cannot be known.
  struct Compiled;
  static constexpr int kCompiledInputs = 4;
  std::shared_ptr<const Compiled> compiled_[kCompiledInputs + 1];
  static std::shared_ptr<const Compiled> Compile(const std::vector<Op>& code, int inputCount);
  bool RunCompiled(const double* inputs, int inputCount, double* outputs, int outputCount) const;
};

}  // namespace kestrel::engine::calculator
