#pragma once
// Text helpers. Text is UTF-8 everywhere inside the program.
//
// Two families:
//  * byte-based 1-based helpers (Pos, Copy, Delete, Insert, Length) with the
//    runtime's clamping, for positional algorithms over ASCII text (digits,
//    codes, keys);
//  * code-point helpers (Utf8Length, Utf8Copy, ...) for human text, where a
//    size such as "up to 60 characters" counts characters, never bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// ---- 1-based, byte-based helpers (Delphi semantics) ----
// Position of the first `sub` in `s` at or after `offset` (1-based); 0 when absent or sub empty.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
// Last position (1-based) of `sub` in `s`, 0 when absent.
int LastPos(std::string_view sub, std::string_view s);
// Copy(s, index, count): index < 1 is taken as 1; count past the end is clamped; count <= 0 gives "".
std::string Copy(std::string_view s, int index, int count = 0x7fffffff);
// Delete(s, index, count) in place, with the same clamping; an index outside 1..Length does nothing.
void Delete(std::string& s, int index, int count);
// Insert(sub, s, index): index < 1 inserts at the start, past the end appends.
void Insert(std::string_view sub, std::string& s, int index);
inline int Length(std::string_view s) { return static_cast<int>(s.size()); }
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);

// Trim removes leading/trailing characters <= ' ' (control characters and blanks).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The same, as views into `s` (nothing copied).
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);

// a + b + c in one buffer (also keeps g++ 12's -Wrestrict false alarm on
// "literal" + std::string away).
std::string Concat(std::string_view a, std::string_view b, std::string_view c = {});

// ASCII-only case mapping (the runtime's UpperCase/LowerCase).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case mapping on code points for Latin letters (including accented Latin-1 ones): AnsiUpperCase.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);   // ASCII case-insensitive equality
int CompareText(std::string_view a, std::string_view b); // ASCII case-insensitive compare (<0, 0, >0)
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
// First position (0-based) of `sub` in `s` compared in ASCII upper case; npos when absent
// (0 for an empty sub).
size_t FindText(std::string_view s, std::string_view sub);
bool StartsStr(std::string_view prefix, std::string_view s);
bool EndsStr(std::string_view suffix, std::string_view s);

enum ReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags = rfReplaceAll);
std::string StringOfChar(char c, int count);
std::string DupeString(std::string_view s, int count);
std::string QuotedStr(std::string_view s, char quote = '\'');

// Split on a single-character separator; empty pieces are kept.
std::vector<std::string> Split(std::string_view s, char sep);
// The utility layer's splitter: pieces at ";", a piece that opens with a
// double quote running to the next one (the quotes dropped); a final ";"
// adds no empty piece.
std::vector<std::string> SplitToArray(std::string_view s);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

// Only the characters 0..9 of a text, in order.
std::string KeepDigits(std::string_view s);
// True when the text is non-empty and all digits.
bool IsAllDigits(std::string_view s);
// Text filled on the left with `fill` up to `width` (code points); a longer text keeps its first width characters.
std::string FillLeftToWidth(std::string_view s, int width, char fill = ' ');
// Text filled on the right with `fill` up to `width` (code points); a longer text keeps its first width characters.
std::string FillRightToWidth(std::string_view s, int width, char fill = ' ');
// The text after the first `start` up to the next `end`; empty when start is absent.
// When `end` is absent after start, the rest of the text.
std::string TextBetween(std::string_view s, std::string_view start, std::string_view end);

// ---- code points ----
// Number of code points (malformed bytes count as one each).
int Utf8Length(std::string_view s);
// 1-based copy by code points, with the same clamping as Copy.
std::string Utf8Copy(std::string_view s, int index, int count = 0x7fffffff);
std::u32string ToU32(std::string_view s);  // malformed bytes become U+FFFD
std::string FromU32(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t cp);
bool IsValidUtf8(std::string_view s);
// A code point that XML 1.0 allows in a document: tab, LF, CR, U+0020..U+D7FF,
// U+E000..U+FFFD, U+10000..U+10FFFF.
bool IsXmlChar(char32_t cp);
// Length of the well-formed UTF-8 sequence at s[i] holding a character that
// XML 1.0 allows; 0 when the bytes there are malformed or the character is
// one that XML forbids.
size_t XmlCharLength(std::string_view s, size_t i);
// 0-based position of the first byte that is not part of an XML 1.0
// character (see XmlCharLength); npos when every character is allowed.
size_t FindNonXmlChar(std::string_view s);

// Accented letters of code page 1252 folded to ASCII letters; every other
// character outside 8, 10, 13 and 32..126 becomes a blank.
std::string StripAccents(std::string_view s);
// Only the accent folding (other characters kept).
std::string FoldAccents(std::string_view s);
// A name as the printed documents show it: the accented Latin vowels, C, N and Y
// folded to their capital letters, ASCII letters upper-cased, digits, blanks,
// '-' and the characters of alsoKept kept, other ASCII characters dropped and
// any other character a blank.
std::string UpperAsciiName(std::string_view s, std::string_view alsoKept = {});

// Windows-1252 <-> UTF-8 (the only place the 8-bit code page exists in the program).
std::string Win1252ToUtf8(std::string_view s);
// Characters that code page 1252 cannot hold become '?'.
std::string Utf8ToWin1252(std::string_view s);

}  // namespace rtl
