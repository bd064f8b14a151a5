/*
 * Parses and runs the small PostScript programs of PDF calculator functions. The text becomes a
 * flat list of ops in which if and ifelse are forward jumps, and a second list folds numbers into
 * the operators that use them. From the folded list a register form is compiled for each input
 * count from 1 to kCompiledInputs, where the program allows it. Run tries that form first and
 * falls back to a stack machine, which gives the same results and is the one that reports errors.
 * A change to the meaning of an operator therefore has to be made in the machine, in the compiler
 * and in the compiled run alike.
 */
#include "engine/color/Calculator.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Limits.h"
#include "engine/cos/Lexical.h"

namespace kestrel::engine::calculator {
namespace {

// The integer of an op holds its number, its boolean as 0 or 1, or the index a jump goes to; reals
// are in the other field. Fuse also uses kPushInt to say that nothing was folded.
enum Code : std::uint8_t {
  kPushInt,
  kPushReal,
  kPushBool,
  kJump,         // to integer
  kJumpIfFalse,  // pops a boolean
  // operators
  kAbs, kAdd, kAtan, kCeiling, kCos, kCvi, kCvr, kDiv, kExp, kFloor, kIdiv, kLn, kLog, kMod, kMul, kNeg,
  kRound, kSin, kSqrt, kSub, kTruncate,
  kAnd, kBitshift, kEq, kGe, kGt, kLe, kLt, kNe, kNot, kOr, kXor,
  kCopy, kDup, kExch, kIndex, kPop, kRoll,
  // A number pushed and at once used by the operator after it (see Fuse):
  // the number is the integer or the real of the op.
  kAddInt, kSubInt, kMulInt, kAddReal, kSubReal, kMulReal, kDivBy, kCopyN, kIndexN,
  kRollNJ,  // integer n, real j
};

struct Named {
  std::string_view name;
  Code code;
};

// The names a program may use. The folded ops are absent, so only Fuse can produce them, and if
// and ifelse are missing because Conditional handles them.
constexpr Named kOperators[] = {
    {"abs", kAbs},     {"add", kAdd},         {"atan", kAtan},   {"ceiling", kCeiling}, {"cos", kCos},
    {"cvi", kCvi},     {"cvr", kCvr},         {"div", kDiv},     {"exp", kExp},         {"floor", kFloor},
    {"idiv", kIdiv},   {"ln", kLn},           {"log", kLog},     {"mod", kMod},         {"mul", kMul},
    {"neg", kNeg},     {"round", kRound},     {"sin", kSin},     {"sqrt", kSqrt},       {"sub", kSub},
    {"truncate", kTruncate},                  {"and", kAnd},     {"bitshift", kBitshift}, {"eq", kEq},
    {"ge", kGe},       {"gt", kGt},           {"le", kLe},       {"lt", kLt},           {"ne", kNe},
    {"not", kNot},     {"or", kOr},           {"xor", kXor},     {"copy", kCopy},       {"dup", kDup},
    {"exch", kExch},   {"index", kIndex},     {"pop", kPop},     {"roll", kRoll},
};

// Every failure here leaves as a CalculatorError, so callers get no partial result to check.
[[noreturn]] void Fail(ASErrorCode code) { throw CalculatorError{code}; }

using cos::IsPdfDelimiter;
using cos::IsPdfSpace;

// A number token of PostScript's syntax: an integer (a real when it does
// not fit 32 bits), a real with a point or an exponent, or radix#digits.
bool ParseNumber(std::string_view token, Program::Op& op) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  const std::size_t hash = token.find('#');
  // A '#' anywhere makes the token a radix number or nothing. A sign is not accepted before the
  // base, as each character there must be a digit.
  if (hash != std::string_view::npos) {
    // base#digits, base 2 to 36; the value is taken as 32 unsigned bits.
    if (hash == 0 || hash > 2 || hash + 1 >= n) return false;
    int base = 0;
    for (std::size_t k = 0; k < hash; ++k) {
      if (token[k] < '0' || token[k] > '9') return false;
      base = base * 10 + (token[k] - '0');
    }
    if (base < 2 || base > 36) return false;
    std::uint64_t value = 0;
    for (std::size_t k = hash + 1; k < n; ++k) {
      const char c = token[k];
      int digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
      else return false;
      if (digit >= base) return false;
      // The test after each digit keeps the value within 32 bits, so the next multiplication by at
      // most 36 cannot overflow 64.
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFull) return false;
    }
    op.code = kPushInt;
    // The bits are kept and the sign reinterpreted: 16#FFFFFFFF is 4294967295 and becomes -1.
    op.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
  }
  if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
  bool real = false;
  if (i < n && token[i] == '.') {
    real = true;
    ++i;
    while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++digits;
  }
  // Digits before and after the point count together, so "5." and ".5" are numbers while "." and
  // "-" are not. A false result sends the token to the operator table.
  if (digits == 0) return false;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    real = true;
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && token[i] >= '0' && token[i] <= '9') ++i, ++exponent;
    // An exponent needs at least one digit, so "1e" and "1e+" are refused.
    if (exponent == 0) return false;
  }
  if (i != n) return false;
  const std::string text(token);
  if (!real) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // A whole number outside the range falls through and becomes a real: 2147483648 is pushed as
    // 2147483648.0.
    if (errno == 0 && value >= INT32_MIN && value <= INT32_MAX) {
      op.code = kPushInt;
      op.integer = static_cast<std::int32_t>(value);
      return true;
    }
  }
  const double value = std::strtod(text.c_str(), nullptr);
  // A literal beyond every finite value is a limitcheck in PostScript.
  if (!std::isfinite(value)) Fail(kErrCalculatorRange);
  op.code = kPushReal;
  op.real = value;
  return true;
}

// A recursive descent parser in one pass: Procedure reads ops, and hands each inner "{" to
// Conditional, which calls Procedure again. Both append to the same code list, so nested
// procedures end up inline between their jumps.
class Parser {
 public:
  Parser(const char* text, std::size_t size, std::vector<Program::Op>& code)
      : p_(text), end_(text + size), code_(code) {}

  void ParseAll() {
    if (Next() != "{") Fail(kErrCalculatorSyntax);
    Procedure(0);
    // White space and comments may follow the closing brace, anything else is an error.
    if (!Next().empty() || !AtEnd()) Fail(kErrCalculatorSyntax);
  }

