/*
 * Loads an address book from a CSV file or a workbook by sniffing the first bytes. ReadHead reads
 * them and DetectBookFileKind classifies them. Text goes straight to LoadAddressBook, while a
 * workbook is read whole and passed to LoadWorkbookBytes. That function refuses compound files
 * through CompoundFileError, lists the sheets, picks one with ChosenSheet and turns its cells into
 * comma-text lines with BookFromSheet. Each WorkbookError thrown inside it is caught and stored as
 * Problem and Reason, with the status left Unreadable.
 */
#include "workbook/BookSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "addressbook/CommaItems.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

constexpr std::string_view CompoundMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The first bytes of the regular file at `path`; nothing when it cannot be read (LoadAddressBook
// then says why) or is no regular file: what is read from a pipe would be lost to the reader.
std::optional<std::string> ReadHead(const std::string& path) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO that has no writer. fstat then turns
  // away anything that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  char head[8];
  ssize_t got = 0;
  do {
    // A single read of up to eight bytes, retried only on EINTR. A shorter file gives a shorter
    // head, and an empty file an empty head.
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return std::nullopt;
  return std::string(head, static_cast<std::size_t>(got));
}

// The names of a compound file's directory entries (UTF-16LE, up to 31 units), found where
// directory entries stand: every 128 bytes after the 512-byte header.
bool HasDirectoryEntry(std::string_view bytes, std::u16string_view name) {
  // The stored length at offset 0x40 is a 16-bit little-endian byte count that includes the
  // terminating zero unit. "Workbook" has 8 units, so it matches 18.
  const std::size_t nameBytes = (name.size() + 1) * 2;
  for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128) {
    const std::size_t length = static_cast<unsigned char>(bytes[at + 0x40]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 0x41])) << 8;
    if (length != nameBytes) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) {
      const char16_t unit = static_cast<char16_t>(
          static_cast<unsigned char>(bytes[at + 2 * k]) |
          static_cast<unsigned char>(bytes[at + 2 * k + 1]) << 8);
      same = unit == name[k];
    }
    if (same) return true;
  }
  return false;
}

std::string SheetList(const std::vector<SheetInfo>& sheets) {
  std::string list;
  for (const SheetInfo& s : sheets) list += "「" + s.Name + "」";
  return list;
}

// The sheet `choice` names; throws WorkbookError (SheetMissing) when none does.
std::size_t ChosenSheet(const std::vector<SheetInfo>& sheets, const SheetChoice& choice) {
  // An Index out of range falls through to the SheetMissing throw, not to Asked.
  if (choice.Index >= 0) {
    if (static_cast<std::size_t>(choice.Index) < sheets.size()) {
      return static_cast<std::size_t>(choice.Index);
    }
  } else if (choice.Asked.empty()) {
    return 0;
  } else {
    // An exact name wins over a number, so a sheet named "2" is taken before the second sheet.
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      if (sheets[k].Name == choice.Asked) return k;
    }
    const std::string& asked = choice.Asked;
    // Only all-digit text shorter than six characters is read as a number, so stoul cannot
    // overflow. "3" gives position 2, while "0" or a number past the sheet count throws.
    if (std::all_of(asked.begin(), asked.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        asked.size() < 6) {
      const std::size_t n = std::stoul(asked);
      if (n >= 1 && n <= sheets.size()) return n - 1;
    }
  }
  // Index counts from 0 but the message counts from 1, so Index 0 reads as 1 番目のシート.
  const std::string asked =
      choice.Index >= 0 ? std::to_string(choice.Index + 1) + " 番目のシート" : "シート「" + choice.Asked + "」";
  throw WorkbookError(WorkbookProblem::SheetMissing,
                      "ブックに" + asked + "はありません（シート：" + SheetList(sheets) + "）。");
}

}  // namespace

BookFileKind DetectBookFileKind(std::string_view head) {
  if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06") ||
      head.starts_with("PK\x07\x08")) {
    return BookFileKind::Zip;
  }
  if (head.starts_with(CompoundMagic)) return BookFileKind::Compound;
  return BookFileKind::Text;
}

WorkbookError CompoundFileError(std::string_view bytes) {
  // Encryption is tested first, so a file with both kinds of entry is reported as Encrypted.
  if (HasDirectoryEntry(bytes, u"EncryptedPackage") || HasDirectoryEntry(bytes, u"EncryptionInfo")) {
    return WorkbookError(WorkbookProblem::Encrypted,
                         "パスワードで保護（暗号化）されたブックは読み込めません。Excel で開いて"
                         "パスワードを解除し、保存し直してから指定してください。");
  }
  if (HasDirectoryEntry(bytes, u"Workbook") || HasDirectoryEntry(bytes, u"Book")) {
    return WorkbookError(
        WorkbookProblem::OldExcelFormat,
        "Excel 97-2003 形式のブック（.xls）は読み込めません。Excel で開き、「名前を付けて保存」"
        "で「Excel ブック (*.xlsx)」を選んで保存し直してから指定してください。");
  }
  return WorkbookError(WorkbookProblem::NotWorkbook,
                       "Office の複合ファイルですが、Excel ブックではありません。");
}

