/*
 * Pins the edge behaviour of the text helpers with literal inputs: clamped 1-based positions,
 * characters against bytes, ASCII against Latin case mapping, accent folding, code page 1252,
 * Base64 and the string list. The tests share no state, so they can run in any order. The accented
 * literals are test data themselves, so the counts hold only while they are compiled as UTF-8.
 */
#include <gtest/gtest.h>

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/text.h"

using namespace rtl;

TEST(OneBased, ClampsLikeTheRuntime) {
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", -5, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 3, 0), "");
  EXPECT_EQ(Copy("abcdef", 3, -1), "");
  EXPECT_EQ(Pos("cd", "abcdcd"), 3);
  EXPECT_EQ(Pos("cd", "abcdcd", 4), 5);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("a", "abc", 9), 0);
  std::string s = "abcdef";
  // Two characters remain from position 5, so the count of 10 is cut to 2.
  Delete(s, 5, 10);
  EXPECT_EQ(s, "abcd");
  // Unlike Copy, Delete does not move index 0 up to 1; the text stays whole.
  Delete(s, 0, 2);
  EXPECT_EQ(s, "abcd");
  Delete(s, 9, 2);
  EXPECT_EQ(s, "abcd");
  Insert("XY", s, 100);
  EXPECT_EQ(s, "abcdXY");
  Insert("_", s, 0);
  EXPECT_EQ(s, "_abcdXY");
  EXPECT_EQ(Trim("\t  a b \r\n"), "a b");
  EXPECT_EQ(TrimView("\t  a b \r\n"), "a b");
  // The literal is split because a hex escape takes in all hex digits that follow, and "a" is one.
  EXPECT_EQ(TrimLeftView(" \x01" "a "), "a ");
  // 0x7F lies above the blank, so trimming stops there, while 0x1F goes.
  EXPECT_EQ(TrimRightView(" a\x7f\x1f "), " a\x7f");
  EXPECT_EQ(TrimView(" \t\r\n"), "");
  EXPECT_EQ(RightStr("abc", 5), "abc");
}

TEST(CodePoints, CountAndCutCharactersNotBytes) {
  const std::string t = "Ação é ótima";  // 12 characters, 16 bytes
  EXPECT_EQ(Utf8Length(t), 12);
  EXPECT_EQ(Utf8Copy(t, 1, 4), "Ação");
  EXPECT_EQ(Utf8Copy(t, 6, 1), "é");
  EXPECT_EQ(Utf8Copy(t, 12, 5), "a");
  EXPECT_EQ(Utf8Copy(t, 13, 5), "");
  // "ção" is 3 characters in 5 bytes; a width counted in bytes would add no fill at all.
  EXPECT_EQ(FillLeftToWidth("ção", 5, '*'), "**ção");
  EXPECT_EQ(FillLeftToWidth("ações", 3), "açõ");
  EXPECT_EQ(FromU32(ToU32(t)), t);
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_EQ(Utf8Length("\xC3"), 1);
}

TEST(Case, AsciiAndLatin) {
  EXPECT_EQ(UpperCase("ação"), "AçãO");
  // "ÿ" is U+00FF and its capital is U+0178, outside Latin-1, so adding or taking 32 would not
  // reach it.
  EXPECT_EQ(AnsiUpperCase("ação ÿ"), "AÇÃO Ÿ");
  EXPECT_EQ(AnsiLowerCase("ÇÃO"), "ção");
  EXPECT_TRUE(SameText("NFe", "nfE"));
  EXPECT_FALSE(SameText("NFe", "NFes"));
  // ASCII case only; a first character without case is looked for as it stands.
  struct {
    const char* s;
    const char* sub;
    size_t pos;
  } const achados[] = {
      {"x<ide><NFE>", "<nfe>", 6}, {"<nfe><NFE>", "<NFE>", 0}, {"abcABC", "cab", 2},
      {"a<b", "<B", 1},            {"<Ç>", "<ç>", std::string_view::npos},
      {"ab", "abc", std::string_view::npos}, {"abc", "", 0}, {"", "", 0},
      {"aab", "AB", 1},            {"<a", "<ab", std::string_view::npos},
  };
  for (const auto& c : achados) EXPECT_EQ(FindText(c.s, c.sub), c.pos) << c.s << " / " << c.sub;
  EXPECT_TRUE(ContainsText("Rejeição: DUPLICIDADE", "duplicidade"));
  EXPECT_TRUE(ContainsText("abc", ""));
  EXPECT_FALSE(ContainsText("abc", "abcd"));
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
  // Without rfIgnoreCase the capital X is passed over, and the first small x is the one replaced.
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfNone), "aXb-c");
}

TEST(Accents, FoldAndStrip) {
  // The dash is one character in three bytes and gives one blank; with the blanks around it, three
  // stand in a row.
  EXPECT_EQ(StripAccents("São Paulo – Ç\x01\tZ"), "Sao Paulo   C  Z");
  EXPECT_EQ(StripAccents("a\r\nb"), "a\r\nb");
  EXPECT_EQ(FoldAccents("Açaí – ok"), "Acai – ok");
}

TEST(Accents, UpperAsciiName) {
  // The apostrophe and the full stop vanish, while the dash, not being ASCII, leaves a blank.
  EXPECT_EQ(UpperAsciiName("São João d'Aliança – Sta. Rita"), "SAO JOAO DALIANCA   STA RITA");
  EXPECT_EQ(UpperAsciiName("São João d'Aliança", "'"), "SAO JOAO D'ALIANCA");
  EXPECT_EQ(UpperAsciiName("Ýpsilon-ÿ Ω 12"), "YPSILON-Y   12");
}

TEST(CodePage1252, RoundTrip) {
  const std::string utf8 = "Preço € “x” ção";
  std::string ansi = Utf8ToWin1252(utf8);
  EXPECT_EQ(ansi, "Pre\xE7o \x80 \x93x\x94 \xE7\xE3o");
  EXPECT_EQ(Win1252ToUtf8(ansi), utf8);
  EXPECT_EQ(Utf8ToWin1252("日"), "?");
}

TEST(Helpers, DigitsAndBetween) {
  EXPECT_EQ(KeepDigits("12.345.678/0001-95"), "12345678000195");
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_EQ(TextBetween("<a>x</a>", "<a>", "</a>"), "x");
  EXPECT_EQ(TextBetween("abc", "<a>", "</a>"), "");
}

TEST(Base64, RoundTripAndErrors) {
  // The last sample holds a NUL, so its length is passed; otherwise the string would end before
  // its first byte.
  for (std::string s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"), std::string("foob"), std::string("fooba"), std::string("foobar"), std::string("\0\xff\x10", 3)})
    EXPECT_EQ(DecodeBase64(EncodeBase64(s)), s);
  EXPECT_EQ(EncodeBase64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar");
  EXPECT_THROW(DecodeBase64("Zm9v*"), Exception);
}

TEST(StringListType, TextAndValues) {
  TStringList l;
  l.SetText("a=1\r\nb=2\nc");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Values("B"), "2");
  EXPECT_EQ(l.Text(), "a=1\r\nb=2\r\nc\r\n");
  EXPECT_THROW(l[3], Exception);
}