 private:
  // The operators of a procedure, after its "{" up to its "}".
  void Procedure(int depth) {
    // Bounds the recursion, so deeply nested text ends in an error and not in an exhausted call
    // stack. The outermost procedure has depth 0.
    if (depth > limits::kMaxCalculatorNesting) Fail(kErrCalculatorTooLong);
    for (;;) {
      const std::string_view token = Next();
      if (token.empty()) Fail(kErrCalculatorSyntax);  // the text ended inside it
      if (token == "}") return;
      if (token == "{") {
        Conditional(depth);
        continue;
      }
      Program::Op op{};
      // Tested before the number and operator lookups, as these two words are values and are not
      // in the table.
      if (token == "true" || token == "false") {
        op.code = kPushBool;
        op.integer = token == "true";
      } else if (!ParseNumber(token, op)) {
        bool known = false;
        for (const Named& named : kOperators) {
          if (named.name == token) {
            op.code = named.code;
            known = true;
            break;
          }
        }
        // if and ifelse only follow their procedures.
        if (!known) Fail(kErrCalculatorSyntax);
      }
      Emit(op);
    }
  }

  // "{ a } if" or "{ a } { b } ifelse", after the first "{".
  void Conditional(int depth) {
    // The jumps are emitted with target 0 and filled in once the end of their branch is known.
    // With the test at index 3 and a first branch of one op, the skip sits at 5, the second branch
    // starts at 6 and the test goes to 6. If that branch is also one op, the skip goes to 7.
    const std::size_t test = Emit(Program::Op{kJumpIfFalse, 0, 0});
    Procedure(depth + 1);
    std::string_view token = Next();
    if (token == "if") {
      // The target may equal the number of ops so far, which is the end of the program if nothing
      // follows. Users of the targets must allow for that index.
      code_[test].integer = static_cast<std::int32_t>(code_.size());
      return;
    }
    if (token != "{") Fail(kErrCalculatorSyntax);
    const std::size_t skip = Emit(Program::Op{kJump, 0, 0});
    code_[test].integer = static_cast<std::int32_t>(code_.size());
    Procedure(depth + 1);
    if (Next() != "ifelse") Fail(kErrCalculatorSyntax);
    code_[skip].integer = static_cast<std::int32_t>(code_.size());
  }

  std::size_t Emit(const Program::Op& op) {
    // Counts the jumps as well as the operators written in the text. The returned index lets
    // Conditional find the op again; a pointer could go stale when the list grows.
    if (code_.size() >= limits::kMaxCalculatorOperators) Fail(kErrCalculatorTooLong);
    code_.push_back(op);
    return code_.size() - 1;
  }

  bool AtEnd() const { return p_ == end_; }

  // The next token: "{", "}", or a run of regular characters; empty at the
  // end of the text. Other delimiters have no place in these programs.
  std::string_view Next() {
    // Repeats because white space may follow a comment and another comment may follow that.
    for (;;) {
      while (p_ < end_ && IsPdfSpace(static_cast<unsigned char>(*p_))) ++p_;
      if (p_ < end_ && *p_ == '%') {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        continue;
      }
      break;
    }
    if (p_ == end_) return {};
    const char* start = p_;
    const unsigned char c = static_cast<unsigned char>(*p_);
    // A brace is a token by itself, even without spaces around it: "{add}" gives three tokens.
    if (c == '{' || c == '}') {
      ++p_;
      return {start, 1};
    }
    if (IsPdfDelimiter(c)) Fail(kErrCalculatorSyntax);
    while (p_ < end_ && !IsPdfSpace(static_cast<unsigned char>(*p_)) && !IsPdfDelimiter(static_cast<unsigned char>(*p_))) ++p_;
    return {start, static_cast<std::size_t>(p_ - start)};
  }

  // Tokens are views into this text, so it must stay in place while parsing. The ops keep no
  // reference to it.
  const char* p_;
  const char* end_;
  std::vector<Program::Op>& code_;
};

// A value of the stack.
struct Value {
  // Says which field counts: i for integers and for booleans as 0 or 1, r for reals.
  enum Type : std::uint8_t { kInt, kReal, kBool } type;
  std::int32_t i;
  double r;
  // Meaningful for numbers only. Callers rule out booleans first, mostly by using PopNumber.
  double Number() const { return type == kInt ? static_cast<double>(i) : r; }
};

// The operand stack and the operators on it, for one run. Every push and pop goes through checks,
// so a program with too few or too many values fails with an error instead of leaving the array.
class Machine {
 public:
  void Push(const Value& v) {
    if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
    stack_[top_++] = v;
  }
  // Integer results are computed in 64 bits and turn real when they leave 32 bits: 2147483647 1
  // add pushes 2147483648.0.
  void PushInt(std::int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
      Push(Value{Value::kInt, static_cast<std::int32_t>(v), 0});
    } else {
      PushReal(static_cast<double>(v));
    }
  }
  void PushReal(double v) {
    // No infinity or NaN gets onto the stack, so operators need not test their operands for them.
    if (!std::isfinite(v)) Fail(kErrFunctionUndefined);
    Push(Value{Value::kReal, 0, v});
  }
  void PushBool(bool v) { Push(Value{Value::kBool, v ? 1 : 0, 0}); }
  Value Pop() {
    if (top_ == 0) Fail(kErrCalculatorStack);
    return stack_[--top_];
  }
  Value PopNumber() {
    const Value v = Pop();
    if (v.type == Value::kBool) Fail(kErrCalculatorType);
    return v;
  }
  // Takes integers only; a real is a type error even when it is whole, such as 2.0.
  std::int32_t PopInt() {
    const Value v = Pop();
    if (v.type != Value::kInt) Fail(kErrCalculatorType);
    return v.i;
  }
  bool PopBool() {
    const Value v = Pop();
    if (v.type != Value::kBool) Fail(kErrCalculatorType);
    return v.i != 0;
  }
  void Need(int count) const {
    if (count > top_) Fail(kErrCalculatorStack);
  }
  // n j roll: the top n values rotated; positive j rolls toward the top
  // (the top j values go to the bottom of the n).
  void RollTop(std::int32_t n, std::int32_t j) {
    Need(n);
    if (n == 0) return;
    // Brings any j into 0 to n - 1: with n 3 and j -1 it is (-1 + 3) % 3 = 2. The sum is taken in
    // 64 bits.
    const int shift = static_cast<int>(((static_cast<std::int64_t>(j) % n) + n) % n);
    if (shift == 0) return;
    Value* base = stack_ + top_ - n;
    // For a b c with n 3 and j 1 the middle is base + 2, and the result is c a b.
    std::rotate(base, base + (n - shift), base + n);
  }
  // n copy: the top n values pushed again, in order.
  void CopyTop(int n) {
    Need(n);
    // Need has already shown that n is no more than top_, so this sum cannot overflow.
    if (top_ + n > limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
    for (int k = 0; k < n; ++k) stack_[top_ + k] = stack_[top_ - n + k];
    top_ += n;
  }

  void Step(const Program::Op& op);

  // The number of values in use, and so the index of the next free place. The value on top is at
  // top_ - 1.
  int top_ = 0;
  Value stack_[limits::kMaxCalculatorStack];
};