AddressBook BookFromSheet(const SheetCells& cells, std::uint64_t limit) {
  // A cell's text as a field: its line breaks removed, as in a CSV book's quoted field. The view
  // points into the cell's text, or into `out` when a line break had to go.
  auto field = [](std::string_view text, std::string& out) -> std::string_view {
    // Scans with FindLowByte for the first CR or LF. With none, the cell's own text is returned
    // uncopied; otherwise "a\r\nb" becomes "ab" in out.
    std::size_t low = FindLowByte(text, 0);
    while (low < text.size() && text[low] != '\r' && text[low] != '\n') low = FindLowByte(text, low + 1);
    if (low == text.size()) return text;
    out.assign(text.substr(0, low));
    for (const char c : text.substr(low)) {
      if (c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
  };
  std::string scratch;
  std::uint32_t width = 0;
  std::uint64_t rows = 0, textBytes = 0;
  // The first pass only measures. width is one past the rightmost column with text, and each
  // non-empty field adds its bytes plus two.
  for (std::size_t k = 0; k < cells.Cells.size(); ++k) {
    const SheetCells::Cell& cell = cells.Cells[k];
    const std::string_view text = field(cells.Text(cell), scratch);
    if (text.empty()) continue;
    width = std::max<std::uint32_t>(width, cell.Column + 1);
    textBytes += text.size() + 2;
    if (k == 0 || cells.Cells[k - 1].Row != cell.Row) ++rows;
  }
  // Each field at most twice its text, and a comma; each line CR LF.
  if (textBytes * 2 + rows * (std::uint64_t{width} + 2) > limit) {
    // Reached when the doubled text plus line overhead passes limit. For example, fields of 4 and
    // 8 bytes in one row of width 2 give textBytes 16, so 32 + 1 × 4 = 36 is compared.
    throw WorkbookError(WorkbookProblem::TooLarge,
                        "シートが大きすぎます（" + std::to_string(rows) + " 行 × " +
                            std::to_string(width) + " 列）。");
  }
  std::string book;
  std::vector<std::size_t> starts;
  book.reserve(static_cast<std::size_t>(textBytes + rows * (width + 2)));
  starts.reserve(static_cast<std::size_t>(rows));
  std::vector<std::string_view> row(width);
  // One buffer per column, so each view in row stays valid until the whole line is written.
  std::vector<std::string> texts(width);
  for (std::size_t k = 0; k < cells.Cells.size();) {
    const std::uint32_t r = cells.Cells[k].Row;
    bool any = false;
    // Reset for each row, so a column absent from this row writes an empty field rather than the
    // previous row's text.
    std::fill(row.begin(), row.end(), std::string_view());
    for (; k < cells.Cells.size() && cells.Cells[k].Row == r; ++k) {
      const SheetCells::Cell& cell = cells.Cells[k];
      row[cell.Column] = field(cells.Text(cell), texts[cell.Column]);
      any |= !row[cell.Column].empty();
    }
    if (!any) continue;
    starts.push_back(book.size());
    for (std::uint32_t c = 0; c < width; ++c) {
      if (c > 0) book.push_back(',');
      AppendCommaTextItem(book, row[c]);
    }
    // A line of one empty field cannot be: a row with a value has a non-empty field.
    book += "\r\n";
  }
  return AddressBook::FromLines(std::move(book), std::move(starts));
}

LoadedBook LoadWorkbookBytes(std::string_view bytes, const SheetChoice& choice,
                             const WorkbookLimits& limits) {
  LoadedBook loaded;
  loaded.IsWorkbook = true;
  // Set before anything can throw, so a caught WorkbookError leaves the status Unreadable.
  loaded.Load.Status = BookLoadStatus::Unreadable;
  try {
    if (DetectBookFileKind(bytes) == BookFileKind::Compound) throw CompoundFileError(bytes);
    const WorkbookReader reader(bytes, limits);
    for (const SheetInfo& s : reader.Sheets()) loaded.Sheets.push_back(FromUtf8(s.Name));
    const std::size_t index = ChosenSheet(reader.Sheets(), choice);
    loaded.Sheet = static_cast<int>(index);
    AddressBook book = BookFromSheet(reader.ReadSheet(index));
    if (book.Count() == 0) {
      throw WorkbookError(WorkbookProblem::EmptySheet,
                          "シート「" + reader.Sheets()[index].Name +
                              "」には値の入ったセルがありません。");
    }
    loaded.Load.Book = std::move(book);
    loaded.Load.Status = BookLoadStatus::Loaded;
  } catch (const WorkbookError& e) {
    loaded.Problem = e.Problem();
    loaded.Load.Reason = e.Message();
  }
  return loaded;
}

LoadedBook LoadBook(const std::string& path, const SheetChoice& choice) {
  const std::optional<std::string> head = ReadHead(path);
  if (!head || DetectBookFileKind(*head) == BookFileKind::Text) {
    LoadedBook loaded;
    loaded.Load = LoadAddressBook(path);
    return loaded;
  }
  std::optional<WholeFile> file;
  try {
    file.emplace(path);
  } catch (const FileOpenError& e) {
    LoadedBook loaded;
    loaded.IsWorkbook = true;
    loaded.Load.Reason = e.Message();
    return loaded;
  }
  // file outlives the call, which matters because LoadWorkbookBytes takes only a view of its text.
  return LoadWorkbookBytes(file->Text(), choice);
}

}  // namespace sorano
