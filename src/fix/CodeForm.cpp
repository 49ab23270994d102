/*
 * Rewrites the postal code in a field (code page 932 or UTF-8) so the new code keeps the field's
 * own look, and finds the form most of a book's postal-code fields share. Each character is read
 * as an ASCII, full-width or kanji digit, or as no digit. RewriteCode scans the field once for its
 * first digit, its last digit and the gap after the first run, then rebuilds the field around the
 * new digits. WriteCodeInForm reads its result back with NormalisePostalCode and falls back to
 * "NNN-NNNN" when the result does not read as the code. CommonCodeForm groups fields by a key that
 * hides their digits.
 */
#include "fix/CodeForm.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

enum class DigitKind : std::uint8_t { None, Ascii, Wide, Kanji };

// One character of a field: its length in bytes, and the digit it is, if any.
struct FieldChar {
  std::size_t Length = 1;
  DigitKind Kind = DigitKind::None;
  int Value = 0;
};

// 〇 一 二 三 四 五 六 七 八 九.
constexpr char32_t KanjiUnicode[10] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                       0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};

// A full-width digit is lead 0x82 with trail 0x4F to 0x58, so ０ (0x82 0x4F) gives 0. A kanji
// numeral is matched by its whole two-byte code against KanjiNumeralsCp932.
FieldChar ReadCp932Char(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (CharLength(s, i) == 1) {
    if (lead >= '0' && lead <= '9') return {1, DigitKind::Ascii, lead - '0'};
    return {};
  }
  const auto trail = static_cast<unsigned char>(s[i + 1]);
  if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) return {2, DigitKind::Wide, trail - 0x4F};
  const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
  for (int d = 0; d < 10; ++d) {
    if (KanjiNumeralsCp932[d] == code) return {2, DigitKind::Kanji, d};
  }
  // A pair that is no character keeps a digit second byte, as NormalisePostalCode reads it.
  if (trail >= '0' && trail <= '9') return {2, DigitKind::Ascii, trail - '0'};
  return {2};
}

// The length comes from the lead byte alone. A sequence cut off by the end of the field, or a
// stray continuation byte, counts as one byte that is no digit.
FieldChar ReadUtf8Char(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead >= '0' && lead <= '9') return {1, DigitKind::Ascii, lead - '0'};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || i + length > s.size()) return {};
  // 0x7F >> length keeps the lead byte's payload bits. For "０" (EF BC 90) this gives 0x0F, then
  // 0x3FC, then 0xFF10, which is Wide 0.
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // A malformed sequence is a byte of its own, which is never a digit.
    if ((b & 0xC0) != 0x80) return {};
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp >= 0xFF10 && cp <= 0xFF19) return {length, DigitKind::Wide, static_cast<int>(cp - 0xFF10)};
  for (int d = 0; d < 10; ++d) {
    if (KanjiUnicode[d] == cp) return {length, DigitKind::Kanji, d};
  }
  return {length};
}

FieldChar ReadChar(std::string_view s, std::size_t i, FieldBytes bytes) {
  return bytes == FieldBytes::Cp932 ? ReadCp932Char(s, i) : ReadUtf8Char(s, i);
}

// None writes ASCII. RewriteCode never passes it, because `kind` is set from the first digit
// found.
void AppendDigit(std::string& out, DigitKind kind, int d, FieldBytes bytes) {
  switch (kind) {
    case DigitKind::None:
    case DigitKind::Ascii:
      out.push_back(static_cast<char>('0' + d));
      return;
    case DigitKind::Wide:
      if (bytes == FieldBytes::Cp932) {
        out.push_back('\x82');
        out.push_back(static_cast<char>(0x4F + d));
      } else {
        AppendUtf8(out, 0xFF10 + static_cast<char32_t>(d));
      }
      return;
    case DigitKind::Kanji:
      if (bytes == FieldBytes::Cp932) {
        out.push_back(static_cast<char>(KanjiNumeralsCp932[d] >> 8));
        out.push_back(static_cast<char>(KanjiNumeralsCp932[d] & 0xFF));
      } else {
        AppendUtf8(out, KanjiUnicode[d]);
      }
      return;
  }
}

void AppendDigits(std::string& out, std::string_view digits, DigitKind kind, FieldBytes bytes) {
  for (const char c : digits) AppendDigit(out, kind, c - '0', bytes);
}

