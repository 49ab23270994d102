#pragma once
// A postal file as a user hands it over (Japan Post's ken_all.zip, KEN_ALL.CSV, utf_ken_all.zip,
// utf_ken_all.csv, jigyosyo.zip or JIGYOSYO.CSV), read whole and turned into the form the
// program installs: code page 932, checked line by line, town areas whole, CR LF.

#include <string>

#include "postaldata/Edition.h"
#include "postaldata/PostalText.h"

namespace sorano {

// A postal file read, checked and made ready to install.
struct PostalSource {
  PostalKind Kind = PostalKind::KenAll;
  // The text to install (code page 932, every line ending in CR LF).
  std::string Text;
  // The date of the CSV inside the zip, else the file's modification date.
  EditionDate Edition;
  // The name of the file given and of the CSV (inside the zip, or the file itself).
  std::string Source, Entry;
  // "cp932" or "utf-8": the encoding the file came in.
  std::string Encoding;
  // Lines of the file, and records after town areas split over lines were joined.
  long long Lines = 0, Records = 0;
};

// Reads the regular file at `path`: a zip holding exactly one CSV file (folders aside), or the
// CSV itself, in code page 932 or UTF-8 (with or without a byte-order mark; converted), checks it
// whole by `rules` and joins KEN_ALL's split town areas. A zip entry's name is never used as a
// path; an entry named with "..", "/", "\" or a drive, or one that is not a regular file, is
// refused. Throws PostalDataError (what is wrong, with the line where one is to blame) or
// FileOpenError.
PostalSource ReadPostalSource(const std::string& path, const ValidationRules& rules = {});

// The bytes of the CSV in the file at `path` (a zip's one CSV entry, or the file itself) with
// the name and date of that CSV; none of the checks on the text. Throws like ReadPostalSource.
std::string ReadPostalBytes(const std::string& path, std::string& entry, EditionDate& date);

// Text in code page 932 for `bytes` of a postal CSV: a UTF-8 byte-order mark, or bytes that are
// all well-formed UTF-8 with at least one character beyond ASCII, mean UTF-8, which is converted
// (a character code page 932 lacks becomes a DEL, which the line check refuses); anything else
// is taken as code page 932 already. `encoding` receives "utf-8" or "cp932".
std::string PostalTextFromBytes(std::string bytes, std::string& encoding);

}  // namespace sorano
