// sorano-data: the installed postal data from the command line: which edition is installed and
// how old it is, installing a new edition from Japan Post's file, what changed between two
// editions (for an address book too), and going back to the previous edition.

#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/AddressBook.h"
#include "workbook/BookSource.h"
#include "platform/FileSystem.h"
#include "platform/Installation.h"
#include "postal/DataTrust.h"
#include "postal/PreparedDatabase.h"
#include "postaldata/EditionDiff.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalDataStore.h"
#include "postaldata/PostalSource.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// These are the exit codes the help text lists. main returns 5, outside this set, when an
// exception escapes Run.
enum ExitCode {
  ExitDone = 0,
  ExitUsage = 1,
  ExitRefused = 2,
  ExitNotInstalled = 3,
};

// Every message goes to standard error, so standard output carries only diff's CSV or the help and
// version text.
void Say(const std::string& utf8) { std::fprintf(stderr, "%s\n", utf8.c_str()); }

std::string Usage() {
  return R"(使い方: sorano-data コマンド [オプション]

郵便番号データ（KEN_ALL.CSV）の版の確認、更新、版の違いの表示、前の版への切り戻しを行います。

  例: sorano-data install ~/Downloads/ken_all.zip
      sorano-data install ~/Downloads/jigyosyo.zip    （事業所の個別郵便番号）

  info                  インストールされている版、その古さ、前の版を表示する
  install FILE          日本郵便の ken_all.zip、KEN_ALL.CSV、utf_ken_all.zip、utf_ken_all.csv、
                        jigyosyo.zip、JIGYOSYO.CSV をファイル全体について検査し、今の版との違いを
                        表示してからインストールする（今の版は前の版として残る。インストールした
                        プログラムでは、最初の更新のときに同梱の版が前の版になる）
      --check           検査と違いの表示だけを行い、インストールしない
      --allow-older     今の版より古い版もインストールする（古い版に戻す）。指定がなければ断る
      --allow-small     レコード数と 47 都道府県の検査を省く（試験用の小さなファイル向け）
  diff OLD NEW          二つの版の違いを CSV（区分,郵便番号,旧住所,新住所）で標準出力に書き出す。
                        OLD、NEW には上のファイル、データのフォルダー、installed（インストール済み
                        の版）、previous（前の版）を指定できる
      --book BOOK.csv --postal N [--header]
                        その住所録のレコードのうち、郵便番号が廃止・変更・追加されたものを
                        CSV（行,郵便番号,区分,旧住所,新住所）で書き出す
  rollback              前の版に戻す（戻した版が前の版になる）
      --jigyosyo        事業所の個別郵便番号データ（JIGYOSYO.CSV）を戻す

  --data DIR            データのフォルダー（省略時はプログラムの data/。インストールした
                        プログラムでは ~/.local/share/sorano/data で、まだ版がなければ同梱の
                        share/sorano/data の版を使う）
  --encoding cp932|utf-8
                        diff の出力の文字コード（省略時は cp932）
  --help, --version

終了コード: 0 完了、1 指定の誤り、2 ファイルを受け付けられない（どの行がなぜかを表示）、
3 インストールまたは切り戻しができない（インストール済みのデータはそのまま）
)";
}

// ParseOptions fills this. PostalColumn is 1-based, and 0 means --postal was not given.
struct DataOptions {
  std::string Command;
  std::vector<std::string> Files;
  std::string DataDir, BookPath;
  int PostalColumn = 0;
  bool Header = false, CheckOnly = false, Jigyosyo = false, Utf8 = false, AllowSmall = false,
       AllowOlder = false;
};

