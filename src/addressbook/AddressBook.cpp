#include "addressbook/AddressBook.h"

#include <optional>
#include <thread>

#include "addressbook/AddressBookText.h"
#include "stringlist/CommaText.h"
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
  std::string decoded;
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
      bytes.starts_with("\xFE\xFF")) {
    TextEncoding encoding;
    decoded = DecodeFileBytes(bytes, encoding);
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

std::vector<std::string> FirstLineFields(const AddressBook& book) {
  return SplitCommaText(book.Line(0));
}

}  // namespace sorano