// The nearest integer, the greater at a tie. Adding 0.5 first would round
// the sum itself (0.49999999999999994 + 0.5 is 1, 2^52 + 1.5 is 2^52 + 2).
double RoundHalfUp(double v) {
  const double below = std::floor(v);
  // Ties go toward positive infinity for negative values too: for -2.5 the floor is -3 and the
  // difference 0.5, which gives -2.
  return v - below >= 0.5 ? below + 1 : below;
}

// The operators measure angles in degrees and the C library in radians.
double Degrees(double radians) { return radians * (180.0 / M_PI); }
double Radians(double degrees) { return degrees * (M_PI / 180.0); }

// Executes any op except the jumps, which Interpret handles as it alone knows the position.
// Operands are popped last first, so b is the value on top and a the one below it.
void Machine::Step(const Program::Op& op) {
  switch (op.code) {
    case kPushInt: Push(Value{Value::kInt, op.integer, 0}); return;
    case kPushReal: PushReal(op.real); return;
    case kPushBool: PushBool(op.integer != 0); return;
    case kAbs: {
      const Value v = PopNumber();
      // Widened first, since the least integer has no positive counterpart in 32 bits; its
      // absolute value 2147483648 is pushed as a real. Negation does the same.
      if (v.type == Value::kInt) PushInt(std::llabs(static_cast<long long>(v.i)));
      else PushReal(std::fabs(v.r));
      return;
    }
    case kNeg: {
      const Value v = PopNumber();
      if (v.type == Value::kInt) PushInt(-static_cast<std::int64_t>(v.i));
      else PushReal(-v.r);
      return;
    }
    case kAdd:
    case kSub:
    case kMul: {
      const Value b = PopNumber();
      const Value a = PopNumber();
      if (a.type == Value::kInt && b.type == Value::kInt) {
        // The product of two 32-bit integers is at most 2^62 in size and so fits.
        const std::int64_t x = a.i, y = b.i;
        PushInt(op.code == kAdd ? x + y : op.code == kSub ? x - y : x * y);
      } else {
        const double x = a.Number(), y = b.Number();
        PushReal(op.code == kAdd ? x + y : op.code == kSub ? x - y : x * y);
      }
      return;
    }
    case kDiv: {
      const double b = PopNumber().Number();
      const double a = PopNumber().Number();
      if (b == 0) Fail(kErrFunctionUndefined);
      // Division gives a real even for integers: 6 2 div is 3.0.
      PushReal(a / b);
      return;
    }
    case kIdiv:
    case kMod: {
      const std::int64_t b = PopInt();
      const std::int64_t a = PopInt();
      if (b == 0) Fail(kErrFunctionUndefined);
      // So -7 2 idiv is -3 and -7 2 mod is -1. In 64 bits the least integer divided by -1 is also
      // defined, and PushInt makes it a real.
      PushInt(op.code == kIdiv ? a / b : a % b);  // both truncate toward zero
      return;
    }
    case kAtan: {
      const double den = PopNumber().Number();
      const double num = PopNumber().Number();
      if (num == 0 && den == 0) Fail(kErrFunctionUndefined);
      double angle = Degrees(std::atan2(num, den));
      // atan2 answers -180 to 180 and the operator wants 0 to 360: -1 0 atan comes out as -90 and
      // becomes 270.
      if (angle < 0) angle += 360.0;
      PushReal(angle);
      return;
    }
    case kSin: PushReal(std::sin(Radians(PopNumber().Number()))); return;
    case kCos: PushReal(std::cos(Radians(PopNumber().Number()))); return;
    case kExp: {
      const double exponent = PopNumber().Number();
      const double base = PopNumber().Number();
      // A negative base has a real power only for whole exponents, and zero has none for a
      // negative exponent. Both are caught before pow.
      if (base < 0 && exponent != std::floor(exponent)) Fail(kErrFunctionUndefined);
      if (base == 0 && exponent < 0) Fail(kErrFunctionUndefined);
      PushReal(std::pow(base, exponent));
      return;
    }
    case kLn:
    case kLog: {
      const double v = PopNumber().Number();
      if (v <= 0) Fail(kErrCalculatorRange);
      PushReal(op.code == kLn ? std::log(v) : std::log10(v));
      return;
    }
    case kSqrt: {
      const double v = PopNumber().Number();
      if (v < 0) Fail(kErrCalculatorRange);
      PushReal(std::sqrt(v));
      return;
    }
    case kCeiling:
    case kFloor:
    case kRound:
    case kTruncate: {
      const Value v = PopNumber();
      // Integers are whole already and stay integers, which matters to a later idiv or index that
      // takes no reals.
      if (v.type == Value::kInt) {
        Push(v);
        return;
      }
      const double r = op.code == kCeiling ? std::ceil(v.r)
                       : op.code == kFloor ? std::floor(v.r)
                       : op.code == kRound ? RoundHalfUp(v.r)
                                           : std::trunc(v.r);
      PushReal(r);
      return;
    }
    case kCvi: {
      const Value v = PopNumber();
      if (v.type == Value::kInt) {
        Push(v);
        return;
      }
      const double t = std::trunc(v.r);
      // Tested after truncation and before the conversion, which would be undefined for a value
      // out of range. 2147483647.9 is still accepted.
      if (t < INT32_MIN || t > INT32_MAX) Fail(kErrCalculatorRange);
      PushInt(static_cast<std::int64_t>(t));
      return;
    }
    case kCvr: PushReal(PopNumber().Number()); return;
    case kAnd:
    case kOr:
    case kXor: {
      const Value b = Pop();
      const Value a = Pop();
      // Both must be booleans or both integers. Booleans are stored as 0 and 1, so the same bit
      // operations serve for either.
      if (a.type != b.type || a.type == Value::kReal) Fail(kErrCalculatorType);
      const std::int32_t x = a.i, y = b.i;
      const std::int32_t r = op.code == kAnd ? (x & y) : op.code == kOr ? (x | y) : (x ^ y);
      if (a.type == Value::kBool) PushBool(r != 0);
      else PushInt(r);
      return;
    }
    case kNot: {
      const Value v = Pop();
      if (v.type == Value::kBool) PushBool(v.i == 0);
      else if (v.type == Value::kInt) PushInt(~v.i);
      else Fail(kErrCalculatorType);
      return;
    }
    case kBitshift: {
      const std::int32_t shift = PopInt();
      // Shifted as unsigned, so zeros come in from the left: -1 -28 bitshift is 0xFFFFFFFF >> 28,
      // which is 15. A shift by 32 or more places gives 0, without using a shift count the
      // language leaves undefined.
      const std::uint32_t value = static_cast<std::uint32_t>(PopInt());
      std::uint32_t r = 0;
      if (shift >= 0 && shift < 32) r = value << shift;
      else if (shift < 0 && shift > -32) r = value >> -shift;
      PushInt(static_cast<std::int32_t>(r));
      return;
    }
    case kEq:
    case kNe: {
      const Value b = Pop();
      const Value a = Pop();
      bool equal;
      // A boolean and a number are unequal, not an error. An integer and a real compare by value,
      // so 1 1.0 eq is true.
      if ((a.type == Value::kBool) != (b.type == Value::kBool)) equal = false;
      else if (a.type == Value::kBool) equal = a.i == b.i;
      else equal = a.Number() == b.Number();
      PushBool(op.code == kEq ? equal : !equal);
      return;
    }
    case kGe:
    case kGt:
    case kLe:
    case kLt: {
      const double b = PopNumber().Number();
      const double a = PopNumber().Number();
      PushBool(op.code == kGe ? a >= b : op.code == kGt ? a > b : op.code == kLe ? a <= b : a < b);
      return;
    }
    case kDup: {
      Need(1);
      Push(stack_[top_ - 1]);
      return;
    }
    case kExch: {
      Need(2);
      std::swap(stack_[top_ - 1], stack_[top_ - 2]);
      return;
    }
    case kPop: Pop(); return;
    case kCopy: {
      const std::int32_t n = PopInt();
      if (n < 0) Fail(kErrCalculatorRange);
      CopyTop(n);
      return;
    }
    case kIndex: {
      const std::int32_t n = PopInt();
      if (n < 0) Fail(kErrCalculatorRange);
      // Compared as it stands: n + 1 would overflow for the largest n.
      if (n >= top_) Fail(kErrCalculatorStack);
      // Index 0 is the value on top once the count itself has been popped.
      Push(stack_[top_ - 1 - n]);
      return;
    }
    case kRoll: {
      // The amount lies above the count. It may be negative, the count may not.
      const std::int32_t j = PopInt();
      const std::int32_t n = PopInt();
      if (n < 0) Fail(kErrCalculatorRange);
      RollTop(n, j);
      return;
    }
    case kAddInt:
    case kSubInt:
    case kMulInt: {
      // The literal is no longer pushed, but would have needed a free place. The test comes first
      // so that a full stack gives the same error as the two separate ops.
      if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      const Value a = PopNumber();
      if (a.type == Value::kInt) {
        const std::int64_t x = a.i, y = op.integer;
        PushInt(op.code == kAddInt ? x + y : op.code == kSubInt ? x - y : x * y);
      } else {
        const double x = a.r, y = op.integer;
        PushReal(op.code == kAddInt ? x + y : op.code == kSubInt ? x - y : x * y);
      }
      return;
    }
    case kAddReal:
    case kSubReal:
    case kMulReal: {
      if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      // The literal is a real, so the result is real whatever the type of the value below it.
      const double x = PopNumber().Number(), y = op.real;
      PushReal(op.code == kAddReal ? x + y : op.code == kSubReal ? x - y : x * y);
      return;
    }
    case kDivBy: {
      if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      // Fuse folds no zero divisor, so none is tested for here. An integer divisor has been put
      // into op.real as well.
      PushReal(PopNumber().Number() / op.real);
      return;
    }
    case kCopyN: {
      if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      // Fuse folds only counts that are not negative, so the range test of kCopy is not needed;
      // the same holds for kIndexN and kRollNJ.
      CopyTop(op.integer);
      return;
    }
    case kIndexN: {
      if (top_ >= limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      if (op.integer >= top_) Fail(kErrCalculatorStack);
      Push(stack_[top_ - 1 - op.integer]);
      return;
    }
    case kRollNJ: {
      // Two literals would have been pushed, so two places must be free.
      if (top_ + 2 > limits::kMaxCalculatorStack) Fail(kErrCalculatorStack);
      // j was a 32-bit integer, which a double holds exactly.
      RollTop(op.integer, static_cast<std::int32_t>(op.real));
      return;
    }
    default: Fail(kErrCalculatorSyntax);
  }
}

// The code with each number that the next operator takes at once folded
// into that operator: a push and a dispatch fewer for "2 copy", "3 1 roll",
// "0.5 mul" and the like. A folded op fails where the pair would have, with
// the same error. Ops that a jump lands on are not folded into the op
// before them.
std::vector<Program::Op> Fuse(const std::vector<Program::Op>& code) {
  const std::size_t n = code.size();
  // One entry more than there are ops, for jumps to the very end. A number folded across a jump's
  // landing point would change what the jumping path finds on the stack.
  std::vector<bool> target(n + 1, false);
  for (const Program::Op& op : code) {
    if (op.code == kJump || op.code == kJumpIfFalse) target[static_cast<std::size_t>(op.integer)] = true;
  }
  const auto pushesInt = [&](std::size_t i) { return code[i].code == kPushInt; };
  const auto number = [&](std::size_t i) {
    return code[i].code == kPushInt || (code[i].code == kPushReal && std::isfinite(code[i].real));
  };
  std::vector<Program::Op> fused;
  // Entries of ops folded into an earlier one stay 0. No jump uses them, because a target is not
  // folded away.
  std::vector<std::int32_t> at(n + 1, 0);  // old index to new
  for (std::size_t i = 0; i < n;) {
    at[i] = static_cast<std::int32_t>(fused.size());
    const Program::Op& op = code[i];
    // Tried before the pairs, as it takes three ops. "3 1 roll" becomes one op with integer 3 and
    // real 1. The first of the three may itself be a target, since a jump there still runs all of
    // them.
    if (i + 2 < n && pushesInt(i) && pushesInt(i + 1) && code[i + 2].code == kRoll && op.integer >= 0 &&
        !target[i + 1] && !target[i + 2]) {
      fused.push_back({kRollNJ, op.integer, static_cast<double>(code[i + 1].integer)});
      i += 3;
      continue;
    }
    if (i + 1 < n && number(i) && !target[i + 1]) {
      const bool isInt = op.code == kPushInt;
      const double value = isInt ? static_cast<double>(op.integer) : op.real;
      Code folded = kPushInt;  // none
      switch (code[i + 1].code) {
        case kAdd: folded = isInt ? kAddInt : kAddReal; break;
        case kSub: folded = isInt ? kSubInt : kSubReal; break;
        case kMul: folded = isInt ? kMulInt : kMulReal; break;
        // A zero divisor stays a separate push, so that kDiv reports the division by zero as
        // usual.
        case kDiv: folded = value != 0 ? kDivBy : kPushInt; break;
        case kCopy: folded = isInt && op.integer >= 0 ? kCopyN : kPushInt; break;
        case kIndex: folded = isInt && op.integer >= 0 ? kIndexN : kPushInt; break;
        default: break;
      }
      if (folded != kPushInt) {
        // Both forms of the number are stored: the integer ops and counts read the integer, kDivBy
        // reads the real.
        fused.push_back({folded, op.integer, value});
        i += 2;
        continue;
      }
    }
    fused.push_back(op);
    ++i;
  }
  at[n] = static_cast<std::int32_t>(fused.size());
  for (Program::Op& op : fused) {
    // Targets still refer to the old list. With two pairs folded before it, old index 4 is now
    // index 2.
    if (op.code == kJump || op.code == kJumpIfFalse) op.integer = at[static_cast<std::size_t>(op.integer)];
  }
  return fused;
}

}  // namespace