// "0600042" becomes "060-0042".
std::string PlainCode(std::string_view code) {
  return std::string(code.substr(0, 3)) + "-" + std::string(code.substr(3));
}

}  // namespace

std::optional<std::string> RewriteCode(std::string_view field, std::string_view code,
                                       FieldBytes bytes) {
  std::size_t first = std::string_view::npos, last = 0;
  DigitKind kind = DigitKind::None;
  // The separator: the text between the first run of digits and the second.
  std::size_t gapBegin = 0, gapEnd = 0;
  bool inGap = false, gapDone = false;
  // The gap opens at the first non-digit after a digit and closes at the next digit. Only that
  // first gap is kept. "〒060-0042" gives the gap "-". In "60 0042 " the trailing space opens a gap
  // that never closes, so it is not used as a separator.
  for (std::size_t i = 0; i < field.size();) {
    const FieldChar c = ReadChar(field, i, bytes);
    if (c.Kind != DigitKind::None) {
      if (first == std::string_view::npos) {
        first = i;
        kind = c.Kind;
      } else if (inGap) {
        gapEnd = i;
        gapDone = true;
        inGap = false;
      }
      last = i + c.Length;
    } else if (first != std::string_view::npos && !gapDone && !inGap) {
      inGap = true;
      gapBegin = i;
    }
    i += c.Length;
  }
  if (first == std::string_view::npos) return std::nullopt;
  // Only the text before the first digit and after the last digit is kept. Separators after the
  // first gap are dropped, so "12-34-56" becomes "060-0042".
  std::string out(field.substr(0, first));
  AppendDigits(out, code.substr(0, 3), kind, bytes);
  if (gapDone) out.append(field.substr(gapBegin, gapEnd - gapBegin));
  AppendDigits(out, code.substr(3), kind, bytes);
  out.append(field.substr(last));
  return out;
}

std::string WriteCodeInForm(std::string_view field, std::string_view code, FieldBytes bytes,
                            std::string_view bookForm) {
  std::optional<std::string> written = RewriteCode(field, code, bytes);
  // The book's form is tried only when the field itself has no digit.
  if (!written && !bookForm.empty()) written = RewriteCode(bookForm, code, bytes);
  if (!written) return PlainCode(code);
  // UTF-8 text is converted with FromUtf8 before it is read, so the check is always made on code
  // page 932 text.
  const std::string read =
      NormalisePostalCode(bytes == FieldBytes::Cp932 ? *written : FromUtf8(*written));
  return read == code ? *written : PlainCode(code);
}

std::string CommonCodeForm(const std::vector<std::string_view>& fields) {
  struct Seen {
    std::size_t Count = 0;
    std::size_t First = 0;
  };
  std::unordered_map<std::string, Seen> forms;
  std::string key;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const std::string_view field = fields[f];
    // Only fields that read as exactly seven digits take part. An empty field, or one with six
    // digits, is skipped.
    if (NormalisePostalCode(field).size() != 7) continue;
    // A form is lent to fields of other records, quoted or not: one that only a quoted field
    // can hold is not lent.
    if (std::any_of(field.begin(), field.end(), [](char c) {
          return c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20;
        })) {
      continue;
    }
    key.clear();
    for (std::size_t i = 0; i < field.size();) {
      const FieldChar c = ReadCp932Char(field, i);
      // A digit stands as a NUL and its kind, a NUL of the text as two.
      if (c.Kind != DigitKind::None) {
        key.push_back('\0');
        key.push_back(static_cast<char>(c.Kind));
      } else if (field[i] == '\0') {
        key.append(2, '\0');
      } else {
        key.append(field.substr(i, c.Length));
      }
      i += c.Length;
    }
    // try_emplace keeps the index of the first field of each form, and every later field only adds
    // to the count.
    ++forms.try_emplace(key, Seen{0, f}).first->second.Count;
  }
  const Seen* best = nullptr;
  for (const auto& [form, seen] : forms) {
    // Equal counts go to the form seen first, so the unordered map's iteration order does not
    // change the result.
    if (best == nullptr || seen.Count > best->Count ||
        (seen.Count == best->Count && seen.First < best->First)) {
      best = &seen;
    }
  }
  return best != nullptr ? std::string(fields[best->First]) : std::string();
}

}  // namespace sorano
