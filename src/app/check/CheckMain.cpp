// sorano-check: one address book through the same reading, check run and export lines as the
// main window, for large books, scripts and scheduled checks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "addressbook/AddressBook.h"
#include "addressbook/BookBlocks.h"
#include "app/check/CheckOptions.h"
#include "app/check/ConsoleMessageBox.h"
#include "app/check/Interruptible.h"
#include "app/check/ProgressBar.h"
#include "app/check/ResultOutput.h"
#include "explain/ExplainSetup.h"
#include "explain/JudgementColumn.h"
#include "fix/CorrectedBook.h"
#include "fix/SureFix.h"
#include "platform/FileSystem.h"
#include "platform/Installation.h"
#include "postal/CheckProgram.h"
#include "postal/KenAllCheck.h"
#include "postal/PostalTexts.h"
#include "postaldata/Edition.h"
#include "run/BookWarnings.h"
#include "run/CheckRun.h"
#include "run/Export.h"
#include "run/StreamedExport.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookWriter.h"

namespace sorano {
namespace {

// From this many book lines on, a check runs in two parts.
constexpr int TwoPartRecords = 20000;

enum ExitCode {
  ExitDone = 0,
  ExitUsage = 1,
  ExitBookUnreadable = 2,
  ExitPostalData = 3,
  ExitRecordError = 4,
  ExitUnexpected = 5,
};

// Where the check stands; an unforeseen failure (memory running out, above all) is told and
// numbered by it: while the book is read as the book's failure, while the postal data is built
// as that data's, else as an unexpected failure of its own.
enum class Stage { Other, ReadingBook, BuildingPostalData };

// The program's one global mutable: a signal handler can reach nothing but a global.
volatile std::sig_atomic_t ReceivedSignal = 0;

extern "C" void OnSignal(int signal) { ReceivedSignal = signal; }

bool Interrupted() { return ReceivedSignal != 0; }

// Ctrl-C, SIGTERM and a hang-up stop the run between records, so that nothing is left half
// written. A file-size limit makes the write fail (and its temporary file go) instead of ending
// the process in the middle of it.
void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : StopSignals) sigaction(signal, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

// What a failed run says of its result: nothing was written, or, where some had already gone
// to standard output, that it is incomplete.
std::string UnwrittenResult(bool partlyWritten) {
  return ToUtf8(UnwrittenResultMessage(partlyWritten));
}

int InterruptedExit(bool partlyWritten = false) {
  PrintError("中断しました。" + UnwrittenResult(partlyWritten));
  return 128 + ReceivedSignal;
}

// The output file of -o is there already: it is never replaced.
int OutputFileExists(const CheckOptions& options) {
  PrintError("出力ファイル「" + options.OutputPath + "」は既にあります。上書きはしません。");
  return ExitUsage;
}

// The output file of -o could not be made, for `reason` (as the system says it).
int OutputFileFailure(const CheckOptions& options, const std::string& reason) {
  PrintError("出力ファイル「" + options.OutputPath + "」を作成できません。" + reason + "。");
  return ExitUsage;
}

int BookLoadFailure(const CheckOptions& options, const BookLoad& load) {
  const std::string& path = options.BookPath;
  switch (load.Status) {
    case BookLoadStatus::Empty:
      PrintError("住所録「" + path + "」は空です（0 バイト）。");
      break;
    case BookLoadStatus::NoLine:
      PrintError("住所録「" + path + "」には行がありません。");
      break;
    default:
      PrintError("住所録を読み込めません。" + ToUtf8(load.Reason));
      break;
  }
  return ExitBookUnreadable;
}

int UnexpectedFailure(Stage stage, const std::string& what) {
  switch (stage) {
    case Stage::ReadingBook:
      PrintError("住所録を読み込めません。" + what + "結果は書き出していません。");
      return ExitBookUnreadable;
    case Stage::BuildingPostalData:
      PrintError("郵便番号データを読み込めません。" + what + "結果は書き出していません。");
      return ExitPostalData;
    case Stage::Other:
      break;
  }
  PrintError("照合を続けられません。" + what + "結果は書き出していません。");
  return ExitUnexpected;
}

// The highest column the options map.
int HighestColumn(const CheckOptions& options) {
  int highest = 0;
  for (int column : options.Columns.Columns) highest = std::max(highest, column);
  return highest;
}

// A book line's text by its index.
using LineText = std::function<std::string(int line)>;

int RecordFailure(const CheckOptions& options, const LineText& lineText, int line) {
  const int highest = HighestColumn(options);
  std::vector<std::string> items;
  SplitCommaText(lineText(line), items, static_cast<std::size_t>(highest));
  const std::size_t fields = items.size();
  // The run also ends here when the loop itself fails, with every column present.
  if (fields >= static_cast<std::size_t>(highest)) {
    return UnexpectedFailure(Stage::Other, "住所録の " + std::to_string(line + 1) +
                                               " 行目（整形後）の処理中にエラーが起きました。");
  }
  PrintError("住所録の " + std::to_string(line + 1) + " 行目（整形後）には項目が " +
             std::to_string(fields) + " 個しかなく、選択された " + std::to_string(highest) +
             " 列目がありません。結果は書き出していません。");
  return ExitRecordError;
}

// Memory running out inside a record is told as memory running out, not as that record's fault.
void ThrowIfOutOfMemory(const std::exception_ptr& failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
  }
}

// The message and exit code of a run that did not complete (a CheckRunResult or an
// ExportRunResult).
template <typename Run>
int RunFailure(const CheckOptions& options, const LineText& lineText, const Run& run,
               bool partlyWritten = false) {
  switch (run.Outcome) {
    case RunOutcome::Cancelled:
      return InterruptedExit(partlyWritten);
    case RunOutcome::RecordError:
      ThrowIfOutOfMemory(run.Failure);
      return RecordFailure(options, lineText, run.FailedLine);
    case RunOutcome::DiagnosisException:
    case RunOutcome::Completed:
      break;
  }
  return ExitPostalData;
}

// How many records got each verdict, in the order conversion error, unmatched, partly OK, OK.
struct VerdictCounts {
  std::array<long long, 4> Counts{};