Program Program::Parse(const char* text, std::size_t size) {
  if (size > limits::kMaxCalculatorProgramBytes) Fail(kErrCalculatorTooLong);
  if (text == nullptr && size > 0) Fail(kErrCalculatorSyntax);
  Program program;
  // The unfolded list is kept because a step budget counts ops as they were written, and folding
  // would hide some of them.
  Parser(text == nullptr ? "" : text, size, program.plain_).ParseAll();
  program.code_ = Fuse(program.plain_);
  // Indexed by the number of inputs, starting at 1. An entry is null where Compile refuses the
  // program, and RunCompiled then declines.
  for (int inputs = 1; inputs <= kCompiledInputs; ++inputs) program.compiled_[inputs] = Compile(program.code_, inputs);
  return program;
}

// ---- The compiled form ----
//
// Jumps only go forward and every branch ends where its if or ifelse does,
// so the depth and the type of each place on the stack are known at every
// operator before the program runs, for a given count of inputs (all
// reals). Where they are, each value gets a register of its own: dup,
// exch, pop, copy, index and roll only rename registers and cost nothing
// at run time, numbers are registers set once, and no operator checks
// the stack. A branch whose end leaves a place in another register than
// the other path does moves it into a register the two share.
//
// The compiled form answers only where the stepwise run answers numbers:
// what that run would fail on (an operand of the wrong type or too few,
// a full stack, integer arithmetic that may leave 32 bits, a division by
// zero, a result that is not finite, ...) is either refused when compiling
// or makes the compiled run give up, and the stepwise run then gives the
// error. Each operation is the stepwise run's own, on the same doubles.

