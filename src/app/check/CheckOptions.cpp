/*
 * Turns the sorano-check command line into a CheckOptions, or returns one Japanese sentence saying
 * what is wrong; CheckUsage supplies the help text. ParseCheckOptions makes one pass over the
 * arguments. Flags set a field, and column options go through a table to a role. Every other
 * option takes a value, joined with "=" or given as the next argument, and bare words are
 * collected as book paths. After the pass, checks that depend on several options run in order: one
 * book, the format from the output name, encoding only for CSV, a postal column, --fix-log only
 * with --fix, --fix without result options, and no column in two roles.
 */
#include "app/check/CheckOptions.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace sorano {
namespace {

// Pairs an option's exact spelling with the role whose column it sets.
struct ColumnOption {
  std::string_view Name;
  Role Target;
};

constexpr ColumnOption ColumnOptions[] = {
    {"--name", Role::Name},         {"--name2", Role::Name2},       {"--postal", Role::PostalCode},
    {"--address", Role::Address1},  {"--address2", Role::Address2}, {"--address3", Role::Address3},
    {"--address4", Role::Address4},
};

// The position of each word fixes its ExportFilter: index k is cast to enumerator value k+1, so
// "all" gives value 1 and "action" gives 8. Reordering the list changes what each word selects.
constexpr std::string_view FilterNames[] = {
    "all", "error", "unmatch", "partial", "ok", "error+unmatch", "error+unmatch+partial", "action"};

// Accepts only a whole decimal number of at least 1. "3" gives 3, while "3a", "+3", "0", "-2", ""
// and a number too large for int give nothing.
std::optional<int> ParseColumn(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// Any other spelling, including another letter case, gives nothing.
std::optional<MatchMode> ParseMatch(std::string_view text) {
  if (text == "all") return MatchMode::MatchAll;
  if (text == "skip-prefecture") return MatchMode::MatchSkipPrefecture;
  if (text == "none") return MatchMode::MatchNone;
  return std::nullopt;
}

// True when `path` ends in ".xlsx", in any case.
bool IsWorkbookName(std::string_view path) {
  // A path shorter than five characters cannot hold ".xlsx"; this also covers the empty OutputPath
  // that stands for standard output.
  if (path.size() < 5) return false;
  std::string end(path.substr(path.size() - 5));
  // Lowers only ASCII letters, so "Out.XLSX" matches and the bytes of a UTF-8 name are left alone.
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".xlsx";
}

// The match is exact, so "Error" or "error+partial" gives nothing.
std::optional<ExportFilter> ParseFilter(std::string_view text) {
  for (int k = 0; k < static_cast<int>(std::size(FilterNames)); ++k) {
    if (text == FilterNames[k]) return static_cast<ExportFilter>(k + 1);
  }
  return std::nullopt;
}

}  // namespace

// Fields are written as options are read, so an error can return with some fields already set;
// fields not named on the line keep whatever the caller put there.
std::string ParseCheckOptions(int argc, const char* const* argv, CheckOptions& options) {
  // Skips argv[0]. The views point into argv, and every value kept is copied into a std::string
  // field.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string_view> books;
  // These record whether an option was given at all, because the fields' defaults look the same as
  // an explicit "--format csv" or "--encoding cp932".
  bool encodingGiven = false;
  bool formatGiven = false;
  bool filterGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Returns at once, so later arguments are not read, even malformed ones.
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      return {};
    }
    if (arg == "--version") {
      // The options after it still count: --data names whose edition is shown.
      options.Version = true;
      continue;
    }
    if (arg == "--header") {
      options.FirstLineHoldsNames = true;
      continue;
    }
    if (arg == "--explain") {
      options.Explain = true;
      continue;
    }
    if (arg == "--quiet") {
      options.Quiet = true;
      continue;
    }
    // Every argument after "--" is a book path, even one starting with "-".
    if (arg == "--") {
      books.insert(books.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // A lone "-" or any word not starting with "-" is a book path; several of them are caught
    // after the loop.
    if (arg.size() < 2 || arg[0] != '-') {
      books.push_back(arg);
      continue;
    }
    // Every other option takes a value: "--opt VALUE" or "--opt=VALUE".
    std::string_view name = arg;
    std::string_view value;
    // Only long options split at "=", so "--postal=2" gives "--postal" and "2", and "--sheet="
    // gives an empty value. "-o=x" is not split and ends as an unknown option.
    if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "--data --quiet" sets DataDir to
      // "--quiet".
      value = args[++i];
    } else {
      return "オプション " + std::string(arg) + " には値が必要です。";
    }
    // Used in error messages so the option and its value are shown together, for example "--postal
    // 0".
    const std::string shown = std::string(name) + " " + std::string(value);
    bool known = false;
    // A repeated column option overwrites the earlier column, so the last one wins.
    for (const ColumnOption& c : ColumnOptions) {
      if (name != c.Name) continue;
      const auto column = ParseColumn(value);
      if (!column) return shown + "：列番号は 1 以上の整数で指定してください。";
      options.Columns[c.Target] = *column;
      known = true;
    }
    // Column options stop here so that they never reach the unknown-option error.
    if (known) continue;
    if (name == "--match") {
      const auto match = ParseMatch(value);
      if (!match) return shown + "：all、skip-prefecture、none のいずれかを指定してください。";
      options.Match = match;
    } else if (name == "--filter") {
      const auto filter = ParseFilter(value);
      if (!filter) {
        return shown +
               "：all、error、unmatch、partial、ok、error+unmatch、"
               "error+unmatch+partial、action のいずれかを指定してください。";
      }
      options.Filter = *filter;
      // Recorded for the --fix conflict check below.
      filterGiven = true;
    } else if (name == "--data") {
      // Unlike -o, --fix and --sheet, an empty value is taken here without complaint.
      options.DataDir = value;
    } else if (name == "-o" || name == "--output") {
      // An empty name is a slip, not a wish for standard output: that is asked by leaving it out.
      if (value.empty()) {
        return std::string(name) + "：出力ファイル名が空です（標準出力に書き出すときは " +
               std::string(name) + " を省略してください）。";
      }
      options.OutputPath = value;
    } else if (name == "--fix" || name == "--fix-log") {
      if (value.empty()) return std::string(name) + "：ファイル名が空です。";
      (name == "--fix" ? options.FixPath : options.FixLogPath) = value;
    } else if (name == "--sheet") {
      if (value.empty()) return std::string(name) + "：シートの名前か番号を指定してください。";
      options.Sheet = value;
    } else if (name == "--format") {
      if (value == "csv") {
        options.Format = OutputFormat::Csv;
      } else if (value == "xlsx") {
        options.Format = OutputFormat::Xlsx;
      } else {
        return shown + "：csv か xlsx を指定してください。";
      }
      formatGiven = true;
    } else if (name == "--encoding") {
      encodingGiven = true;
      if (value == "cp932") {
        options.Encoding = OutputEncoding::Cp932;
      } else if (value == "utf-8") {
        options.Encoding = OutputEncoding::Utf8;
      } else {
        return shown + "：cp932 か utf-8 を指定してください。";
      }
    } else {
      return "不明なオプションです：" + std::string(name);
    }
  }
  // --version needs no book or column, so the checks below are skipped.
  if (options.Version) return {};
  // Both no book and two books, such as "a.csv b.csv", end here.
  if (books.size() != 1) return "住所録の CSV ファイルか Excel ブックを一つ指定してください。";
  options.BookPath = books[0];
  // This runs after every argument is read, so "-o out.xlsx" picks a workbook whatever the order
  // of the options. An explicit "--format csv" keeps CSV even for "out.XLSX".
  if (!formatGiven && IsWorkbookName(options.OutputPath)) options.Format = OutputFormat::Xlsx;
  // This must follow the line above, so that "-o r.xlsx --encoding utf-8" fails even without
  // --format.
  if (options.Format == OutputFormat::Xlsx && encodingGiven) {
    return "--encoding は CSV の書き出しにだけ指定できます（Excel ブックの文字は文字コードを選べ"
           "ません）。";
  }
  // ParseColumn never yields 0, so --postal cannot leave this at 0.
  if (options.Columns[Role::PostalCode] == 0) return "郵便番号の列（--postal N）は必須です。";
  if (!options.FixLogPath.empty() && options.FixPath.empty()) {
    return "--fix-log は --fix と一緒に指定してください。";
  }
  // The corrected copy takes the result's place: nothing else is written.
  if (!options.FixPath.empty() && (!options.OutputPath.empty() || formatGiven || encodingGiven ||
                                   filterGiven || options.Explain)) {
    return "--fix は結果の書き出し（-o、--filter、--explain、--format、--encoding）と一緒には"
           "指定できません。";
  }
  // Compares each pair of roles once and skips 0, so unused roles never clash. "--name 2 --postal
  // 2" gives the message for column 2.
  for (int a = 0; a < RoleCount; ++a) {
    for (int b = a + 1; b < RoleCount; ++b) {
      const int column = options.Columns.Columns[a];
      if (column != 0 && column == options.Columns.Columns[b]) {
        return std::to_string(column) + " 列目が二つの役割に指定されています。";
      }
    }
  }
  // The empty text means success.
  return {};
}

