#pragma once
// The string list: an ordered list of code page 932 lines with the comma-text, text and file
// rules the whole program relies on. A list remembers the encoding of the file it last loaded
// and writes that encoding (with its byte-order mark) back on its next save.

#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// The encodings a file can be loaded in; Cp932 when it has no byte-order mark.
enum class TextEncoding { Cp932, Utf8, Utf16Le, Utf16Be };

class StringList {
 public:
  StringList() = default;

  // Number of lines.
  int Count() const { return static_cast<int>(Lines_.size()); }

  // Line `index`; throws StringListError when it is outside 0..Count()-1.
  const std::string& Strings(int index) const;
  std::string& Strings(int index);

  // Appends a line.
  void Add(std::string line) { Lines_.push_back(std::move(line)); }

  // Removes every line (the remembered encoding stays).
  void Clear() { Lines_.clear(); }

  // Replaces the lines by the comma-text items of `text` (see SplitCommaText).
  void SetCommaText(std::string_view text);

  // The lines as comma text (see JoinCommaText).
  std::string CommaText() const;

  // Replaces the lines by those of `text` (CR LF, CR or LF end a line).
  void SetText(std::string_view text);

  // Every line followed by CR LF.
  std::string Text() const;

  // Replaces the lines by the file's: a UTF-8 or UTF-16 byte-order mark selects that encoding,
  // otherwise code page 932. Throws FileOpenError; on failure the list is unchanged.
  void LoadFromFile(const std::string& path);

  // Writes Text() to the file in the remembered encoding (code page 932 without mark for a list
  // never loaded), replacing it. Throws FileCreateError.
  void SaveToFile(const std::string& path) const;

  // The encoding of the last file loaded.
  TextEncoding Encoding() const { return Encoding_; }

  const std::vector<std::string>& Lines() const { return Lines_; }
  std::vector<std::string>& Lines() { return Lines_; }

 private:
  std::vector<std::string> Lines_;
  TextEncoding Encoding_ = TextEncoding::Cp932;
};

// A file's encoding as its bytes tell it.
struct FoundEncoding {
  TextEncoding Encoding = TextEncoding::Cp932;
  // The byte-order mark's length: 3 for UTF-8, 2 for UTF-16, 0 when the file has none.
  std::size_t MarkLength = 0;
};

// The encoding a byte-order mark selects (see StringList::LoadFromFile). Without a mark: UTF-8
// when `utf8WithoutMark` is set and the bytes hold a byte above 0x7F and are well-formed UTF-8
// (Japanese text in code page 932 practically never is), otherwise code page 932.
FoundEncoding FindEncoding(std::string_view bytes, bool utf8WithoutMark);

// `bytes` read in the encoding `found` (its mark skipped) as code page 932 text; characters code
// page 932 lacks become "?". Code page 932 text comes back as it is.
std::string DecodeAs(std::string_view bytes, FoundEncoding found);

// Decodes a file's bytes by their byte-order mark (see StringList::LoadFromFile) into code page
// 932 text, and tells the encoding found.
std::string DecodeFileBytes(std::string_view bytes, TextEncoding& encoding);

}  // namespace sorano