namespace {

// Ops on registers. In those ending in C the second operand is the constant c of the op instead of
// a register.
enum RCode : std::uint8_t {
  kRJump, kRJumpIfFalse, kRMove,
  kRAdd, kRSub, kRMul, kRDiv, kRAtan, kRExp,
  kRAddC, kRSubC, kRMulC, kRDivC,
  kRAbs, kRNeg, kRSin, kRCos, kRLn, kRLog, kRSqrt, kRCeiling, kRFloor, kRRound, kRTruncate, kRCvi,
  kRAnd, kROr, kRXor, kRNot, kREq, kRNe, kRGe, kRGt, kRLe, kRLt,
};

enum class Kind : std::uint8_t { kInt, kReal, kBool };

// Also the size of the register array that RunCompiled keeps on the call stack, and small enough
// for the 16-bit register numbers.
constexpr int kMaxRegisters = 512;

}  // namespace

struct Program::Compiled {
  struct ROp {
    RCode code;
    std::uint16_t dst, a, b;
    std::uint32_t target;  // of a jump
    double c;              // the number of a folded operator
  };
  std::vector<ROp> ops;
  // Loaded into their registers before the first op runs. This is sound because no op writes to a
  // constant's register.
  std::vector<std::pair<std::uint16_t, double>> constants;
  std::vector<std::uint16_t> outputs;
};

