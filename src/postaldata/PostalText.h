#pragma once
// The text of Japan Post's postal files in the form the engine reads (code page 932, one record
// a line): which file it is, whether every line of it is sound, and town areas that Japan Post
// splits over several lines joined into one.

#include <string>
#include <string_view>

namespace sorano {

// KEN_ALL.CSV (15 fields: code in field 3, prefecture in field 7) or JIGYOSYO.CSV, the business
// offices (13 fields: prefecture in field 4, code in field 8).
enum class PostalKind { KenAll, Jigyosyo };

// The name the kind is installed under in data/: "KEN_ALL.CSV" or "JIGYOSYO.CSV".
const char* InstalledName(PostalKind kind);

// How much a file must hold to be taken.
struct ValidationRules {
  // At least this many records (KEN_ALL's town areas split over lines counting once, as
  // JoinSplitTownAreas joins them); below zero: 100,000 for KEN_ALL, 10,000 for JIGYOSYO.
  long long MinimumRecords = -1;
  // Every one of the 47 prefectures must appear.
  bool AllPrefectures = true;
};

// What a validated text holds.
struct PostalCheck {
  PostalKind Kind = PostalKind::KenAll;
  long long Lines = 0;
  // The lines less those that JoinSplitTownAreas folds into the line before them.
  long long Records = 0;
  int Prefectures = 0;
};

// Checks the whole text (code page 932) before anything is done with it: not empty; every line
// of the same number of fields as the first (15 or 13, which tells the kind), a postal code of
// seven digits and one of the 47 prefecture names; only code page 932 characters and no
// control characters; a line break after the last line; then the rules' counts. Throws
// PostalDataError whose message names the first bad line (1-based) and why.
PostalCheck ValidatePostalText(std::string_view text, const ValidationRules& rules = {});

// KEN_ALL text with every town area that Japan Post split over consecutive lines of the same
// code (an opening "（" not closed on its line) joined into one line, town and kana fields
// joined, the other fields from the first line. Every line ends in CR LF. `joined`, when given,
// receives the number of lines that were folded into the line before them.
std::string JoinSplitTownAreas(std::string_view text, long long* joined = nullptr);

}  // namespace sorano