  static std::array<const std::string*, 4> Verdicts() {
    return {&VerdictConversionError(), &VerdictUnmatched(), &VerdictPartlyOk(), &VerdictOk()};
  }

  void Add(const VerdictCounts& other) {
    for (std::size_t v = 0; v < 4; ++v) Counts[v] += other.Counts[v];
  }

  void Add(std::string_view diagnosis) {
    const auto verdicts = Verdicts();
    for (std::size_t v = 0; v < 4; ++v) {
      if (diagnosis.ends_with(*verdicts[v])) {
        ++Counts[v];
        return;
      }
    }
  }

  std::string Summary(double seconds) const {
    const auto verdicts = Verdicts();
    long long total = 0;
    std::string parts;
    for (std::size_t v = 0; v < 4; ++v) {
      total += Counts[v];
      parts += (v > 0 ? "、" : "") + ToUtf8(*verdicts[v]) + " " + std::to_string(Counts[v]);
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    return std::to_string(total) + " 件（" + parts + "）、" + time + " 秒";
  }
};

// The lines of a book held whole.
LineText LinesOf(const AddressBook& book) {
  return [&book](int line) { return std::string(book.Line(line)); };
}

// A CSV book in a regular file, read in blocks: it is surveyed while the postal data is built,
// and read again block by block while it is checked, so that neither it nor the result is ever
// held whole.
struct BookInBlocks {
  int Fd = -1;
  std::optional<BookSurvey> Survey;

  BookInBlocks() = default;
  BookInBlocks(const BookInBlocks&) = delete;
  BookInBlocks& operator=(const BookInBlocks&) = delete;
  ~BookInBlocks() {
    if (Fd >= 0) ::close(Fd);
  }