// Returns an empty string on success, else a Japanese message. --help, -h and --version end
// parsing at once, so anything after them is ignored. The first word that is not an option becomes
// the command and later words become files; a lone "-" counts as a word, since only longer dash
// words are options.
std::string ParseOptions(int argc, char** argv, DataOptions& o) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Takes the next argument as the option's value and steps past it; returns false when the
    // option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h" || a == "--version") {
      o.Command = a == "--version" ? "version" : "help";
      return {};
    } else if (a == "--header") {
      o.Header = true;
    } else if (a == "--check") {
      o.CheckOnly = true;
    } else if (a == "--jigyosyo") {
      o.Jigyosyo = true;
    } else if (a == "--allow-small") {
      o.AllowSmall = true;
    } else if (a == "--allow-older") {
      o.AllowOlder = true;
    } else if (a == "--data" || a == "--book" || a == "--postal" || a == "--encoding") {
      std::string v;
      if (!value(v)) return "オプション " + std::string(a) + " には値が必要です。";
      if (a == "--data") o.DataDir = v;
      if (a == "--book") o.BookPath = v;
      if (a == "--postal") {
        // atoi gives 0 for text that is not a number, so "--postal x" is refused just like
        // "--postal 0".
        o.PostalColumn = std::atoi(v.c_str());
        if (o.PostalColumn < 1)
          return "--postal " + v + "：列番号は 1 以上の整数で指定してください。";
      }
      if (a == "--encoding") {
        if (v != "cp932" && v != "utf-8")
          return "--encoding " + v + "：cp932 か utf-8 を指定してください。";
        o.Utf8 = v == "utf-8";
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return "不明なオプションです：" + std::string(a);
    } else if (o.Command.empty()) {
      o.Command = a;
    } else {
      o.Files.emplace_back(a);
    }
  }
  // install takes exactly one file, diff two, and info and rollback none. An unknown command is
  // reported before the file count.
  const std::size_t files = o.Command == "install" ? 1 : o.Command == "diff" ? 2 : 0;
  if (o.Command != "info" && o.Command != "install" && o.Command != "diff" &&
      o.Command != "rollback") {
    return o.Command.empty() ? "コマンド（info、install、diff、rollback）を指定してください。"
                             : "不明なコマンドです：" + o.Command;
  }
  if (o.Files.size() != files) {
    return o.Command + " には " + std::to_string(files) + " 個のファイルを指定してください。";
  }
  // --postal without --book is accepted and has no effect, since only Diff reads the column, and
  // only when a book is given.
  if (!o.BookPath.empty() && o.PostalColumn == 0)
    return "--book には --postal N も指定してください。";
  return {};
}

std::string EditionText(const EditionRecord& r) {
  // The ISO date and the era date come first. The source and the record count are added only when
  // they are known (non-empty, above zero).
  std::string text = r.Date.Iso() + "（" + ToUtf8(EraDateText(r.Date)) + "更新版）";
  if (!r.Source.empty()) text += "、" + r.Source + " から";
  if (r.Records > 0) text += "、" + std::to_string(r.Records) + " 件";
  return text;
}

EditionDate Today() { return LocalDate(std::time(nullptr)); }

