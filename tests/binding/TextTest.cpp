// The engine's text objects, through their slots as the library calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"

namespace kestrel {
namespace {

namespace ASExtra = binding::ASExtra;

// Runs the call inside an EngineExceptionFrame and gives the error code it raised, or 0 if it
// raised none. Other exceptions pass through, so a test can't mistake them for an engine error.
ASErrorCode ErrorOf(const std::function<void()>& call) {
  try {
    EngineExceptionFrame frame;
    call();
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    return e.errorCode;
  }
  return 0;
}

// A block the engine handed over, as bytes; given back.
std::string TakeBlock(char* block, std::size_t size) {
  // The bytes are copied before the block goes back. The block carries no length, so the caller
  // must know how much of it may be read.
  std::string bytes(block, size);
  binding::OrbiSupport::Free(block);
  return bytes;
}

// Every test must leave as many text objects and memory blocks as it found. The library is a
// member, so the engine has started before SetUp takes the two counts.
class TextObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    texts = test::LiveTextObjects();
    blocks = test::LiveMemoryBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(test::LiveTextObjects(), texts);
    EXPECT_EQ(test::LiveMemoryBlocks(), blocks);
  }
  CLibrary library;
  long texts = 0;
  long blocks = 0;
};

TEST_F(TextObjects, UnitsInAndOutInEitherLayout) {
  EngineExceptionFrame frame;
  // Four units, as the last character needs the surrogate pair D83D DE00. With the NUL that makes
  // five units or ten bytes, the size read back below.
  const char16_t units[] = u"A\u0416\U0001F600";
  const ASText host = ASExtra::TextFromUnicode(units, kTextUTF16HostEndian);
  EXPECT_EQ(std::u16string(ASExtra::TextUnicode(host)), units);
  EXPECT_EQ(TakeBlock(ASExtra::TextUnicodeCopy(host, kTextUTF16BigEndian), 10),
            std::string("\x00\x41\x04\x16\xD8\x3D\xDE\x00\x00\x00", 10));  // with its NUL unit
  char16_t back[5] = {};
  char* copy = ASExtra::TextUnicodeCopy(host, kTextUTF16HostEndian);
  std::memcpy(back, copy, sizeof back);
  binding::OrbiSupport::Free(copy);
  EXPECT_EQ(std::u16string(back), units);

  // Sized input keeps NUL units; big-endian input is read high byte first.
  const ASText sized = ASExtra::TextFromSizedUnicode("\x00\x41\x00\x00\x00\x42", kTextUTF16BigEndian, 6);
  EXPECT_EQ(TakeBlock(ASExtra::TextUnicodeCopy(sized, kTextUTF16BigEndian), 6), std::string("\x00\x41\x00\x00\x00\x42", 6));
  // TextUnicode is read up to its first NUL, so only the A shows, though the text holds three
  // units.
  EXPECT_EQ(std::u16string(ASExtra::TextUnicode(sized)), u"A");

  // A copy replaces the target's text; copying a text onto itself is harmless.
  const ASText target = ASExtra::NewText();
  ASExtra::TextCopy(target, host);
  ASExtra::TextCopy(target, target);
  EXPECT_EQ(std::u16string(ASExtra::TextUnicode(target)), units);
  for (ASText t : {host, sized, target}) ASExtra::DestroyText(t);
}

TEST_F(TextObjects, PDFDocEncodingBothWays) {
  EngineExceptionFrame frame;
  // Every defined code reads as a character that writes back as the same code.
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x7F && b != 0x9F && b != 0xAD) all.push_back(static_cast<char>(b));
  }
  const ASText text = ASExtra::TextFromPDFText(all.data(), static_cast<ASInt32>(all.size()));
  ASInt32 length = -1;
  char* encoded = ASExtra::TextPDFDocCopy(text, &length);
  EXPECT_EQ(length, static_cast<ASInt32>(all.size()));
  // The block has a NUL after the text that length does not count, hence one byte more is read.
  EXPECT_EQ(TakeBlock(encoded, all.size() + 1), all + '\0');

  // The undefined codes read as U+FFFD, which writes back as '?'.
  const ASText undefined = ASExtra::TextFromPDFText("\x7F\x9F\xAD", 3);
  EXPECT_EQ(std::u16string(ASExtra::TextUnicode(undefined)), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(TakeBlock(ASExtra::TextPDFDocCopy(undefined, &length), 3), "???");
  for (ASText t : {text, undefined}) ASExtra::DestroyText(t);
}

TEST_F(TextObjects, BadHandlesAndArgumentsAreRefused) {
  ASText dead = nullptr;
  // The handle is made and destroyed inside ErrorOf to get an engine frame. This must succeed, or
  // the checks of the dead handle below would mean nothing.
  ASSERT_EQ(ErrorOf([&] {
              dead = ASExtra::NewText();
              ASExtra::DestroyText(dead);
            }),
            0);
  EXPECT_EQ(ErrorOf([&] { ASExtra::TextUnicode(dead); }), kErrBadParameter);  // never reused
  EXPECT_EQ(ErrorOf([&] { ASExtra::DestroyText(dead); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { ASExtra::TextCopy(dead, dead); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([] { ASExtra::TextFromUnicode(nullptr, kTextUTF16HostEndian); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([] { ASExtra::TextFromUnicode(u"x", 7); }), kErrBadParameter);
  // Sizes are in bytes: 3 would end in the middle of a two-byte unit.
  EXPECT_EQ(ErrorOf([] { ASExtra::TextFromSizedUnicode(u"x", kTextUTF16HostEndian, 3); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([] { ASExtra::TextFromSizedUnicode(nullptr, kTextUTF16HostEndian, 2); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([] { ASExtra::TextFromPDFText("x", -1); }), kErrBadParameter);
  // The dead handle is refused with a null length pointer too.
  EXPECT_EQ(ErrorOf([&] { ASExtra::TextPDFDocCopy(dead, nullptr); }), kErrBadParameter);
}

}  // namespace
}  // namespace kestrel