  // Surveys the book at `path` when it can be read in blocks, for records of `fields` fields
  // from line `firstRecord` on; else leaves Survey empty, for the book to be read whole (which
  // also tells what is wrong with a file that cannot be opened).
  void Open(const std::string& path, int fields, int firstRecord) {
    Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return;
    struct stat st {};
    char head[8];
    if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const ssize_t got = ::pread(Fd, head, sizeof head, 0);
      const std::string_view first(head, got > 0 ? static_cast<std::size_t>(got) : 0);
      if (DetectBookFileKind(first) == BookFileKind::Text && CanReadInBlocks(first)) {
        Survey =
            SurveyBook(Fd, path, static_cast<std::size_t>(std::max(fields, 0)), firstRecord);
        return;
      }
    }
    ::close(Fd);
    Fd = -1;
  }

  // A line's text, read again from the book.
  LineText Lines() const {
    return [this](int line) {
      std::vector<std::string> texts = ReadBookLines(Fd, *Survey, {line});
      return texts.empty() ? std::string() : std::move(texts.front());
    };
  }
};

// Checks the book in blocks and writes the result as it comes: the rest of Check for such a
// book. Returns the exit code of a run that failed, nothing when the result is written.
std::optional<int> CheckInBlocks(const CheckOptions& options, const BookInBlocks& book,
                                 const std::vector<CheckRunHooks>& parts,
                                 const AddedColumns* added,
                                 const std::function<void(std::string&)>& toUtf8, bool utf8,
                                 ProgressBar& bar, ConsoleMessageBox& messages) {
  const BookSurvey& survey = *book.Survey;
  // A record lacking a column was found by the survey: told as the run would tell it, before
  // anything is written.
  if (survey.ShortLine >= 0) {
    bar.Clear();
    messages.Release();
    return RecordFailure(options, book.Lines(), survey.ShortLine);
  }
  std::optional<NewFile> file;
  if (!options.OutputPath.empty()) {
    file.emplace(options.OutputPath);
    if (file->Error() != 0) {
      bar.Clear();
      messages.Release();
      return OutputFileFailure(options, SystemErrorReason(file->Error()));
    }
  }
  StreamedExport run;
  run.Fd = book.Fd;
  run.Survey = &survey;
  run.Columns = options.Columns;
  run.FirstLineHoldsNames = options.FirstLineHoldsNames;
  run.Filter = options.Filter;
  run.Added = added;
  run.Finish = toUtf8;
  bool first = true;
  run.Write = [&](std::string_view piece) {
    // The byte-order mark of a UTF-8 result goes before its header line.
    const std::string_view mark = first && utf8 ? "\xEF\xBB\xBF" : "";
    first = false;
    if (file) {
      if (!mark.empty()) file->Append(mark, Interrupted);
      return file->Append(piece, Interrupted) == 0;
    }
    return (mark.empty() || WriteAllTo(STDOUT_FILENO, mark) == 0) &&
           WriteAllTo(STDOUT_FILENO, piece) == 0;
  };
  const StreamedExportResult result = RunStreamedExport(run, parts);
  bar.Clear();
  messages.Release();
  const bool partly = !file && result.Wrote;
  if (result.BookChanged) {
    PrintError(ToUtf8(BookChangedMessage(options.BookPath, partly)));
    return ExitBookUnreadable;
  }
  if (result.ReadError != 0) {
    PrintError("住所録を読み込めません。" +
               ToUtf8(FileOpenError(options.BookPath, result.ReadError).Message()) +
               UnwrittenResult(partly));
    return ExitBookUnreadable;
  }
  if (result.WriteFailed) {
    if (!file) {
      PrintError("結果を標準出力に書き出せません。");
      return ExitUsage;
    }
    if (Interrupted()) return InterruptedExit();
    return OutputFileFailure(options, SystemErrorReason(file->Error()));
  }
  if (result.Outcome != RunOutcome::Completed) {
    return RunFailure(options, book.Lines(), result, partly);
  }
  if (!file) return std::nullopt;
  // A signal after the last record still means nothing is written.
  if (Interrupted()) return InterruptedExit();
  int err = 0;
  switch (file->Finish(err, Interrupted)) {
    case NewFileStatus::Written:
      return std::nullopt;
    case NewFileStatus::Exists:
      return OutputFileExists(options);
    case NewFileStatus::Failed:
      break;
  }
  if (Interrupted()) return InterruptedExit();
  return OutputFileFailure(options, SystemErrorReason(err));
}

// The postal data's edition, as the About box shows it.
void PrintEdition(const std::string& dataDir) {
  if (const auto edition = InstalledEdition(dataDir + "/KEN_ALL.CSV")) {
    std::printf("郵便番号データ %s（%s更新版）\n", edition->Iso().c_str(),
                ToUtf8(EraDateText(*edition)).c_str());
  } else {
    std::printf("郵便番号データ なし（%s/KEN_ALL.CSV）\n", dataDir.c_str());
  }
}

// The encoding the book was read in and how many records got each verdict, unless --quiet.
void PrintSummary(const CheckOptions& options, std::chrono::steady_clock::time_point started,
                  const std::vector<VerdictCounts>& verdicts, bool bookIsWorkbook,
                  FoundEncoding bookEncoding) {
  if (options.Quiet) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  VerdictCounts total;
  for (const VerdictCounts& part : verdicts) total.Add(part);
  // A workbook's texts have no encoding of the user's choosing.
  if (!bookIsWorkbook) PrintError("住所録の文字コード：" + ToUtf8(EncodingName(bookEncoding)));
  PrintError(total.Summary(elapsed.count()));
}

// The change list's path of --fix.
std::string FixLogPath(const CheckOptions& options) {
  return options.FixLogPath.empty() ? ChangeListPath(options.FixPath) : options.FixLogPath;
}

// The exit code of a --fix save that did not end Saved.
int FixSaveFailure(const FixSaveResult& save) {
  if (save.Status != FixSaveStatus::Refused) return ExitUsage;
  switch (save.Refusal) {
    case FixRefusal::Unreadable:
    case FixRefusal::Changed:
    case FixRefusal::Encoding:
    case FixRefusal::Unwritable:
      return ExitBookUnreadable;
    case FixRefusal::NotChecked:
      return ExitUnexpected;
    case FixRefusal::Workbook:
      break;
  }
  return ExitUsage;
}

// --fix: the book checked again by `engine`, every sure suggestion taken, and the corrected copy
// and its change list saved in place of the result.
int FixBook(const CheckOptions& options, const LoadedBook& loaded, CheckProgram& engine,
            const RecordExplainer& explainer, MatchMode mode, ProgressBar& bar) {
  SureFixRequest request;
  request.Book = &loaded.Load.Book;
  request.Origin = {options.BookPath, loaded.IsWorkbook, loaded.Load.Encoding, loaded.Load.Source};
  request.Columns = options.Columns;
  request.FirstLineHoldsNames = options.FirstLineHoldsNames;
  request.Engine = &engine;
  request.Explainer = &explainer;
  request.Mode = mode;
  request.Threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  request.StopRequested = Interrupted;
  if (bar.Enabled()) {
    request.Progress = [&bar](int index, int count, int percent) {
      bar.Update(index, count, percent);
    };
  }
  request.FixPath = options.FixPath;
  request.ListPath = FixLogPath(options);
  SureFix fix = FixWithSureCodes(request);
  bar.Clear();
  if (fix.Outcome != RunOutcome::Completed) {
    return RunFailure(options, LinesOf(loaded.Load.Book), fix);
  }
  const FixSource source{request.Origin, options.Columns[Role::PostalCode],
                         options.FirstLineHoldsNames, nullptr};
  if (fix.Save.Status != FixSaveStatus::Saved) {
    PrintError(ToUtf8(FixSaveMessage(fix.Save, source, FixReader::CommandLine)));
    return FixSaveFailure(fix.Save);
  }
  // A signal while the files were written still means nothing stays: they go with `fix`.
  if (Interrupted()) return InterruptedExit();
  fix.Files.Keep();
  if (!options.Quiet) {
    std::printf("%d 件の郵便番号を確実な候補に書き換えて「%s」に保存しました（変更一覧「%s」）。\n",
                fix.Changes, request.FixPath.c_str(), request.ListPath.c_str());
    PrintError("住所録の文字コード：" + ToUtf8(EncodingName(loaded.Load.Encoding)));
  }
  return ExitDone;
}

int Check(int argc, char** argv, Stage& stage) {
  const auto started = std::chrono::steady_clock::now();
  CheckOptions options;
  if (const std::string error = ParseCheckOptions(argc, argv, options); !error.empty()) {
    PrintError(error + "（sorano-check --help で使い方を表示します）");
    return ExitUsage;
  }
  if (options.Help) {
    std::fputs(CheckUsage().c_str(), stdout);
    return ExitDone;
  }
  const InstallationLayout layout = FindInstallation(ExecutableDir());
  if (options.Version) {
    std::printf("sorano-check %s\n", SORANO_VERSION);
    PrintEdition(options.DataDir.empty() ? PostalDataFolder(layout) : options.DataDir);
    return ExitDone;
  }
  if (options.Format == OutputFormat::Xlsx && options.OutputPath.empty() &&
      ::isatty(STDOUT_FILENO) == 1) {
    PrintError("Excel ブックは端末には書き出せません。-o で出力ファイルを指定してください。");
    return ExitUsage;
  }
  if (!options.OutputPath.empty() && OutputExists(options.OutputPath)) {
    return OutputFileExists(options);
  }
  if (!options.OutputPath.empty() && !OutputFolderExists(options.OutputPath)) {
    PrintError("出力ファイル「" + options.OutputPath + "」のフォルダーがありません。");
    return ExitUsage;
  }
  if (!options.FixPath.empty()) {
    if (const auto refused = RefuseFixEarly({}, options.FixPath, FixLogPath(options))) {
      PrintError(ToUtf8(FixSaveMessage(*refused, {}, FixReader::CommandLine)));
      return ExitUsage;
    }
    for (const std::string& path : {options.FixPath, FixLogPath(options)}) {
      if (!OutputFolderExists(path)) {
        PrintError("出力ファイル「" + path + "」のフォルダーがありません。");
        return ExitUsage;
      }
    }
  }
  CatchSignals();

  ConsoleMessageBox messages;
  CheckProgramOptions engineOptions;
  // The database lives in this process only: no work folder, nothing to remove at exit.
  engineOptions.InMemory = true;
  engineOptions.FixedMatchMode = options.Match;
  if (!options.Match) {
    // A new account has no folders of the program yet; they are made as the window makes them.
    MakeUserFolders(layout);
    // No setting stored yet: the default, without writing one (the window writes it).
    if (!PathExists(SetupPath(layout.SetupRoot))) {
      engineOptions.FixedMatchMode = MatchMode::MatchAll;
    }
  }
  engineOptions.KenAllPath =
      (options.DataDir.empty() ? PostalDataFolder(layout) : options.DataDir) + "/KEN_ALL.CSV";
  engineOptions.SetupRoot = layout.SetupRoot;
  // Frees the explainer while this thread writes the output and frees the rest: declared before
  // them, it is joined after they are gone.
  std::jthread freeing;
  // The database is built while the book is read; its report waits until the book is known to
  // be readable, whose failure is told first.
  std::unique_ptr<CheckProgram> engine;
  // With --explain, the business codes are read and the address index built meanwhile.
  // The judgement of every row is wanted for the explanations and for the choice of the rows
  // that need the user.
  const bool judging =
      options.Explain || options.Filter == ExportFilter::NeedsUser || !options.FixPath.empty();
  ExplainSetup explain(
      judging, options.DataDir.empty() ? DataFileFolder(layout, "JIGYOSYO.CSV") : options.DataDir);
  std::exception_ptr buildError, bookError;
  LoadedBook loaded;
  // A CSV book in a regular file is read in blocks, unless the whole of it is wanted at once:
  // for a workbook result or the corrected book.
  BookInBlocks inBlocks;
  const bool mayReadInBlocks = options.Format != OutputFormat::Xlsx && options.FixPath.empty() &&
                               options.Sheet.empty();
  messages.SetReportLead("郵便番号データを読み込めません。");
  messages.Hold();
  // Both are read on threads of their own, which keep their exceptions (one leaving a thread
  // would end the process), while this thread stays ready for a stop signal: a pipe or a hung
  // network file may never answer.
  const bool read = RunAndWaitInterruptibly(
      {[&] {
         try {
           engine = std::make_unique<CheckProgram>(
               layout.AppDir, CheckProgramHost{&messages, {}, {}}, engineOptions);
           if (!engine->BuildFailed()) explain.StartIndex(*engine);
         } catch (...) {
           buildError = std::current_exception();
         }
       },
       [&] {
         try {
           if (mayReadInBlocks) {
             inBlocks.Open(options.BookPath, HighestColumn(options),
                           options.FirstLineHoldsNames ? 1 : 0);
           }
           if (!inBlocks.Survey) {
             loaded = LoadBook(options.BookPath, SheetChoice{-1, options.Sheet});
           }
         } catch (...) {
           bookError = std::current_exception();
         }
       }},
      Interrupted);
  if (!read) {
    // What still waits uses this frame: end here, with nothing written.
    const int code = InterruptedExit();
    std::_Exit(code);
  }
  if (Interrupted()) return InterruptedExit();
  if (bookError) {
    messages.Discard();
    stage = Stage::ReadingBook;
    std::rethrow_exception(bookError);
  }
  BookLoad& load = loaded.Load;
  if (inBlocks.Survey) {
    load.Status = inBlocks.Survey->Status;
    load.Reason = inBlocks.Survey->Reason;
    load.Encoding = inBlocks.Survey->Encoding;
  }
  const int bookLines = inBlocks.Survey ? inBlocks.Survey->Lines : load.Book.Count();
  if (!options.Sheet.empty() && !loaded.IsWorkbook && load.Status == BookLoadStatus::Loaded) {
    messages.Discard();
    PrintError("--sheet：住所録「" + options.BookPath +
               "」は CSV ファイルです（シートは Excel ブックにだけ指定できます）。");
    return ExitUsage;
  }
  if (loaded.Problem == WorkbookProblem::SheetMissing) {
    messages.Discard();
    PrintError("--sheet：" + ToUtf8(load.Reason));
    return ExitUsage;
  }
  if (load.Status != BookLoadStatus::Loaded) {
    messages.Discard();
    return BookLoadFailure(options, load);
  }
  if (!options.FixPath.empty() && loaded.IsWorkbook) {
    messages.Discard();
    FixSaveResult refused;
    refused.Status = FixSaveStatus::Refused;
    refused.Refusal = FixRefusal::Workbook;
    const FixSource source{{options.BookPath, true, {}, {}}, 0, false, nullptr};
    PrintError(ToUtf8(FixSaveMessage(refused, source, FixReader::CommandLine)));
    return ExitUsage;
  }
  if (buildError) {
    messages.Discard();
    stage = Stage::BuildingPostalData;
    std::rethrow_exception(buildError);
  }
  // A damaged file would give wrong verdicts, or fail without saying where: its damage is told
  // instead of the build's own report.
  if (const auto& damage = engine->DataDamage()) {
    messages.Discard();
    PrintError("郵便番号データを読み込めません。" + ToUtf8(DescribeKenAllDamage(*damage)) +
               "結果は書き出していません。");
    return ExitPostalData;
  }
  messages.Release();
  if (engine->BuildFailed()) return ExitPostalData;
  messages.SetReportLead(
      "郵便番号データか照合方法の設定（data/setup.dat）を読めないため、診断できません。");
  const int firstRecord = options.FirstLineHoldsNames ? 1 : 0;
  // A run is one unit: the stored setting is read once, as a diagnosis reads it, before the
  // first record, and every record is matched with it (and the warnings and explanations speak
  // of it). A run so fixed needs nothing but the database.
  MatchMode runMode = engineOptions.FixedMatchMode.value_or(MatchMode::MatchAll);
  if (!engineOptions.FixedMatchMode && bookLines > firstRecord) {
    const std::optional<MatchMode> stored = engine->ReadMatchMode(nullptr);
    if (!stored) return ExitPostalData;
    engine->SetRunMatchMode(*stored);
    runMode = *stored;
  }
  // Said whether or not --quiet: they are about the result, not about the progress.
  std::vector<BookWarning> warnings;
  if (inBlocks.Survey) {
    const std::vector<std::string> sampled = ReadBookLines(
        inBlocks.Fd, *inBlocks.Survey, WarningLines(bookLines, options.FirstLineHoldsNames));
    warnings = CheckBookBeforeRun(bookLines, sampled, options.Columns,
                                  options.FirstLineHoldsNames, runMode);
  } else {
    warnings = CheckBookBeforeRun(load.Book, options.Columns, options.FirstLineHoldsNames, runMode);
  }
  for (const BookWarning& warning : warnings) {
    PrintError(ToUtf8(BookWarningText(warning, options.Columns, WarningReader::CommandLine)));
  }

  ProgressBar bar(!options.Quiet && ::isatty(STDERR_FILENO) == 1);
  if (!options.FixPath.empty()) {
    std::string officesMessage;
    const std::unique_ptr<RecordExplainer> fixExplainer = explain.Finish(officesMessage);
    if (!officesMessage.empty()) PrintError(officesMessage);
    messages.Hold();
    const int code = FixBook(options, loaded, *engine, *fixExplainer, runMode, bar);
    messages.Release();
    return code;
  }
  // With the matching mode fixed a record needs nothing but the database, which engines can
  // share: a large book is checked in two parts at once, with the same lines and ending.
  std::vector<std::unique_ptr<CheckProgram>> engines;
  engines.push_back(std::move(engine));
  if (bookLines >= TwoPartRecords && std::thread::hardware_concurrency() >= 2) {
    if (auto second = engines.front()->CloneInMemory()) engines.push_back(std::move(second));
  }
  std::vector<VerdictCounts> verdicts(engines.size());
  std::atomic<int> done{0};
  std::vector<CheckRunHooks> parts(engines.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].Diagnose = [&, k](const DiagnosisInput& input) {
      std::string diagnosis = engines[k]->DiagnoseAddress(input, nullptr);
      verdicts[k].Add(diagnosis);
      return diagnosis;
    };
    parts[k].Upcoming = [&, k](std::string_view postal) { engines[k]->Upcoming(postal); };
    parts[k].StopRequested = Interrupted;
    // Without a bar the parts count nothing together, which would cost them a shared counter.
    if (bar.Enabled()) {
      // The count is the whole book's, also where a block is run alone.
      parts[k].Progress = [&, k](int, int, int) {
        const int index = firstRecord + done.fetch_add(1, std::memory_order_relaxed);
        if (k == 0) bar.Update(index, bookLines, RunPercentage(index, bookLines));
      };
    }
  }
  std::vector<std::string> output;
  // The parts write the export lines themselves: no result list is kept. Judged, each row is
  // explained as it is written, by the explainer made while the book was read.
  std::unique_ptr<RecordExplainer> explainer;
  std::optional<AddedColumns> added;
  if (judging && explain.IndexStarted()) {
    std::string officesMessage;
    explainer = explain.Finish(officesMessage);
    if (!officesMessage.empty()) PrintError(officesMessage);
    added = ExplanationColumns(*explainer, options.Filter, runMode, options.Explain);
  }
  // A report during the run waits for the progress line to be gone.
  messages.Hold();
  // The parts convert their own pieces (which end at line ends, where no character is cut).
  std::function<void(std::string&)> toUtf8;
  const bool utf8 =
      options.Format != OutputFormat::Xlsx && options.Encoding == OutputEncoding::Utf8;
  if (utf8) toUtf8 = [](std::string& piece) { piece = ToUtf8(piece); };
  if (inBlocks.Survey) {
    if (const auto failed = CheckInBlocks(options, inBlocks, parts, added ? &*added : nullptr,
                                          toUtf8, utf8, bar, messages)) {
      return *failed;
    }
    PrintSummary(options, started, verdicts, false, load.Encoding);
    return ExitDone;
  }
  ExportRunResult run = RunExportInParts(load.Book, options.Columns, options.FirstLineHoldsNames,
                                         options.Filter, parts, added ? &*added : nullptr, toUtf8);
  bar.Clear();
  messages.Release();
  if (run.Outcome != RunOutcome::Completed) return RunFailure(options, LinesOf(load.Book), run);
  const FoundEncoding bookEncoding = load.Encoding;
  const bool bookIsWorkbook = loaded.IsWorkbook;
  load.Book = AddressBook();
  if (explainer) {
    try {
      freeing = std::jthread([discard = std::move(explainer)]() mutable { discard.reset(); });
    } catch (const std::system_error&) {
      // No thread could start: the explainer is freed here.
    }
  }
  output = std::move(run.Pieces);
  if (options.Format == OutputFormat::Xlsx) {
    // The workbook holds the export's rows and fields, the sheet named after the choice.
    std::string text;
    for (std::string& piece : output) {
      text += piece;
      std::string().swap(piece);
    }
    output.assign(1, ResultsWorkbook(text, ExportFilterText(options.Filter),
                                      ResultColouring({JudgementColumnColouring()})));
  } else if (utf8) {
    output.front().insert(0, "\xEF\xBB\xBF");
  }
  // A signal after the last record still means nothing is written.
  if (Interrupted()) return InterruptedExit();
  if (options.OutputPath.empty()) {
    if (WriteStandardOutput(output) != OutputStatus::Written) {
      PrintError("結果を標準出力に書き出せません。");
      return ExitUsage;
    }
  } else {
    std::string reason;
    switch (WriteOutputFile(options.OutputPath, output, Interrupted, reason)) {
      case OutputStatus::Written:
        break;
      case OutputStatus::Exists:
        return OutputFileExists(options);
      case OutputStatus::Failed:
        if (Interrupted()) return InterruptedExit();
        return OutputFileFailure(options, reason);
    }
  }
  PrintSummary(options, started, verdicts, bookIsWorkbook, bookEncoding);
  return ExitDone;
}

// Nothing escapes as an abort: whatever is thrown becomes one sentence and an exit code.
int Run(int argc, char** argv) {
  Stage stage = Stage::Other;
  try {
    return Check(argc, argv, stage);
  } catch (const std::bad_alloc&) {
    return UnexpectedFailure(stage, "メモリが足りません。");
  } catch (const Error& e) {
    return UnexpectedFailure(stage, AsSentence(ToUtf8(e.Message())));
  } catch (const std::exception& e) {
    return UnexpectedFailure(stage, std::string("予期しないエラーです（") + e.what() + "）。");
  } catch (...) {
    return UnexpectedFailure(stage, "予期しないエラーです。");
  }
}

}  // namespace
}  // namespace sorano

int main(int argc, char** argv) { return sorano::Run(argc, argv); }
