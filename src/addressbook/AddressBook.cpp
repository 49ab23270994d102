#include "addressbook/AddressBook.h"

#include "addressbook/AddressBookText.h"
#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "stringlist/StringList.h"

namespace sorano {

BookLoad LoadAddressBook(const std::string& path) {
  BookLoad load;
  std::string bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const FileOpenError& e) {
    load.Reason = e.Message();
    return load;
  }
  if (bytes.empty()) {
    load.Status = BookLoadStatus::Empty;
    return load;
  }
  std::string prepared;
  const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                      bytes.starts_with("\xFE\xFF");
  if (marked) {
    TextEncoding encoding;
    prepared = PrepareAddressBookText(DecodeFileBytes(bytes, encoding));
  } else {
    prepared = PrepareAddressBookText(bytes);
  }
  bytes = std::string();
  load.Book = AddressBook::FromText(std::move(prepared));
  load.Status = load.Book.Count() > 0 ? BookLoadStatus::Loaded : BookLoadStatus::NoLine;
  return load;
}

std::vector<std::string> FirstLineFields(const AddressBook& book) {
  return SplitCommaText(book.Line(0));
}

}  // namespace sorano
