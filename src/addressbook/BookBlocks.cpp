#include "addressbook/BookBlocks.h"

#include <algorithm>
#include <cerrno>

#include "addressbook/AddressBookText.h"
#include "stringlist/CommaText.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "stringlist/StringList.h"

namespace sorano {
namespace {

// The bytes [begin, end) of the file, or nothing (with `err` set when the read failed, else 0)
// when the file no longer holds them all.
bool ReadRange(int fd, std::uint64_t begin, std::uint64_t end, std::string& bytes, int& err) {
  err = 0;
  bytes.resize(static_cast<std::size_t>(end - begin));
  return ReadAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(begin), err) == bytes.size();
}

// The prepared lines of bytes that start and end where records start, read in `encoding`.
PackedLines PrepareBytes(std::string&& bytes, const FoundEncoding& encoding) {
  if (encoding.Encoding == TextEncoding::Utf8) {
    // The mark lies before the first block: no block holds it.
    std::string decoded = DecodeAs(bytes, {TextEncoding::Utf8, 0});
    std::string().swap(bytes);
    return PackedLines::FromText(PrepareAddressBookText(decoded));
  }
  return PackedLines::FromText(PrepareAddressBookText(bytes));
}

}  // namespace

bool CanReadInBlocks(std::string_view head) {
  return !head.starts_with("\xFF\xFE") && !head.starts_with("\xFE\xFF");
}

BookSurvey SurveyBook(int fd, const std::string& path, std::size_t fields, int firstRecord,
                      std::size_t blockBytes) {
  BookSurvey survey;
  if (::fstat(fd, &survey.Version) != 0) {
    survey.Reason = FileOpenError(path, errno).Message();
    return survey;
  }
  blockBytes = std::max<std::size_t>(blockBytes, 16);
  std::string buffer;
  // The file offset of buffer[0], how much of the buffer holds the file, and where in it the
  // next record starts.
  std::uint64_t base = 0;
  std::size_t filled = 0, start = 0, want = blockBytes;
  bool atEnd = false, first = true;
  // Without a mark, the book is UTF-8 when all of it is well-formed UTF-8 beyond ASCII.
  bool beyondAscii = false, wellFormed = true;
  std::vector<std::string_view> items;
  std::string scratch;
  for (;;) {
    if (buffer.size() < want) buffer.resize(want);
    if (filled < want && !atEnd) {
      int err = 0;
      const std::size_t got = ReadAt(fd, buffer.data() + filled, want - filled,
                                     static_cast<off_t>(base + filled), err);
      if (err != 0) {
        survey.Reason = FileOpenError(path, err).Message();
        survey.Blocks.clear();
        return survey;
      }
      filled += got;
      atEnd = filled < want;
    }
    const std::string_view text = std::string_view(buffer).substr(0, filled);
    if (first) {
      first = false;
      if (text.empty()) {
        survey.Status = BookLoadStatus::Empty;
        return survey;
      }
      survey.Encoding = FindEncoding(text, false);
      start = std::min(survey.Encoding.MarkLength, text.size());
    }
    const std::string_view records = text.substr(start);
    const int firstLine = survey.Lines;
    const std::size_t stop =
        ReadPreparedLines(records, atEnd, [&](std::size_t begin, std::string_view line) {
          const int index = survey.Lines++;
          if (index % LineMarkEvery == 0) survey.Marks.push_back(base + start + begin);
          if (survey.ShortLine < 0 && fields > 0 && index >= firstRecord) {
            SplitCommaTextViews(line, items, scratch, fields);
            if (items.size() < fields) {
              survey.ShortLine = index;
              survey.ShortFields = items.size();
            }
          }
        });
    if (stop > 0) {
      const std::string_view bytes = records.substr(0, stop);
      if (survey.Encoding.MarkLength == 0 && wellFormed) {
        beyondAscii = beyondAscii || std::any_of(bytes.begin(), bytes.end(), [](char c) {
                        return static_cast<unsigned char>(c) > 0x7F;
                      });
        wellFormed = IsWellFormedUtf8(bytes);
      }
      survey.Blocks.push_back({base + start, base + start + stop, firstLine,
                               survey.Lines - firstLine, ContentHash(bytes)});
    }
    if (atEnd) break;
    if (stop == 0) {
      // One record longer than the buffer: a larger one, which the record fits some time.
      want = filled * 2;
      continue;
    }
    // What follows the block's last record moves to the front, and more is read after it.
    const std::size_t used = start + stop;
    buffer.erase(0, used);
    base += used;
    filled -= used;
    start = 0;
    want = std::max(blockBytes, filled + blockBytes / 2);
  }
  if (survey.Encoding.MarkLength == 0 && beyondAscii && wellFormed) {
    survey.Encoding = {TextEncoding::Utf8, 0};
  }
  survey.Status = survey.Lines > 0 ? BookLoadStatus::Loaded : BookLoadStatus::NoLine;
  return survey;
}

BlockRead ReadBookBlock(int fd, const BookSurvey& survey, std::size_t index, PackedLines& lines,
                        int& err) {
  const BookBlock& block = survey.Blocks.at(index);
  std::string bytes;
  if (!ReadRange(fd, block.Begin, block.End, bytes, err)) {
    return err != 0 ? BlockRead::Failed : BlockRead::Changed;
  }
  if (ContentHash(bytes) != block.Fingerprint) return BlockRead::Changed;
  lines = PrepareBytes(std::move(bytes), survey.Encoding);
  return lines.Count() == block.Lines ? BlockRead::Read : BlockRead::Changed;
}

bool BookUnchanged(int fd, const BookSurvey& survey) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  const struct stat& then = survey.Version;
  return now.st_size == then.st_size && now.st_mtim.tv_sec == then.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

std::vector<std::string> ReadBookLines(int fd, const BookSurvey& survey,
                                       const std::vector<int>& wanted) {
  std::vector<std::string> lines;
  lines.reserve(wanted.size());
  // The lines from one mark to the next, read once for all the lines asked there.
  std::size_t held = survey.Marks.size();
  PackedLines part;
  for (const int line : wanted) {
    const std::size_t mark = static_cast<std::size_t>(line / LineMarkEvery);
    if (mark >= survey.Marks.size()) return {};
    if (mark != held) {
      const std::uint64_t end =
          mark + 1 < survey.Marks.size() ? survey.Marks[mark + 1] : survey.Blocks.back().End;
      std::string bytes;
      int err = 0;
      if (!ReadRange(fd, survey.Marks[mark], end, bytes, err)) return {};
      part = PrepareBytes(std::move(bytes), survey.Encoding);
      held = mark;
    }
    const int within = line % LineMarkEvery;
    if (within >= part.Count()) return {};
    lines.emplace_back(part.Line(within));
  }
  return lines;
}

}  // namespace sorano