// Each kind is told on its own: the offices' file may be installed before any KEN_ALL edition.
int Info(const PostalDataStore& store) {
  // A standing KEN_ALL text that fails the trust check ends info with ExitNotInstalled before any
  // edition is shown.
  if (const std::string standing = store.CurrentCsvPath(PostalKind::KenAll); !standing.empty()) {
    try {
      RequireTrustedPostalData(standing);
    } catch (const Error& e) {
      Say("郵便番号データを使えません。" + ToUtf8(e.Message()));
      return ExitNotInstalled;
    }
  }
  const auto offices = store.Current(PostalKind::Jigyosyo);
  const auto current = store.Current(PostalKind::KenAll);
  // Without a KEN_ALL edition, the offices' edition is still reported, but the exit code is
  // ExitNotInstalled.
  if (!current) {
    Say("郵便番号データ：" + store.CsvPath(PostalKind::KenAll) + " がありません。");
    if (offices) Say("事業所の個別郵便番号データ：" + EditionText(*offices));
    return ExitNotInstalled;
  }
  const std::string csv = store.CurrentCsvPath(PostalKind::KenAll);
  // A current path other than the store's own CSV path is labelled as the bundled edition.
  Say("郵便番号データ：" + csv + (csv != store.CsvPath(PostalKind::KenAll) ? "（同梱の版）" : ""));
  Say("  版：" + EditionText(*current));
  const long long age = EditionAgeDays(current->Date, Today());
  Say("  経過日数：" + std::to_string(age) + " 日" +
      (IsEditionOld(current->Date, Today())
           ? "（90 日を超えています。sorano-data install で新しい版に更新してください）"
           : ""));
  PreparedState state = PreparedState::Missing;
  // Loading the prepared database here only reports its state; the loaded result is discarded.
  LoadPreparedDatabase(PreparedPathFor(csv), csv, &state);
  Say(std::string("  準備済みの形：") +
      (state == PreparedState::Current ? "あり（起動時に使われます）"
       : state == PreparedState::Missing ? "なし（起動のたびに KEN_ALL.CSV を読みます）"
       : state == PreparedState::Stale ? "別のファイルのもの（使われません）"
       : state == PreparedState::Older
           ? "以前の版のプログラムが作った形です（使われません。sorano-data install で作り直せます）"
                                       : "壊れています（使われません）"));
  const auto previous = store.Previous(PostalKind::KenAll);
  Say("  前の版：" + (previous ? EditionText(*previous) : std::string("なし")));
  if (offices) Say("事業所の個別郵便番号データ：" + EditionText(*offices));
  return ExitDone;
}

// The KEN_ALL text named on the command line: installed, previous, a data folder or a file.
std::string EditionTextOf(const std::string& name, const PostalDataStore& store) {
  std::string path = name;
  // "installed" and "previous" are resolved through the store, and RefusePostalData reports it
  // when the store has no such edition.
  if (name == "installed") {
    path = store.CurrentCsvPath(PostalKind::KenAll);
    if (path.empty()) RefusePostalData("インストールされている版はありません。");
  }
  if (name == "previous") {
    if (!store.HasPrevious(PostalKind::KenAll)) {
      RefusePostalData("前の版はありません（まだ一度も更新していないか、前の版に戻した後です）。");
    }
    path = store.PreviousDir(PostalKind::KenAll) + "/KEN_ALL.CSV";
  }
  // A folder argument means the KEN_ALL.CSV inside it.
  if (IsDirectory(path)) path += "/KEN_ALL.CSV";
  // A path that came from the store or from a folder is read as installed text after the trust
  // check. Only a file named directly goes through ReadPostalSource, with the record-count and
  // prefecture checks off so that small files can be compared too.
  if (name == "installed" || name == "previous" || path != name) {
    // Installed data is already in the installed form.
    RequireTrustedPostalData(path);
    return ReadWholeFile(path);
  }
  ValidationRules rules;
  rules.MinimumRecords = 0;
  rules.AllPrefectures = false;
  PostalSource source = ReadPostalSource(path, rules);
  // Only KEN_ALL editions can be compared, so a file of the offices' kind is refused here.
  if (source.Kind != PostalKind::KenAll)
    RefusePostalData("「" + name + "」は KEN_ALL.CSV ではありません。");
  return std::move(source.Text);
}

void SayCounts(const EditionDiff& diff) {
  Say("  追加 " + std::to_string(diff.Added) + " 件、廃止 " + std::to_string(diff.Retired) +
      " 件、変更 " + std::to_string(diff.Changed) + " 件");
}

