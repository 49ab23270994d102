#include "stringlist/StringList.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

const std::string& StringList::Strings(int index) const {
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
  for (const auto& line : Lines_) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& line : Lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string DecodeFileBytes(std::string_view bytes, TextEncoding& encoding) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (startsWith("\xEF\xBB\xBF")) {
    encoding = TextEncoding::Utf8;
    return ConvertEncoding(bytes.substr(3), "UTF-8", "CP932", "?");
  }
  if (startsWith("\xFF\xFE")) {
    encoding = TextEncoding::Utf16Le;
    return ConvertEncoding(bytes.substr(2), "UTF-16LE", "CP932", "?");
  }
  if (startsWith("\xFE\xFF")) {
    encoding = TextEncoding::Utf16Be;
    return ConvertEncoding(bytes.substr(2), "UTF-16BE", "CP932", "?");
  }
  encoding = TextEncoding::Cp932;
  return std::string(bytes);
}

void StringList::LoadFromFile(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  TextEncoding encoding;
  const std::string text = DecodeFileBytes(bytes, encoding);
  SetText(text);
  Encoding_ = encoding;
}

void StringList::SaveToFile(const std::string& path) const {
  const std::string text = Text();
  switch (Encoding_) {
    case TextEncoding::Cp932:
      WriteWholeFile(path, text);
      break;
    case TextEncoding::Utf8:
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