std::string CheckUsage() {
  return R"(使い方: sorano-check [オプション] 住所録（.csv または .xlsx）

住所録の各レコードを KEN_ALL.CSV と照合し、エクスポートファイルと同じ形式で結果を書き出します。
住所録は CSV ファイルか Excel ブック（.xlsx、.xlsm）で、どちらかは名前ではなく中身で判断します。

  例: sorano-check --name 1 --postal 2 --address 3 --header 住所録.csv -o 結果.csv

  --postal N            郵便番号の列（1 から数える）。必須
  --name N, --name2 N   氏名、氏名（２）の列
  --address N, --address2 N, --address3 N, --address4 N
                        住所、住所（２）～（４）の列
  --header              先頭行は列名で、診断しない
  --sheet 名前|N         Excel ブックのシート（名前、または 1 から数えた番号。省略時は最初のシート）
  --match all|skip-prefecture|none
                        この実行だけの照合方法（省略時は data/setup.dat の設定。まだ設定が
                        なければ all）
  --filter all|error|unmatch|partial|ok|error+unmatch|error+unmatch+partial|action
                        書き出す行（省略時は all）。action は判定が「修正が必要」か「要確認」の行
  --data DIR            KEN_ALL.CSV のあるフォルダー（省略時はプログラムの data/。インストール
                        したプログラムでは ~/.local/share/sorano/data、そこに版がなければ同梱の
                        share/sorano/data）
  -o, --output FILE     結果の書き出し先。既存のファイルは上書きしない（省略時は標準出力）
  --encoding cp932|utf-8
                        結果の文字コード（省略時は cp932。utf-8 は BOM 付き）。CSV のときだけ
  --format csv|xlsx     結果を CSV か Excel ブックで書き出す（省略時は -o の名前が .xlsx で
                        終わればブック、ほかは CSV）。ブックは診断結果で色分けし、見出し行を固定
  --explain             各行の末尾に「説明」（診断結果の理由）、「候補」（住所から引いた郵便番号
                        NNN-NNNN、よい順に最大 5 件、「／」区切り）と「判定」（修正が必要、要確認、
                        問題なし（表記の違い）、問題なし（事業所の番号）、問題なし）を加える。
                        見出し行も ",説明,候補,判定" で終わる。JIGYOSYO.CSV（--data のフォルダー、
                        省略時は KEN_ALL.CSV と同じく探す）があれば事業所の個別番号も判別する。
                        ブックでは「判定」の列を判定の色で塗る
  --fix FILE            結果の代わりに、修正した住所録を FILE に書き出す。判定が「修正が必要」で
                        候補が一つだけのレコード（確実な候補）の郵便番号だけを候補に書き換え、
                        ほかのバイトは文字コード、改行、引用符まで元のまま。番号はレコードの書き方
                        （1234567、123-4567、全角、〒付き）で書き、欠けた先頭の 0 を補う。元の
                        住所録と既存のファイルは変更しない。件数を標準出力に表示する。Excel
                        ブックの住所録には使えない
  --fix-log FILE        変更一覧（行,氏名,旧郵便番号,新郵便番号,理由,決定）の書き出し先（省略時は
                        FILE の拡張子を除いた名前に "_変更一覧.csv" を付けた名前）
  --quiet               進捗表示、住所録の文字コード、集計、--fix の件数を出さない（住所録への
                        警告は出す）
  --help, --version

住所録の文字コード: シフトJIS（コードページ 932）、または BOM 付きの UTF-8 か UTF-16。BOM の
ない UTF-8 も内容から判別して読み込む（どの文字コードで読んだかを標準エラー出力に表示する）。
シフトJIS にない文字は「?」になる。

結果は既定でシフトJIS（コードページ 932）で書き出すため、UTF-8 の端末にそのまま表示すると
文字化けする。端末で読むには --encoding utf-8 を指定するか、iconv -f CP932 -t UTF-8 を通す。

照合の前に、住所録と列の指定の誤りらしいもの（郵便番号の列に 7 桁の郵便番号がほとんどない、
--header なしで 1 行目が列名らしい、都道府県名も照合する設定で住所の 8 割以上に都道府県名が
ない）を標準エラー出力に一度ずつ警告する。警告は診断結果を変えない。

終了コード: 0 完了、1 指定の誤りまたは出力ファイルが既にある、2 住所録を読めない、
3 郵便番号データ（または設定）を読めない、4 選択した列のないレコードがある、
5 照合中または書き出し前のメモリ不足などの予期しないエラー（住所録の読み込み中なら 2、
郵便番号データの作成中なら 3）。失敗したときは何も書き出しません
)";
}

}  // namespace sorano