// Walks the ops once, with a model of the stack in place of values: for each place the register
// that holds it and the kind of its value. A null result means only that the program must run
// stepwise, not that it is wrong.
std::shared_ptr<const Program::Compiled> Program::Compile(const std::vector<Op>& code, int inputCount) {
  struct Place {
    std::uint16_t reg;
    Kind kind;
    bool operator==(const Place&) const = default;
  };
  using State = std::vector<Place>;
  struct Edge {
    std::size_t jump;  // the compiled jump that takes it
    State state;
  };
  using ROp = Compiled::ROp;
  constexpr int kMax = limits::kMaxCalculatorStack;
  auto out = std::make_shared<Compiled>();
  const std::size_t n = code.size();
  // For each op, the jumps that land on it, each with the stack as it was at the jump.
  std::vector<std::vector<Edge>> incoming(n + 1);
  int registers = 0;
  bool ok = true;
  const auto fresh = [&]() -> std::uint16_t {
    if (registers >= kMaxRegisters) {
      // Running out does not return at once. The flag ends the loop before the next op, and the
      // unfinished form is dropped.
      ok = false;
      return 0;
    }
    return static_cast<std::uint16_t>(registers++);
  };
  const auto emit = [&](RCode c, std::uint16_t dst, std::uint16_t a, std::uint16_t b, double k = 0) {
    out->ops.push_back(ROp{c, dst, a, b, 0, k});
    return out->ops.size() - 1;
  };
  // The stack on the path that runs into the current op; it has no value after an unconditional
  // jump.
  std::optional<State> cur = State();
  // The inputs take registers 0 upward in order, and RunCompiled stores them there. Inputs are
  // reals in both ways of running.
  for (int k = 0; k < inputCount; ++k) cur->push_back({fresh(), Kind::kReal});
  const auto isNumber = [](const Place& p) { return p.kind != Kind::kBool; };

  // Goes one past the last op so that jumps to the end of the program are joined as well.
  for (std::size_t pc = 0; pc <= n && ok; ++pc) {
    if (!incoming[pc].empty()) {
      // Where paths meet: the same depth and kinds on each, or no compiled form.
      std::vector<const State*> states;
      if (cur) states.push_back(&*cur);
      for (const Edge& e : incoming[pc]) states.push_back(&e.state);
      const State& first = *states.front();
      State joined = first;
      bool moves = false;
      for (const State* s : states) {
        // For instance "{ dup } if" leaves one value more on one path than on the other, so the
        // depth after it depends on the run.
        if (s->size() != first.size()) return nullptr;
        for (std::size_t k = 0; k < first.size(); ++k) {
          if ((*s)[k].kind != first[k].kind) return nullptr;
          // The second condition lets a place get a shared register only once, however many paths
          // differ there.
          if ((*s)[k].reg != first[k].reg && joined[k].reg == first[k].reg) {
            joined[k].reg = fresh();
            moves = true;
          }
        }
      }
      const auto moveInto = [&](const State& s) {
        for (std::size_t k = 0; k < s.size(); ++k) {
          // The registers moved into are new and no path reads from them, so the order of the
          // moves does not matter.
          if (s[k].reg != joined[k].reg) emit(kRMove, joined[k].reg, s[k].reg, 0);
        }
      };
      std::vector<std::size_t> toEnd;
      if (!moves) {
        // All paths already agree on the registers, so the jumps go straight to the next op.
        for (const Edge& e : incoming[pc]) out->ops[e.jump].target = static_cast<std::uint32_t>(out->ops.size());
      } else {
        if (cur) {
          // Each path gets its own run of moves and then jumps over the others' moves. The jumps
          // that arrive are pointed at the start of their own run.
          moveInto(*cur);
          toEnd.push_back(emit(kRJump, 0, 0, 0));
        }
        for (const Edge& e : incoming[pc]) {
          out->ops[e.jump].target = static_cast<std::uint32_t>(out->ops.size());
          moveInto(e.state);
          toEnd.push_back(emit(kRJump, 0, 0, 0));
        }
        // The last path falls through to the end.
        out->ops.pop_back();
        toEnd.pop_back();
        // Their target is the first op after all the moves, known only now.
        for (std::size_t j : toEnd) out->ops[j].target = static_cast<std::uint32_t>(out->ops.size());
      }
      cur = std::move(joined);
      incoming[pc].clear();
    }
    if (pc == n || !ok) break;
    if (!cur) continue;  // no path reaches it
    State& st = *cur;
    const Op& op = code[pc];
    // The depth before the op. The cases below index from it, even after they have added places.
    const int d = static_cast<int>(st.size());
    const auto constant = [&](Kind kind, double value) {
      const std::uint16_t r = fresh();
      out->constants.push_back({r, value});
      st.push_back({r, kind});
    };
    // An operator of one or two numbers, its result a new register.
    const auto unary = [&](RCode c, Kind kind, double k = 0) {
      // The result goes to a new register and not back into the operand's, because after dup or
      // copy another place may name the same register and still need the old value.
      const std::uint16_t r = fresh();
      emit(c, r, st.back().reg, 0, k);
      st.back() = {r, kind};
    };
    const auto binary = [&](RCode c, Kind kind) {
      const std::uint16_t r = fresh();
      emit(c, r, st[d - 2].reg, st[d - 1].reg);
      st.pop_back();
      st.back() = {r, kind};
    };
    switch (op.code) {
      case kPushInt:
        if (d >= kMax) return nullptr;
        constant(Kind::kInt, op.integer);
        break;
      case kPushReal:
        if (d >= kMax) return nullptr;
        constant(Kind::kReal, op.real);
        break;
      case kPushBool:
        if (d >= kMax) return nullptr;
        constant(Kind::kBool, op.integer != 0 ? 1 : 0);
        break;
      case kJump:
        // The stack is saved with the jump for the join at its target. The op after it can then be
        // reached only by another jump.
        incoming[static_cast<std::size_t>(op.integer)].push_back({emit(kRJump, 0, 0, 0), st});
        cur.reset();
        break;
      case kJumpIfFalse: {
        if (d < 1 || st.back().kind != Kind::kBool) return nullptr;
        const std::uint16_t test = st.back().reg;
        // The boolean is popped before the stack is saved, as both the jump and the fall-through
        // have used it up.
        st.pop_back();
        incoming[static_cast<std::size_t>(op.integer)].push_back({emit(kRJumpIfFalse, 0, test, 0), st});
        break;
      }
      case kAbs:
      case kNeg:
        // Integers may leave 32 bits (the least one's negation).
        if (d < 1 || st.back().kind != Kind::kReal) return nullptr;
        unary(op.code == kAbs ? kRAbs : kRNeg, Kind::kReal);
        break;
      case kAdd:
      case kSub:
      case kMul:
        if (d < 2 || !isNumber(st[d - 1]) || !isNumber(st[d - 2])) return nullptr;
        // The result of two integers is an integer or, past 32 bits, a real. Its kind would depend
        // on the values, so it cannot be compiled. With one real operand the result is real in
        // both ways of running.
        if (st[d - 1].kind == Kind::kInt && st[d - 2].kind == Kind::kInt) return nullptr;
        binary(op.code == kAdd ? kRAdd : op.code == kSub ? kRSub : kRMul, Kind::kReal);
        break;
      case kDiv:
      case kAtan:
      case kExp:
        if (d < 2 || !isNumber(st[d - 1]) || !isNumber(st[d - 2])) return nullptr;
        binary(op.code == kDiv ? kRDiv : op.code == kAtan ? kRAtan : kRExp, Kind::kReal);
        break;
      case kSin:
      case kCos:
      case kLn:
      case kLog:
      case kSqrt:
        if (d < 1 || !isNumber(st.back())) return nullptr;
        unary(op.code == kSin ? kRSin : op.code == kCos ? kRCos : op.code == kLn ? kRLn : op.code == kLog ? kRLog : kRSqrt,
              Kind::kReal);
        break;
      case kCeiling:
      case kFloor:
      case kRound:
      case kTruncate:
        if (d < 1 || !isNumber(st.back())) return nullptr;
        // An integer is left as it is, so no op is emitted.
        if (st.back().kind == Kind::kReal) {
          unary(op.code == kCeiling ? kRCeiling : op.code == kFloor ? kRFloor : op.code == kRound ? kRRound : kRTruncate,
                Kind::kReal);
        }
        break;
      case kCvi:
        if (d < 1 || !isNumber(st.back())) return nullptr;
        if (st.back().kind == Kind::kReal) unary(kRCvi, Kind::kInt);
        break;
      case kCvr:
        if (d < 1 || !isNumber(st.back())) return nullptr;
        // Registers hold doubles, and a 32-bit integer is exact in one, so only the recorded kind
        // changes.
        st.back().kind = Kind::kReal;
        break;
      case kAnd:
      case kOr:
      case kXor:
        // Bitwise on integers is left to the stepwise run.
        if (d < 2 || st[d - 1].kind != Kind::kBool || st[d - 2].kind != Kind::kBool) return nullptr;
        binary(op.code == kAnd ? kRAnd : op.code == kOr ? kROr : kRXor, Kind::kBool);
        break;
      case kNot:
        if (d < 1 || st.back().kind != Kind::kBool) return nullptr;
        unary(kRNot, Kind::kBool);
        break;
      case kEq:
      case kNe:
        if (d < 2) return nullptr;
        // A boolean against a number has a fixed answer, so a constant replaces the comparison.
        if ((st[d - 1].kind == Kind::kBool) != (st[d - 2].kind == Kind::kBool)) {
          st.pop_back();
          st.pop_back();
          constant(Kind::kBool, op.code == kEq ? 0 : 1);
        } else {
          binary(op.code == kEq ? kREq : kRNe, Kind::kBool);
        }
        break;
      case kGe:
      case kGt:
      case kLe:
      case kLt:
        if (d < 2 || !isNumber(st[d - 1]) || !isNumber(st[d - 2])) return nullptr;
        binary(op.code == kGe ? kRGe : op.code == kGt ? kRGt : op.code == kLe ? kRLe : kRLt, Kind::kBool);
        break;
      case kDup:
        if (d < 1 || d >= kMax) return nullptr;
        // Two places now share one register and no op is emitted.
        st.push_back(st.back());
        break;
      case kExch:
        if (d < 2) return nullptr;
        std::swap(st[d - 1], st[d - 2]);
        break;
      case kPop:
        if (d < 1) return nullptr;
        st.pop_back();
        break;
      case kAddInt:
      case kSubInt:
      case kMulInt:
        // The literal is an integer, so an integer below it could lead past 32 bits, as for kAdd.
        // The depth limit counts the place the literal would have taken, here and in the folded
        // ops below.
        if (d >= kMax || d < 1 || st.back().kind != Kind::kReal) return nullptr;
        unary(op.code == kAddInt ? kRAddC : op.code == kSubInt ? kRSubC : kRMulC, Kind::kReal, op.integer);
        break;
      case kAddReal:
      case kSubReal:
      case kMulReal:
      case kDivBy:
        if (d >= kMax || d < 1 || !isNumber(st.back())) return nullptr;
        unary(op.code == kAddReal ? kRAddC : op.code == kSubReal ? kRSubC : op.code == kMulReal ? kRMulC : kRDivC,
              Kind::kReal, op.real);
        break;
      case kCopyN:
        if (d >= kMax || op.integer > d || d + op.integer > kMax) return nullptr;
        // d is the depth before the copies, so the index keeps pointing at the original values.
        for (int k = 0; k < op.integer; ++k) st.push_back(st[d - op.integer + k]);
        break;
      case kIndexN:
        if (d >= kMax || op.integer >= d) return nullptr;
        st.push_back(st[d - 1 - op.integer]);
        break;
      case kRollNJ: {
        const int count = op.integer;
        if (d + 2 > kMax || count > d) return nullptr;
        if (count == 0) break;
        const std::int32_t j = static_cast<std::int32_t>(op.real);
        const int shift = static_cast<int>(((static_cast<std::int64_t>(j) % count) + count) % count);
        // The same rotation as RollTop, on places instead of values. A shift of 0 makes the middle
        // the end and changes nothing.
        std::rotate(st.end() - count, st.end() - shift, st.end());
        break;
      }
      default:  // copy, index and roll of computed counts, idiv, mod, bitshift
        return nullptr;
    }
  }
  if (!ok || !cur) return nullptr;
  for (const Place& p : *cur) {
    // A boolean left as a result is an error, which the stepwise run reports.
    if (p.kind == Kind::kBool) return nullptr;
    out->outputs.push_back(p.reg);
  }
  return out;
}

