#include "fix/CorrectedBook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "addressbook/BookPlaces.h"
#include "fix/CodeForm.h"
#include "platform/FileSystem.h"
#include "postal/TextNormalisation.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// The iconv name of a UTF-16 encoding; nullptr for the others.
const char* Utf16Name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16Le:
      return "UTF-16LE";
    case TextEncoding::Utf16Be:
      return "UTF-16BE";
    default:
      return nullptr;
  }
}

// The first byte of `value` that is not a space; 0 when there is none.
char FirstText(std::string_view value) {
  const std::size_t text = value.find_first_not_of(' ');
  return text == std::string_view::npos ? '\0' : value[text];
}

// True when `value` cannot stand in an unquoted field that held `was`: a comma or a blank would
// end it, and a quote first where none was may open a quoted field.
bool BreaksBareField(std::string_view value, std::string_view was) {
  if (FirstText(value) == '"' && FirstText(was) != '"') return true;
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == ',' || (b >= 0x01 && b < 0x20);
  });
}

// Appends `value` as a field that was quoted or not: an unquoted one as it is (the caller made
// sure it can stand so), a quoted one in quotes with its quotes doubled.
void AppendField(std::string& out, std::string_view value, bool quoted) {
  if (!quoted) {
    out.append(value);
    return;
  }
  out.push_back('"');
  for (const char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The path's folder with its "/" ("" when it has none), and its name without the extension.
std::pair<std::string, std::string> FolderAndStem(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return {path.substr(0, nameStart), name};
}

}  // namespace

const std::string& TakenByText(TakenBy by) {
  static const std::string texts[] = {FromUtf8("確実な候補"), FromUtf8("候補から選択"),
                                      FromUtf8("入力")};
  return texts[static_cast<int>(by)];
}

std::string ResultPostalField(const ResultList& results, int row) {
  std::vector<std::string> items;
  SplitCommaText(results.Line(row + 1), items, 3);
  return items.size() > 2 ? items[2] : std::string();
}

std::string CommonPostalForm(const ResultList& results) {
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(std::max(0, results.Count() - 1)));
  std::vector<std::string> items;
  for (int r = 1; r < results.Count(); ++r) {
    SplitCommaText(results.Line(r), items, 3);
    fields.push_back(items.size() > 2 ? std::move(items[2]) : std::string());
  }
  return CommonCodeForm(std::vector<std::string_view>(fields.begin(), fields.end()));
}