int Install(const DataOptions& o, PostalDataStore& store) {
  ValidationRules rules;
  if (o.AllowSmall) {
    // The bundled sample is a few lines; every other check still holds.
    rules.MinimumRecords = 1;
    rules.AllPrefectures = false;
  }
  PostalSource source;
  try {
    // The whole file is validated before the store is touched, so a refusal leaves the
    // installation as it was and exits with ExitRefused.
    source = ReadPostalSource(o.Files[0], rules);
  } catch (const Error& e) {
    Say("「" + o.Files[0] + "」は受け付けられません。" + ToUtf8(e.Message()));
    Say("インストールされているデータはそのままです。");
    return ExitRefused;
  }
  // Recover settles any install cut off earlier in this folder before the standing edition is
  // read.
  store.Recover();
  EditionRecord incoming;
  incoming.Date = source.Edition;
  incoming.Source = source.Source;
  incoming.Records = source.Records;
  Say(std::string(InstalledName(source.Kind)) + "：" + EditionText(incoming) + "（" +
      (source.Encoding == "utf-8" ? "UTF-8 から変換" : "シフトJIS") + "）");
  const std::string installed = store.CsvPath(source.Kind);
  const std::string standing = store.CurrentCsvPath(source.Kind);
  // The difference is shown only for KEN_ALL, and only when an edition stands. A failure to read
  // that edition is reported but does not stop the install.
  if (source.Kind == PostalKind::KenAll && !standing.empty()) {
    try {
      Say("インストールされている版からの違い：");
      RequireTrustedPostalData(standing);
      SayCounts(DiffEditions(ReadWholeFile(standing), source.Text));
    } catch (const Error& e) {
      Say("  インストールされている版を読めません。" + ToUtf8(e.Message()));
    }
  }
  // An edition in a folder that is not trusted is not read: the install refuses the folder.
  bool trusted = true;
  // A standing edition that fails the trust check gives no current edition, so the older-edition
  // check cannot trigger; store.Install is then left to deal with the folder.
  try {
    if (!standing.empty()) RequireTrustedPostalData(standing);
  } catch (const Error&) {
    trusted = false;
  }
  const auto current = trusted ? store.Current(source.Kind) : std::nullopt;
  // Only edition dates are compared. An equal date is not older, so reinstalling the same edition
  // needs no --allow-older.
  const bool older = current && source.Edition < current->Date;
  if (older) {
    Say("この版は、インストールされている版（" + EditionText(*current) +
        "）より古い版です。インストールすると古い版に戻ります。");
  }
  // --check stops after validation, the difference and the older-edition warning, and exits with
  // ExitDone even when the file is older.
  if (o.CheckOnly) {
    Say("検査だけを行いました（--check）。インストールはしていません。");
    return ExitDone;
  }
  if (older && !o.AllowOlder) {
    Say("古い版に戻すには --allow-older を指定してください。インストールされているデータはそのまま"
        "です。");
    return ExitRefused;
  }
  try {
    // A failure inside the store maps to ExitNotInstalled, which is kept apart from a refused file
    // (ExitRefused).
    store.Install(source);
  } catch (const Error& e) {
    Say("インストールできません。" + ToUtf8(e.Message()));
    Say("インストールされているデータはそのままです。");
    return ExitNotInstalled;
  }
  Say((older ? "古い版に戻しました：" : "インストールしました：") + installed);
  return ExitDone;
}

