/*
 * Reads a zip archive held in memory through libzip and hands each member's inflated bytes to a
 * callback, piece by piece. The constructor opens the archive with consistency checks, and every
 * other method works on the handle it keeps. Find, Name and DeclaredSize only query the directory.
 * ReadOn does the real work: it refuses encrypted members and members whose declared or inflated
 * size passes the limit. It also lets its sink keep an unused tail, which is moved to the buffer's
 * front for the next read. Read and ReadAll wrap ReadOn with sinks that consume every byte.
 */
#include "workbook/WorkbookZip.h"

#include <zip.h>

#include <cstring>
#include <memory>

#include "workbook/WorkbookError.h"

namespace sorano {
namespace {

// How much is inflated at a time: small enough to stay in the cache, large enough for speed.
constexpr std::size_t Piece = 256 * 1024;

// Every structural failure goes through here, so callers see one problem kind, Damaged, with
// `what` naming the step that failed.
[[noreturn]] void Damaged(const std::string& what) {
  throw WorkbookError(WorkbookProblem::Damaged,
                      "ブックが壊れているか、途中で切れています（" + what + "）。");
}

// Deleter for unique_ptr, so an opened member is closed on every exit from ReadOn, including the
// throws from Damaged and tooLarge.
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// The buffer source is created with freep 0, so libzip never frees the caller's bytes; they must
// stay alive as long as the archive.
WorkbookZip::WorkbookZip(std::string_view bytes) : Bytes_(bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    Damaged("zip を開けません");
  }
  // ZIP_CHECKCONS asks libzip for extra consistency checks on the archive, so a cut or
  // inconsistent directory fails here rather than on a later read.
  Archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (Archive_ == nullptr) {
    // The message is copied before zip_error_fini releases the error.
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    Damaged("zip として読めません: " + reason);
  }
  zip_error_fini(&error);
}

WorkbookZip::~WorkbookZip() {
  // zip_discard closes the archive without writing anything back; it was opened read-only.
  if (Archive_ != nullptr) zip_discard(Archive_);
}

std::optional<std::uint64_t> WorkbookZip::Find(std::string_view name) const {
  const std::string wanted(name);
  // The exact name is tried first, so when two names differ only in case the exact one wins;
  // "xl/Workbook.xml" finds "xl/workbook.xml" only on the second pass.
  for (const zip_flags_t flags : {zip_flags_t{0}, zip_flags_t{ZIP_FL_NOCASE}}) {
    const zip_int64_t index = zip_name_locate(Archive_, wanted.c_str(), flags);
    if (index >= 0) return static_cast<std::uint64_t>(index);
  }
  return std::nullopt;
}

std::string WorkbookZip::Name(std::uint64_t index) const {
  // ZIP_FL_ENC_RAW gives the name bytes as stored, without conversion; an index with no name gives
  // an empty string.
  const char* name = zip_get_name(Archive_, index, ZIP_FL_ENC_RAW);
  return name != nullptr ? name : std::string();
}

std::uint64_t WorkbookZip::DeclaredSize(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  // 0 stands both for a failed stat and for an entry that records no size.
  if (zip_stat_index(Archive_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return 0;
  return st.size;
}

void WorkbookZip::Read(std::uint64_t index, std::uint64_t limit,
                       const std::function<void(std::string_view)>& sink) const {
  // Every text is consumed whole, so ReadOn never keeps a tail and its buffer never grows; the
  // final call, empty when nothing was kept, is not passed on.
  ReadOn(index, limit, [&](std::string_view text, bool) -> std::optional<std::size_t> {
    if (!text.empty()) sink(text);
    return text.size();
  });
}

void WorkbookZip::ReadOn(
    std::uint64_t index, std::uint64_t limit,
    const std::function<std::optional<std::size_t>(std::string_view, bool)>& sink) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(Archive_, index, 0, &st) != 0) Damaged("zip の目次");
  const std::string name = Name(index);
  // Checked before opening, so an encrypted member yields Encrypted rather than an open or read
  // error.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    throw WorkbookError(WorkbookProblem::Encrypted,
                        "ブックの中のファイル「" + name +
                            "」が暗号化されているため読み込めません。パスワードを解除して保存し"
                            "直してから指定してください。");
  }
  // The limit is shown in whole MiB, so a limit under 1 MiB reads as 0.
  auto tooLarge = [&] {
    throw WorkbookError(WorkbookProblem::TooLarge,
                        "ブックの中のファイル「" + name + "」が大きすぎます（展開後の上限 " +
                            std::to_string(limit / (1024 * 1024)) + " MiB）。");
  };
  // The declared size allows an early refusal; the running total below still guards a member that
  // understates it.
  if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > limit) tooLarge();
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(Archive_, index, 0));
  if (!file) Damaged("「" + name + "」を開けません: " + zip_strerror(Archive_));
  std::string buffer(Piece, '\0');
  // What the sink left of the text before stands at the buffer's start.
  std::size_t kept = 0;
  std::uint64_t total = 0;
  for (;;) {
    // A token longer than the buffer: the room grows, within what the limit lets inflate.
    if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
    const zip_int64_t got = zip_fread(file.get(), buffer.data() + kept, buffer.size() - kept);
    if (got < 0) {
      Damaged("「" + name + "」: " + zip_file_strerror(file.get()));
    }
    total += static_cast<std::uint64_t>(got);
    // The declared size may lie; what is inflated counts.
    if (total > limit) tooLarge();
    const std::size_t size = kept + static_cast<std::size_t>(got);
    // got is 0 only once the member is exhausted, so `last` is true exactly once, with whatever
    // the sink kept before.
    const auto used = sink(std::string_view(buffer.data(), size), got == 0);
    // nullopt from the sink ends the reading early; after the last call the loop ends whatever was
    // used.
    if (!used || got == 0) break;
    // The sink must return at most size. With 300 bytes in the buffer and 280 used, kept is 20,
    // and those 20 bytes move to the front, where the next read appends after them.
    kept = size - *used;
    std::memmove(buffer.data(), buffer.data() + *used, kept);
  }
}

// The result is bounded by `limit`, since a larger member throws TooLarge before more is appended.
std::string WorkbookZip::ReadAll(std::uint64_t index, std::uint64_t limit) const {
  std::string all;
  Read(index, limit, [&](std::string_view piece) { all.append(piece); });
  return all;
}

}  // namespace sorano