std::optional<CorrectedBook> MakeCorrectedBook(std::string_view original, const FixSource& source,
                                               const std::vector<BookChange>& changes,
                                               FixRefusal& refusal) {
  if (source.Origin.IsWorkbook) {
    refusal = FixRefusal::Workbook;
    return std::nullopt;
  }
  const FoundEncoding encoding = source.Origin.Encoding;
  const std::string_view mark = original.substr(0, std::min(encoding.MarkLength, original.size()));
  std::string_view body = original.substr(mark.size());
  // A UTF-16 book is worked on as UTF-8, which gives back the same bytes when it is turned back.
  const char* utf16 = Utf16Name(encoding.Encoding);
  std::string asUtf8;
  if (utf16 != nullptr) {
    asUtf8 = ConvertEncoding(body, utf16, "UTF-8", "\xEF\xBF\xBD");
    if (ConvertEncoding(asUtf8, "UTF-8", utf16, "?") != body) {
      refusal = FixRefusal::Encoding;
      return std::nullopt;
    }
    body = asUtf8;
  }
  const FieldBytes bytes =
      encoding.Encoding == TextEncoding::Cp932 ? FieldBytes::Cp932 : FieldBytes::Utf8;
  const ResultList& results = *source.Results;
  const int records = std::max(0, results.Count() - 1);
  const int firstRecord = source.FirstLineHoldsNames ? 1 : 0;
  const std::vector<RecordPlace> places = LocateRecordField(body, source.PostalColumn);
  if (places.size() != static_cast<std::size_t>(records + firstRecord)) {
    refusal = FixRefusal::NotChecked;
    return std::nullopt;
  }
  std::vector<const BookChange*> ordered;
  for (const BookChange& change : changes) ordered.push_back(&change);
  std::sort(ordered.begin(), ordered.end(),
            [](const BookChange* a, const BookChange* b) { return a->Row < b->Row; });

  // Found once, and only for a field without digits.
  std::optional<std::string> bookForm;
  auto formOfBook = [&]() -> const std::string& {
    if (!bookForm) {
      bookForm = CommonPostalForm(results);
      if (bytes == FieldBytes::Utf8) bookForm = ToUtf8(*bookForm);
    }
    return *bookForm;
  };

  CorrectedBook corrected;
  // A book of one byte encoding is written straight into the copy, which a large book feels.
  std::string asUtf16;
  std::string& text = utf16 != nullptr ? asUtf16 : corrected.Book;
  text.reserve(mark.size() + body.size() + ordered.size() * 16);
  if (utf16 == nullptr) text.append(mark);
  corrected.ChangeList = FromUtf8("行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n");
  corrected.ChangeList.reserve(corrected.ChangeList.size() + ordered.size() * 160);
  std::vector<std::string> items;
  // The records changed, with the postal-code field each must read as in the copy.
  std::vector<std::pair<std::size_t, std::string>> expected;
  std::size_t copied = 0;
  for (const BookChange* change : ordered) {
    if (change->Row < 0 || change->Row >= records) {
      refusal = FixRefusal::NotChecked;
      return std::nullopt;
    }
    const RecordPlace& place = places[static_cast<std::size_t>(change->Row + firstRecord)];
    SplitCommaText(results.Line(change->Row + 1), items, 3);
    if (!place.HasField || items.size() < 3 || place.Field.Begin < copied) {
      refusal = FixRefusal::NotChecked;
      return std::nullopt;
    }
    const FieldSpan span = place.Field;
    const std::string& value = place.Value;
    const std::string read = bytes == FieldBytes::Cp932 ? value : FromUtf8(value);
    // The field found must be the one the check read: anything else would write a code into
    // another record or another column.
    if (read != items[2]) {
      refusal = FixRefusal::NotChecked;
      return std::nullopt;
    }
    const bool digits = !NormalisePostalCode(read).empty();
    std::string written =
        WriteCodeInForm(value, change->Code, bytes, digits ? std::string_view() : formOfBook());
    // A field without quotes stays without them: text it cannot hold (from another record's
    // form) gives way to NNN-NNNN.
    if (!span.Quoted && BreaksBareField(written, value)) {
      written = change->Code.substr(0, 3) + "-" + change->Code.substr(3);
    }
    text.append(body.substr(copied, span.Begin - copied));
    AppendField(text, written, span.Quoted);
    expected.emplace_back(static_cast<std::size_t>(change->Row + firstRecord), written);
    copied = span.End;

    std::string& list = corrected.ChangeList;
    list += std::to_string(place.Line);
    list.push_back(',');
    std::string name = items[0];
    if (!items[1].empty()) name += " " + items[1];
    AppendExportItem(list, name);
    list.push_back(',');
    AppendExportItem(list, items[2]);
    list.push_back(',');
    AppendExportItem(list, bytes == FieldBytes::Cp932 ? written : FromUtf8(written));
    list.push_back(',');
    AppendExportItem(list, change->Reason);
    list.push_back(',');
    AppendExportItem(list, TakenByText(change->By));
    list += "\r\n";
  }
  text.append(body.substr(copied));
  // Text after a quoted field's closing quote can make a rewritten field change how the rest of
  // its record reads: a copy that does not read as the book with its new codes is not given.
  const std::vector<RecordPlace> again = LocateRecordField(
      std::string_view(text).substr(utf16 != nullptr ? 0 : mark.size()), source.PostalColumn);
  bool same = again.size() == places.size();
  std::size_t next = 0;
  for (std::size_t k = 0; same && k < places.size(); ++k) {
    const bool changed = next < expected.size() && expected[next].first == k;
    const std::string& value = changed ? expected[next++].second : places[k].Value;
    same = again[k].FieldCount == places[k].FieldCount && again[k].Value == value;
  }
  if (!same) {
    refusal = FixRefusal::Unwritable;
    return std::nullopt;
  }
  if (utf16 != nullptr)
    corrected.Book = std::string(mark) + ConvertEncoding(text, "UTF-8", utf16, "?");
  return corrected;
}

