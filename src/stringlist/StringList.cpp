/*
 * Implements the list's checked line access, its text forms and the byte-order-mark rules.
 * LoadFromFile passes bytes from ReadWholeFile through FindEncoding and DecodeAs into code page
 * 932 lines, and records the encoding found. SaveToFile reverses this: it converts Text() from
 * code page 932 back to the remembered encoding and prefixes that encoding's mark.
 */
#include "stringlist/StringList.h"

#include <algorithm>

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

const std::string& StringList::Strings(int index) const {
  // The negative test must run before the cast to std::size_t, where -1 would become a huge index.
  if (index < 0 || index >= Count()) throw StringListError(index);
  return Lines_[static_cast<std::size_t>(index)];
}

std::string& StringList::Strings(int index) {
  if (index < 0 || index >= Count()) throw StringListError(index);
  return Lines_[static_cast<std::size_t>(index)];
}

void StringList::SetCommaText(std::string_view text) { SplitCommaText(text, Lines_); }

std::string StringList::CommaText() const { return JoinCommaText(Lines_); }

void StringList::SetText(std::string_view text) { Lines_ = SplitLines(text); }

std::string StringList::Text() const {
  std::size_t size = 0;
  // Counts each line plus two bytes for CR LF so that one reserve suffices: lines "ab" and "c"
  // give 4 + 3 = 7 bytes.
  for (const auto& line : Lines_) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& line : Lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

FoundEncoding FindEncoding(std::string_view bytes, bool utf8WithoutMark) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::Utf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::Utf16Be, 2};
  if (utf8WithoutMark) {
    // ASCII alone reads the same either way, and stays code page 932.
    const bool beyondAscii = std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    // MarkLength stays 0 here, so DecodeAs skips nothing before converting.
    if (beyondAscii && IsWellFormedUtf8(bytes)) return {TextEncoding::Utf8, 0};
  }
  // The default is code page 932 with no mark to skip.
  return {};
}

std::string DecodeAs(std::string_view bytes, FoundEncoding found) {
  // std::min keeps substr from throwing when a caller passes a MarkLength longer than the bytes.
  const std::string_view text = bytes.substr(std::min(found.MarkLength, bytes.size()));
  switch (found.Encoding) {
    case TextEncoding::Cp932:
      break;
    case TextEncoding::Utf8:
      return ConvertEncoding(text, "UTF-8", "CP932", "?");
    case TextEncoding::Utf16Le:
      return ConvertEncoding(text, "UTF-16LE", "CP932", "?");
    case TextEncoding::Utf16Be:
      return ConvertEncoding(text, "UTF-16BE", "CP932", "?");
  }
  // Code page 932 text comes back unconverted, minus any mark length the caller gave.
  return std::string(text);
}

std::string DecodeFileBytes(std::string_view bytes, TextEncoding& encoding) {
  // With false, only a byte-order mark selects an encoding other than code page 932; unmarked
  // UTF-8 stays code page 932 here.
  const FoundEncoding found = FindEncoding(bytes, false);
  encoding = found.Encoding;
  return DecodeAs(bytes, found);
}

void StringList::LoadFromFile(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  TextEncoding encoding;
  const std::string text = DecodeFileBytes(bytes, encoding);
  SetText(text);
  // Stored only after the read and SetText, so a read that throws leaves both lines and encoding
  // as they were.
  Encoding_ = encoding;
}

void StringList::SaveToFile(const std::string& path) const {
  const std::string text = Text();
  switch (Encoding_) {
    case TextEncoding::Cp932:
      WriteWholeFile(path, text);
      break;
    case TextEncoding::Utf8:
      // Each replacement character is given as bytes of the target encoding, in the same byte
      // order as the mark written before it.
      WriteWholeFile(path,
                     "\xEF\xBB\xBF" + ConvertEncoding(text, "CP932", "UTF-8", "\xEF\xBF\xBD"));
      break;
    case TextEncoding::Utf16Le:
      WriteWholeFile(path, "\xFF\xFE" + ConvertEncoding(text, "CP932", "UTF-16LE", "\xFD\xFF"));
      break;
    case TextEncoding::Utf16Be:
      WriteWholeFile(path, "\xFE\xFF" + ConvertEncoding(text, "CP932", "UTF-16BE", "\xFF\xFD"));
      break;
  }
}

}  // namespace sorano
