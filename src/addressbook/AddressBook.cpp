#include "addressbook/AddressBook.h"

#include <optional>
#include <thread>

#include "addressbook/AddressBookText.h"
#include "stringlist/CommaText.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "stringlist/StringList.h"

namespace sorano {
namespace {

// From this size on a book's text is prepared in two parts.
constexpr std::size_t TwoPartBookBytes = 1 << 20;

}  // namespace

BookLoad LoadAddressBook(const std::string& path) {
  BookLoad load;
  std::optional<WholeFile> file;
  try {
    file.emplace(path);
  } catch (const FileOpenError& e) {
    load.Reason = e.Message();
    return load;
  }
  std::string_view bytes = file->Text();
  if (bytes.empty()) {
    load.Status = BookLoadStatus::Empty;
    return load;
  }
  load.Source = BookBytesOf(bytes);
  // Every reader of books meets here: a book of another kind would be turned into text here too.
  load.Encoding = FindEncoding(bytes, true);
  std::string decoded;
  if (load.Encoding.Encoding != TextEncoding::Cp932) {
    decoded = DecodeAs(bytes, load.Encoding);
    bytes = decoded;
  }
  // A large book is prepared in two halves at once where two processors can take them.
  if (bytes.size() >= TwoPartBookBytes && std::thread::hardware_concurrency() >= 2) {
    load.Book = PrepareAddressBookLines(bytes, bytes.size() / 2);
  } else {
    load.Book = AddressBook::FromText(PrepareAddressBookText(bytes));
  }
  load.Status = load.Book.Count() > 0 ? BookLoadStatus::Loaded : BookLoadStatus::NoLine;
  return load;
}

BookBytes BookBytesOf(std::string_view bytes) { return {bytes.size(), ContentHash(bytes)}; }

std::string EncodingName(FoundEncoding encoding) {
  const bool marked = encoding.MarkLength > 0;
  switch (encoding.Encoding) {
    case TextEncoding::Cp932:
      break;
    case TextEncoding::Utf8:
      return FromUtf8(marked ? "UTF-8（BOM付き）" : "UTF-8（BOMなし）");
    case TextEncoding::Utf16Le:
      return FromUtf8("UTF-16LE（BOM付き）");
    case TextEncoding::Utf16Be:
      return FromUtf8("UTF-16BE（BOM付き）");
  }
  return FromUtf8("シフトJIS");
}

std::vector<std::string> FirstLineFields(const AddressBook& book) {
  return SplitCommaText(book.Line(0));
}

}  // namespace sorano