int Diff(const DataOptions& o, const PostalDataStore& store) {
  EditionDiff diff;
  try {
    // The old one first: a missing one is told in the order given.
    const std::string before = EditionTextOf(o.Files[0], store);
    // Both editions are read before anything is written, so a read failure leaves standard output
    // empty.
    diff = DiffEditions(before, EditionTextOf(o.Files[1], store));
  } catch (const Error& e) {
    Say("版を読めません。" + ToUtf8(e.Message()));
    return ExitRefused;
  }
  std::string out;
  if (o.BookPath.empty()) {
    out = DiffCsv(diff);
    SayCounts(diff);
  } else {
    // A workbook's first sheet, as the window and sorano-check read it.
    BookLoad load = LoadBook(o.BookPath).Load;
    if (load.Status != BookLoadStatus::Loaded) {
      Say("住所録「" + o.BookPath + "」を読み込めません。" + ToUtf8(load.Reason));
      return ExitRefused;
    }
    std::vector<std::string> codes;
    // With --header the first book line is skipped. first+1 is then the 1-based book line of
    // codes[0], for example 2 with a header and 1 without.
    const int first = o.Header ? 1 : 0;
    std::vector<std::string> fields;
    for (int line = first; line < load.Book.Count(); ++line) {
      SplitCommaText(load.Book.Line(line), fields);
      const auto column = static_cast<std::size_t>(o.PostalColumn);
      // A line too short for the column adds an empty code, which keeps codes aligned with the
      // book's lines.
      codes.push_back(column <= fields.size() ? fields[column - 1] : std::string());
    }
    const auto affected = FindAffected(diff, codes);
    out = AffectedCsv(affected, first + 1);
    Say("住所録の " + std::to_string(codes.size()) + " 件のうち " +
        std::to_string(affected.size()) + " 件の郵便番号が変わりました。");
  }
  // UTF-8 output gets a byte-order mark and converted text. Otherwise the CP932 text is written as
  // built.
  if (o.Utf8) out = "\xEF\xBB\xBF" + ToUtf8(out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The exit status depends on whether standard output could be flushed.
  return std::fflush(stdout) == 0 ? ExitDone : ExitUsage;
}

int Rollback(const DataOptions& o, PostalDataStore& store) {
  // Without --jigyosyo, rollback always acts on KEN_ALL.
  const PostalKind kind = o.Jigyosyo ? PostalKind::Jigyosyo : PostalKind::KenAll;
  try {
    const EditionRecord back = store.Rollback(kind);
    Say("前の版に戻しました：" + EditionText(back));
  } catch (const Error& e) {
    Say("前の版に戻せません。" + ToUtf8(e.Message()));
    return ExitNotInstalled;
  }
  return ExitDone;
}

int Run(int argc, char** argv) {
  DataOptions o;
  // A usage error prints the message with a pointer to --help and exits with ExitUsage.
  if (const std::string error = ParseOptions(argc, argv, o); !error.empty()) {
    Say(error + "（sorano-data --help で使い方を表示します）");
    return ExitUsage;
  }
  if (o.Command == "help") {
    std::fputs(Usage().c_str(), stdout);
    return ExitDone;
  }
  if (o.Command == "version") {
    std::printf("sorano-data %s\n", SORANO_VERSION);
    return ExitDone;
  }
  // The installation is found from the executable's folder, so the data location does not depend
  // on the working directory.
  const InstallationLayout layout = FindInstallation(ExecutableDir());
  // What is written goes where it may be; in an installation the shipped edition stands for a
  // kind the user has not installed yet.
  PostalDataStore store = o.DataDir.empty()
                              ? PostalDataStore(layout.DataDir, ShippedDataFolder(layout))
                              : PostalDataStore(o.DataDir);
  // Every command first finishes or undoes what an install cut off in this folder left (an
  // install or rollback does it while it holds the folder's lock).
  if (o.Command == "info" || o.Command == "diff") store.Recover();
  // ParseOptions has already limited Command to these four (after help and version), so whatever
  // reaches the last line is rollback.
  if (o.Command == "info") return Info(store);
  if (o.Command == "install") return Install(o, store);
  if (o.Command == "diff") return Diff(o, store);
  return Rollback(o, store);
}

}  // namespace
}  // namespace sorano

// bad_alloc gets its own message saying the installed data is unchanged, and any other
// std::exception shows its what(). Both cases return 5.
int main(int argc, char** argv) {
  try {
    return sorano::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    sorano::Say("メモリが足りません。インストールされているデータはそのままです。");
  } catch (const std::exception& e) {
    sorano::Say(std::string("予期しないエラーです（") + e.what() + "）。");
  }
  return 5;
}
