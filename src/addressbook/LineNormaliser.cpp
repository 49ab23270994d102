/*
 * Both functions read one line with LineBreaks::AreBlanks, so CR and LF separate items.
 */
#include "addressbook/LineNormaliser.h"

#include "addressbook/BookRecords.h"

namespace sorano {

std::vector<std::string> ReadBookFields(std::string_view line) {
  RecordScratch scratch;
  ReadRecord(line, 0, LineBreaks::AreBlanks, scratch);
  return std::move(scratch.Fields);
}

std::string NormaliseLine(std::string_view line) {
  // A line with no space and no quote comes back unchanged without being read.
  if (line.find_first_of(" \"") == std::string_view::npos) return std::string(line);
  RecordScratch scratch;
  ReadRecord(line, 0, LineBreaks::AreBlanks, scratch);
  std::string out;
  AppendNormalised(scratch, out);
  return out;
}

}  // namespace sorano