// Returns false whenever it cannot vouch for the result. The outputs are written only after the
// last op, so the stepwise run starts from a clean state.
bool Program::RunCompiled(const double* inputs, int inputCount, double* outputs, int outputCount) const {
  if (inputCount < 1 || inputCount > kCompiledInputs || compiled_[inputCount] == nullptr) return false;
  const Compiled& c = *compiled_[inputCount];
  // A wrong number of results is left to Interpret, which fails with kErrCalculatorResult.
  if (outputCount != static_cast<int>(c.outputs.size())) return false;
  // Steps are not counted here, so a program longer than the budget goes to the run that counts
  // them.
  if (plain_.size() > limits::BudgetOf(limits::Budget::kCalculatorSteps)) return false;
  double r[kMaxRegisters];
  for (int k = 0; k < inputCount; ++k) {
    if (!std::isfinite(inputs[k])) return false;
    r[k] = inputs[k];
  }
  for (const auto& [reg, value] : c.constants) r[reg] = value;
  const Compiled::ROp* ops = c.ops.data();
  const std::size_t end = c.ops.size();
  for (std::size_t pc = 0; pc < end;) {
    const Compiled::ROp& op = ops[pc];
    // Read for every op, used or not. Unused operand fields are 0, and register 0 is set because
    // there is at least one input.
    const double a = r[op.a], b = r[op.b];
    double v;
    switch (op.code) {
      case kRJump: pc = op.target; continue;
      case kRJumpIfFalse: pc = a != 0 ? pc + 1 : op.target; continue;
      case kRMove: v = a; break;
      case kRAdd: v = a + b; break;
      case kRSub: v = a - b; break;
      case kRMul: v = a * b; break;
      case kRDiv:
        if (b == 0) return false;
        v = a / b;
        break;
      case kRAtan:
        if (a == 0 && b == 0) return false;
        v = Degrees(std::atan2(a, b));
        if (v < 0) v += 360.0;
        break;
      case kRExp:
        // Repeats the conditions of the stepwise kExp; giving up here leads that run to its error.
        if (a < 0 && b != std::floor(b)) return false;
        if (a == 0 && b < 0) return false;
        v = std::pow(a, b);
        break;
      case kRAddC: v = a + op.c; break;
      case kRSubC: v = a - op.c; break;
      case kRMulC: v = a * op.c; break;
      // Needs no test for zero, because Fuse folds only divisors that are not zero.
      case kRDivC: v = a / op.c; break;
      case kRAbs: v = std::fabs(a); break;
      case kRNeg: v = -a; break;
      case kRSin: v = std::sin(Radians(a)); break;
      case kRCos: v = std::cos(Radians(a)); break;
      case kRLn:
      case kRLog:
        if (a <= 0) return false;
        v = op.code == kRLn ? std::log(a) : std::log10(a);
        break;
      case kRSqrt:
        if (a < 0) return false;
        v = std::sqrt(a);
        break;
      case kRCeiling: v = std::ceil(a); break;
      case kRFloor: v = std::floor(a); break;
      case kRRound: v = RoundHalfUp(a); break;
      case kRTruncate: v = std::trunc(a); break;
      case kRCvi: {
        const double t = std::trunc(a);
        // Checked before the cast, which is undefined for a value outside the integer type.
        if (!(t >= INT32_MIN && t <= INT32_MAX)) return false;
        v = static_cast<double>(static_cast<std::int64_t>(t));  // -0.5 gives 0, not -0
        break;
      }
      // Booleans are 1.0 and 0.0 in registers.
      case kRAnd: v = (a != 0) && (b != 0); break;
      case kROr: v = (a != 0) || (b != 0); break;
      case kRXor: v = (a != 0) != (b != 0); break;
      case kRNot: v = a == 0; break;
      case kREq: v = a == b; break;
      case kRNe: v = a != b; break;
      case kRGe: v = a >= b; break;
      case kRGt: v = a > b; break;
      case kRLe: v = a <= b; break;
      case kRLt: v = a < b; break;
      default: return false;
    }
    // The counterpart of the test in PushReal. An overflow such as 1e308 times 10 gives up at
    // once, even if the value would later have been dropped.
    if (!std::isfinite(v)) return false;
    r[op.dst] = v;
    ++pc;
  }
  // Registers are listed from the bottom of the stack to the top, the order Interpret uses too.
  for (int k = 0; k < outputCount; ++k) outputs[k] = r[c.outputs[k]];
  return true;
}

