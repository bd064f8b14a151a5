/*
 * Small exports, written like the library's own, run their bodies through frame::Standard,
 * Library, Plain and Vector, and the tests check what .NET would receive. When a body fails, the
 * export returns zero or null, and the failure waits in the test host as a pending exception until
 * ExpectPending or TakePending collects it. Objects arrive sideways too: a dispatch hands them to
 * a factory callback, and the host holds them as proxies. Callbacks and engine hooks are shared
 * state, so the fixture puts them back before and after a test. Several tests keep a CLibrary
 * alive on their thread; one does without it on purpose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/RegistrationExports.h"
#include "tests/host/Host.h"
#include "win/OleStrings.h"
#include "win/TestHooks.h"

namespace frame = kestrel::interop::frame;
using host::Kind;
using kestrel::interop::FactoryClass;

// Exports of a small test class, written as the library's own are.
namespace {

struct CWidget {
  int value = 0;
  std::u16string name;
};

// The values cross the exports as int and are cast back, so their order is free. A new one needs
// its own case in ThrowAs: without it the switch does nothing and Test_Throw returns 1, as it does
// for None.
enum class Throw { None, InvalidArgument, DomainError, Overflow, OutOfRange, LengthError, Runtime, Logic, Library,
                   PageIndex, NotStandard, Engine, BadAlloc };

// invalid_argument, domain_error, out_of_range and length_error derive from logic_error, and
// overflow_error from runtime_error. A frame that caught the base class first would report these
// as Application, so the mix also tests the order in which a frame tries its handlers.
void ThrowAs(Throw kind) {
  switch (kind) {
    case Throw::None: return;
    case Throw::InvalidArgument: throw std::invalid_argument("bad argument");
    case Throw::DomainError: throw std::domain_error("bad domain");
    case Throw::Overflow: throw std::overflow_error("too big");
    case Throw::OutOfRange: throw std::out_of_range("no such index");
    case Throw::LengthError: throw std::length_error("too long");
    case Throw::Runtime: throw std::runtime_error("went wrong");
    case Throw::Logic: throw std::logic_error("illogical");
    // The euro sign has a one-byte form, 0x80 in Windows code page 1252, while U+4E2D has none.
    // The narrow message is therefore expected to hold \x80 for the first and ? for the second,
    // while the wide title and info keep both characters.
    case Throw::Library: throw kestrel::framework::KestrelLibraryError(-7, u"Title \u20AC", u"extra \u4E2D", u"fallback");
    case Throw::PageIndex: throw kestrel::framework::PageIndexRangeError("page 9");
    case Throw::NotStandard: throw 42;
    case Throw::BadAlloc: throw std::bad_alloc();
    case Throw::Engine: kestrel::binding::Core::RaiseError(kestrel::kErrNoMemory);
  }
}

}  // namespace

KESTREL_EXPORT int Test_Widget_Value_get(CWidget* self) {
  return frame::Standard({frame::ConstSelf(self, "CWidget")}, [&] { return self->value; });
}

// The guards stand in parameter order because the first null one decides the message, and the kind
// of guard decides its wording. The body runs after they pass, so it can read text[0]; with 1 in
// other, 2 in byValue and the text A it stores 1 + 2 + 65 = 68.
KESTREL_EXPORT void Test_Widget_Copy(CWidget* self, CWidget* other, CWidget* byValue, win::BSTR text) {
  frame::Standard({frame::Self(self, "CWidget"), frame::ConstRef(other, "CWidget"), frame::Value(byValue, "CWidget"),
                   frame::String(text)},
                  [&] { self->value = other->value + byValue->value + static_cast<int>(text[0]); });
}

KESTREL_EXPORT int Test_Throw(int kind) {
  return frame::Standard({}, [&] {
    ThrowAs(static_cast<Throw>(kind));
    return 1;
  });
}

KESTREL_EXPORT void Test_ThrowLibraryVariant(int kind) {
  frame::Library({}, [&] { ThrowAs(static_cast<Throw>(kind)); });
}

KESTREL_EXPORT int Test_ThrowPlain(int kind) {
  return frame::Plain({}, [&] {
    ThrowAs(static_cast<Throw>(kind));
    return 1;
  });
}

// The vector frame treats these two differently from frame::Standard. out_of_range becomes
// ArgumentOutOfRange with a null message and its text in the second string, not IndexOutOfRange;
// invalid_argument becomes Argument with its text as the message, not ArgumentOutOfRange.
KESTREL_EXPORT void Test_ThrowVector(int which) {
  frame::Vector({}, [&] {
    if (which == 0) throw std::out_of_range("index");
    throw std::invalid_argument("invalid range");
  });
}

// A body during which a delegate failed: what the failure caused on the way
// out (a swallowed throw, another error, a normal return) gives way to it.
// A nested export's failure is its own.
KESTREL_EXPORT int Test_DelegateFails(int then) {
  return frame::Standard({}, [&] {
    try {
      // Notes the failure for the enclosing export, then throws. Catching the throw does not undo
      // the note, and the note is what settles the export's result and exception.
      kestrel::interop::FailDelegate(kestrel::interop::ArgumentExceptionCode::ArgumentNull, "delegate gave null");
    } catch (const kestrel::interop::DelegateFailure&) {
      // As a file procedure swallows it into an error code.
    }
    if (then == 1) throw std::runtime_error("The file is not a PDF document");
    if (then == 2) ThrowAs(Throw::Engine);
    return 7;
  });
}

// The inner frame turns its failure into a pending exception and a result of 0. The outer body
// carries on and returns 5, which shows that a failure belongs to one frame and does not leak
// outwards.
KESTREL_EXPORT int Test_NestedDelegateFails() {
  return frame::Standard({}, [] {
    Test_DelegateFails(0);
    return 5;
  });
}

KESTREL_EXPORT win::BSTR Test_Widget_Name_get(CWidget* self) {
  // ToBstr converts the result while the frame is still in charge, so a BSTR that cannot be
  // allocated becomes an OutOfMemory exception and a null result.
  return frame::Standard({frame::ConstSelf(self, "CWidget")}, [&] { return self->name; }, frame::ToBstr{});
}

KESTREL_EXPORT void Test_Widget_Name_set(CWidget* self, win::BSTR name) {
  frame::Standard({frame::Self(self, "CWidget"), frame::String(name)},
                  [&] { self->name = kestrel::interop::BstrToWString(name); });
}

// A member that takes its string by pointer: null stays null.
KESTREL_EXPORT int Test_OptionalLength(win::BSTR text) {
  // There is no String guard, in contrast to Test_Widget_Name_set, because null has to reach the
  // body. It gives -1, which cannot be taken for a length.
  return frame::Standard({}, [&] {
    auto value = kestrel::interop::BstrToOptionalWString(text);
    return value ? static_cast<int>(value->size()) : -1;
  });
}

KESTREL_EXPORT void* Test_NarrowName() {
  return frame::Standard({}, [] { return std::string("15.0.4P3d"); }, frame::ToNetString{});
}

KESTREL_EXPORT int Test_ReachEngine() {
  return frame::Standard({}, [] { return static_cast<int>(kestrel::binding::Core::AtomFromString("x")); });
}

// A polymorphic family for the dispatch.
namespace {

// The virtual destructor lets Test_DeleteShape free a subclass through CShape*, and it makes the
// classes polymorphic, which finding an object's exact type at run time requires.
struct CShape {
  virtual ~CShape() = default;
};
struct CCircle : CShape {};
struct CSquare : CShape {};
struct CRoundedSquare : CSquare {};  // not listed: goes to the base

// CShape has no entry, since its class is the separate fallback argument in Test_MakeShape. A
// subclass added without an entry still gets a proxy, but one of the base class.
constexpr kestrel::interop::FamilyMember<CShape> kShapes[] = {
    kestrel::interop::Member<CShape, CCircle>(FactoryClass::CircleAnnotation),
    kestrel::interop::Member<CShape, CSquare>(FactoryClass::SquareAnnotation),
};

}  // namespace

KESTREL_EXPORT int Test_MakeShape(int which) {
  return frame::Standard({}, [&] {
    std::unique_ptr<CShape> shape;
    if (which == 1) shape = std::make_unique<CCircle>();
    if (which == 2) shape = std::make_unique<CSquare>();
    if (which == 3) shape = std::make_unique<CRoundedSquare>();
    if (which == 4) shape = std::make_unique<CShape>();
    // release() gives up ownership, so the object must end up with someone: the proxy made for it,
    // or the dispatch, which frees it when no factory is registered. When which is 0 the pointer
    // is null and no proxy is made.
    return kestrel::interop::DispatchFamily(shape.release(), kestrel::interop::kOwned, FactoryClass::Annotation, kShapes);
  });
}

KESTREL_EXPORT void Test_DeleteShape(CShape* shape) { delete shape; }

KESTREL_UPCAST(TestCircle, CCircle, CShape)

namespace {

class ExportFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    // One deleter serves the three classes, since the virtual destructor finds the right one. The
    // cast from void* is valid because what the proxies hold began as a CShape*.
    for (FactoryClass cls : {FactoryClass::CircleAnnotation, FactoryClass::SquareAnnotation, FactoryClass::Annotation}) {
      host::SetDeleter(cls, [](void* p) { Test_DeleteShape(static_cast<CShape*>(p)); });
    }
  }
  // Proxies go first, while the deleters from SetUp are in place. Install runs again because
  // UnregisteredCallbacksAreNotCalled leaves null callbacks behind, which later tests in the
  // process would inherit.
  void TearDown() override {
    host::ReleaseProxies();
    host::Install();
    kestrel::test::ResetHooks();
  }
};

TEST_F(ExportFrame, NullArgumentsGiveTheirMessagesAndOpenNoFrame) {
  kestrel::CLibrary library;
  // Were a frame opened, this fault would fire.
  kestrel::test::RaiseAtNextCall("Core", 0x08, kestrel::kErrGeneral);
  EXPECT_EQ(Test_Widget_Value_get(nullptr), 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CWidget const *", std::optional<std::string>());
  // Opening a frame spends the fault. Had the export opened one before checking its argument, the
  // fault would be gone and nothing would throw here.
  EXPECT_THROW(kestrel::EngineExceptionFrame(), std::runtime_error);  // the fault is still armed

  CWidget w, other, value;
  host::Bstr text(u"A");
  struct Case {
    CWidget* self;
    CWidget* other;
    CWidget* value;
    win::BSTR text;
    const char* message;
  } cases[] = {
      {nullptr, &other, &value, text, "Attempt to dereference null CWidget *"},
      {&w, nullptr, &value, text, "CWidget const & type is null"},
      {&w, &other, nullptr, text, "Attempt to dereference null CWidget"},
      {&w, &other, &value, nullptr, "null string"},
      {nullptr, nullptr, nullptr, nullptr, "Attempt to dereference null CWidget *"},  // the first one wins
  };
  for (const auto& c : cases) {
    Test_Widget_Copy(c.self, c.other, c.value, c.text);
    host::ExpectPending(Kind::ArgumentNull, c.message, std::optional<std::string>());
  }
  other.value = 1;
  value.value = 2;
  Test_Widget_Copy(&w, &other, &value, text);
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(w.value, 1 + 2 + 'A');
}

TEST_F(ExportFrame, ExceptionsReachTheirCallbacksInOrder) {
  kestrel::CLibrary library;
  const long bstrs = win::test::LiveBstrCount();
  struct Case {
    Throw kind;
    Kind expected;
    const char* message;
  } cases[] = {
      {Throw::InvalidArgument, Kind::ArgumentOutOfRange, "bad argument"},
      {Throw::DomainError, Kind::ArgumentOutOfRange, "bad domain"},
      {Throw::Overflow, Kind::Overflow, "too big"},
      {Throw::OutOfRange, Kind::IndexOutOfRange, "no such index"},
      {Throw::LengthError, Kind::IndexOutOfRange, "too long"},
      {Throw::Runtime, Kind::Application, "went wrong"},
      {Throw::Logic, Kind::Application, "illogical"},
      {Throw::PageIndex, Kind::Application, "page 9"},
      {Throw::NotStandard, Kind::Application, "Unknown exception"},
      {Throw::BadAlloc, Kind::OutOfMemory, "std::bad_alloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Test_Throw(static_cast<int>(c.kind)), 0);
    host::ExpectPending(c.expected, c.message);
  }
  EXPECT_EQ(Test_Throw(static_cast<int>(Throw::None)), 1);
  EXPECT_TRUE(host::NoPending());

  EXPECT_EQ(Test_Throw(static_cast<int>(Throw::Library)), 0);
  const host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.kind, Kind::Library);
  EXPECT_EQ(p.message, "Title \x80: Unknown, Error number: -7, Additional information: extra ?");
  EXPECT_EQ(p.code, -7);
  EXPECT_EQ(p.title, u"Title \u20AC");
  EXPECT_EQ(p.info, u"extra \u4E2D");
  EXPECT_EQ(win::test::LiveBstrCount(), bstrs);  // both BSTRs were freed

  // The second BSTR cannot be made: the first is freed, and .NET hears of
  // the shortage alone.
  win::test::FailBstrAllocationAfter(1);
  // With a setting of 1 the first BSTR is made and the second fails; with 0, further down, the
  // first one fails already.
  EXPECT_EQ(Test_Throw(static_cast<int>(Throw::Library)), 0);
  win::test::FailBstrAllocationAfter(-1);
  host::ExpectPending(Kind::OutOfMemory, "std::bad_alloc");
  EXPECT_EQ(win::test::LiveBstrCount(), bstrs);
  // So does a result that cannot be made.
  CWidget widget;
  win::test::FailBstrAllocationAfter(0);
  EXPECT_EQ(Test_Widget_Name_get(&widget), nullptr);
  win::test::FailBstrAllocationAfter(-1);
  host::ExpectPending(Kind::OutOfMemory, "std::bad_alloc");
}

TEST_F(ExportFrame, AFailedDelegateEndsTheExportWithItsExceptionAlone) {
  kestrel::CLibrary library;
  for (const int then : {0, 1, 2}) {
    SCOPED_TRACE(then);
    EXPECT_EQ(Test_DelegateFails(then), 0);
    host::ExpectPending(Kind::ArgumentNull, "delegate gave null");
  }
  // A nested export reports its own; the outer one goes on.
  EXPECT_EQ(Test_NestedDelegateFails(), 5);
  host::ExpectPending(Kind::ArgumentNull, "delegate gave null");
  // Outside any export the failure is raised at once.
  EXPECT_THROW(kestrel::interop::FailDelegate(kestrel::interop::ArgumentExceptionCode::ArgumentNull, "alone"),
               kestrel::interop::DelegateFailure);
  host::ExpectPending(Kind::ArgumentNull, "alone");
}

TEST_F(ExportFrame, EngineErrorBecomesTheLibraryException) {
  kestrel::CLibrary library;
  // An engine error leaves through the frame it was raised in. Equal depths before and after show
  // that this frame was taken off the stack, so a later error will not be sent to a dead one.
  const int depth = kestrel::test::FrameDepth();
  EXPECT_EQ(Test_Throw(static_cast<int>(Throw::Engine)), 0);
  const host::Pending p = host::ExpectPending(Kind::Library, "Kestrel Library Error: Out of memory. Error number: 1073741826");
  EXPECT_EQ(p.code, kestrel::kErrNoMemory);
  EXPECT_EQ(p.title, u"Kestrel Library Error");
  EXPECT_EQ(p.info, u"");
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);
}

TEST_F(ExportFrame, VariantsHandleTheirOwnShare) {
  kestrel::CLibrary library;
  Test_ThrowLibraryVariant(static_cast<int>(Throw::Library));
  host::ExpectPending(Kind::Application, "Title \x80: Unknown, Error number: -7, Additional information: extra ?");
  // Plain exports have no handlers of their own, but nothing escapes them.
  EXPECT_EQ(Test_ThrowPlain(static_cast<int>(Throw::Runtime)), 0);
  host::ExpectPending(Kind::Application, "went wrong");
  EXPECT_EQ(Test_ThrowPlain(static_cast<int>(Throw::BadAlloc)), 0);
  host::ExpectPending(Kind::OutOfMemory, "std::bad_alloc");
  Test_ThrowVector(0);
  EXPECT_TRUE(host::ExpectPending(Kind::ArgumentOutOfRange, "", std::optional<std::string>("index")).nullMessage);
  Test_ThrowVector(1);
  host::ExpectPending(Kind::Argument, "invalid range", std::optional<std::string>(""));
}

TEST_F(ExportFrame, WithoutALibraryTheEngineIsOutOfReach) {
  // A library serves the thread that made it, so a new thread is sure to have none, whatever ran
  // before on the test's own thread.
  std::thread([] {
    EXPECT_EQ(Test_ReachEngine(), 0);
    host::ExpectPending(Kind::Application, "The Kestrel Library is not initialized on the current thread.");
  }).join();
}

TEST_F(ExportFrame, StringsCrossAsBstrs) {
  const long bstrs = win::test::LiveBstrCount();
  CWidget w;
  // The length 7 counts n, a, the null, m, e, the space and U+4E2D. Without it the constructor
  // would stop at the null and the name would be just na.
  host::Bstr name(std::u16string(u"na\0me \u4E2D", 7));
  Test_Widget_Name_set(&w, name);
  EXPECT_EQ(w.name, std::u16string(u"na\0me \u4E2D", 7));
  EXPECT_EQ(host::TakeBstr(Test_Widget_Name_get(&w)), w.name);
  w.name.clear();
  win::BSTR empty = Test_Widget_Name_get(&w);
  ASSERT_NE(empty, nullptr);  // an empty string is an empty BSTR, not null
  EXPECT_EQ(host::TakeBstr(empty), u"");
  EXPECT_EQ(Test_Widget_Name_get(nullptr), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CWidget const *");

  EXPECT_EQ(Test_OptionalLength(nullptr), -1);
  host::Bstr abc(u"abc");
  EXPECT_EQ(Test_OptionalLength(abc), 3);
  EXPECT_EQ(host::StringResult(Test_NarrowName()), "15.0.4P3d");
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(win::test::LiveBstrCount(), bstrs + 2);  // the two arguments above, still alive
}

TEST_F(ExportFrame, ExactTypeDispatch) {
  struct Case {
    int which;
    FactoryClass cls;
  } cases[] = {
      {1, FactoryClass::CircleAnnotation},
      {2, FactoryClass::SquareAnnotation},
      {3, FactoryClass::Annotation},  // a subclass of a listed class is not that class
      {4, FactoryClass::Annotation},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Test_MakeShape(c.which), 0);
    host::ExpectProxy(c.cls, kestrel::interop::kOwned);
  }
  EXPECT_EQ(Test_MakeShape(0), 0);  // null: nothing
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_TRUE(host::NoPending());

  CCircle circle;
  EXPECT_EQ(CSharp_TestCircleUpcast(&circle), static_cast<CShape*>(&circle));
  EXPECT_EQ(static_cast<void*>(CSharp_TestCircleUpcast(&circle)), static_cast<void*>(&circle));
}

TEST_F(ExportFrame, UnregisteredCallbacksAreNotCalled) {
  win::test::CaptureDebugOutput(true);
  SWIGRegisterCircleAnnotationObjectFactoryCallback_Kestrel(nullptr);
  EXPECT_EQ(Test_MakeShape(1), 0);  // freed here rather than leaked
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(win::test::TakeDebugOutput(), "Kestrel: no factory callback is registered for CircleAnnotation\n");

  // Eleven nulls leave the frame with no exception callback to call. The export must still return
  // 0, and the failure shows up in the debug output instead of as a pending exception.
  SWIGRegisterExceptionCallbacks_Kestrel(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
  EXPECT_EQ(Test_Throw(static_cast<int>(Throw::Runtime)), 0);
  EXPECT_EQ(win::test::TakeDebugOutput(), "Kestrel: no exception callback is registered\n");
  win::test::CaptureDebugOutput(false);
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