FixSaveResult SaveCorrectedBook(const FixSource& source, const std::vector<BookChange>& changes,
                                const std::string& bookPath, const std::string& listPath) {
  FixSaveResult result;
  auto refuse = [&](FixRefusal refusal) {
    result.Status = FixSaveStatus::Refused;
    result.Refusal = refusal;
    return result;
  };
  if (source.Origin.IsWorkbook) return refuse(FixRefusal::Workbook);
  for (const std::string* path : {&bookPath, &listPath}) {
    if (Exists(*path) || (path == &listPath && listPath == bookPath)) {
      result.Status = FixSaveStatus::Exists;
      result.Path = *path;
      return result;
    }
  }
  std::optional<WholeFile> file;
  try {
    file.emplace(source.Origin.Path, FileKinds::RegularOnly);
  } catch (const FileOpenError& e) {
    result.Reason = e.Message();
    return refuse(FixRefusal::Unreadable);
  }
  if (BookBytesOf(file->Text()) != source.Origin.Bytes) return refuse(FixRefusal::Changed);
  FixRefusal refusal = FixRefusal::NotChecked;
  const std::optional<CorrectedBook> corrected =
      MakeCorrectedBook(file->Text(), source, changes, refusal);
  if (!corrected) return refuse(refusal);
  file.reset();

  auto failed = [&](NewFileStatus status, const std::string& path, int err) {
    result.Status = status == NewFileStatus::Exists ? FixSaveStatus::Exists : FixSaveStatus::Failed;
    result.Path = path;
    result.Error = err;
    return result;
  };
  int err = 0;
  NewFileStatus status = WriteNewFile(bookPath, corrected->Book, err);
  if (status != NewFileStatus::Written) return failed(status, bookPath, err);
  const std::optional<FileIdentity> written = IdentifyFile(bookPath);
  status = WriteNewFile(listPath, corrected->ChangeList, err);
  if (status != NewFileStatus::Written) {
    // The copy goes again, unless something else has taken its name meanwhile.
    if (written && IdentifyFile(bookPath) == written) ::unlink(bookPath.c_str());
    return failed(status, listPath, err);
  }
  return result;
}

std::string FixSaveMessage(const FixSaveResult& result, const FixSource& source, FixReader reader) {
  const std::string end = reader == FixReader::Window ? "！" : "。";
  const std::string book = "住所録「" + source.Origin.Path + "」";
  std::string text;
  switch (result.Status) {
    case FixSaveStatus::Saved:
      return {};
    case FixSaveStatus::Exists:
      text = "「" + result.Path + "」は既にあります。上書きはしません" + end;
      break;
    case FixSaveStatus::Failed:
      text = "「" + result.Path + "」を作成できません（" + SystemErrorReason(result.Error) + "）" +
             end;
      break;
    case FixSaveStatus::Refused:
      switch (result.Refusal) {
        case FixRefusal::Workbook:
          text = book + "は Excel ブックのため、修正した住所録は保存できません" + end;
          break;
        case FixRefusal::Unreadable:
          return FromUtf8(book + "を読み込めないため、修正した住所録を保存できません（") +
                 result.Reason + FromUtf8("）" + end);
        case FixRefusal::Changed:
          text = book + "は照合の後に変更されています。修正した住所録は保存しません（もう一度" +
                 "読み込んで照合し直してください）" + end;
          break;
        case FixRefusal::Encoding:
          text = book + "には UTF-16 として読み書きできない部分があるため、修正した住所録を" +
                 "保存できません" + end;
          break;
        case FixRefusal::NotChecked:
          text =
              book + "のレコードが照合の結果と合わないため、修正した住所録を保存できません" + end;
          break;
        case FixRefusal::Unwritable:
          text = book + "には、郵便番号を書き換えると読み方が変わるレコード（閉じた引用符の後に" +
                 "文字が続く郵便番号など）があるため、修正した住所録を保存できません" + end;
          break;
      }
      break;
  }
  return FromUtf8(text);
}

std::string CorrectedBookPath(const std::string& bookPath) {
  const auto [folder, stem] = FolderAndStem(bookPath);
  return folder + stem + "_修正済み.csv";
}

std::string ChangeListPath(const std::string& fixPath) {
  const auto [folder, stem] = FolderAndStem(fixPath);
  return folder + stem + "_変更一覧.csv";
}

}  // namespace sorano