void Program::Run(const double* inputs, int inputCount, double* outputs, int outputCount) const {
  if (RunCompiled(inputs, inputCount, outputs, outputCount)) return;
  Interpret(inputs, inputCount, outputs, outputCount);
}

// The reference for results and errors. Inputs are pushed in order, so the last one is on top when
// the program starts.
void Program::Interpret(const double* inputs, int inputCount, double* outputs, int outputCount) const {
  Machine machine;
  for (int k = 0; k < inputCount; ++k) machine.PushReal(inputs[k]);
  std::uint64_t steps = 0;
  const std::uint64_t budget = limits::BudgetOf(limits::Budget::kCalculatorSteps);
  // Jumps only go forward, so no run takes more steps than the code has;
  // under a smaller budget the steps are counted on the code as written.
  const bool counted = plain_.size() > budget;
  const std::vector<Op>& code = counted ? plain_ : code_;
  const std::size_t end = code.size();
  for (std::size_t pc = 0; pc < end;) {
    // Counts the steps taken, not the length: a long program passes if the branches it runs stay
    // within the budget.
    if (counted && ++steps > budget) Fail(kErrCalculatorTooLong);
    const Op& op = code[pc];
    if (op.code == kJump) {
      pc = static_cast<std::size_t>(op.integer);
      continue;
    }
    if (op.code == kJumpIfFalse) {
      pc = machine.PopBool() ? pc + 1 : static_cast<std::size_t>(op.integer);
      continue;
    }
    machine.Step(op);
    ++pc;
  }
  // The program must leave exactly the expected number of values; surplus ones are an error, not
  // ignored.
  if (machine.top_ != outputCount) Fail(kErrCalculatorResult);
  for (int k = 0; k < outputCount; ++k) {
    // The first output is the lowest value on the stack. Integers are given out as doubles.
    const Value& v = machine.stack_[k];
    if (v.type == Value::kBool) Fail(kErrCalculatorResult);
    outputs[k] = v.Number();
  }
}

}  // namespace kestrel::engine::calculator
