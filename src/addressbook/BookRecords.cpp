#include "addressbook/BookRecords.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// One pass over one record. Quote, comma, CR, LF and the blanks are single bytes below 0x40,
// never the second byte of a code page 932 character, so the walk may go byte by byte.
class RecordReader {
 public:
  RecordReader(std::string_view text, std::size_t pos, LineBreaks mode, RecordScratch& scratch)
      : Text_(text),
        I_(pos),
        Segment_(pos),
        BreaksEnd_(mode == LineBreaks::EndRecords),
        S_(scratch) {}

  std::size_t Read() {
    S_.Joined.clear();
    SkipSeparators();
    bool fieldStart = true;
    while (!AtEnd()) {
      std::string& item = NextItem();
      const std::size_t quote = fieldStart ? QuoteAhead() : std::string_view::npos;
      if (quote != std::string_view::npos) {
        I_ = quote + 1;
        ReadQuoted(item);
        ReadTail(item);
      } else {
        ReadBare(item);
      }
      fieldStart = false;
      SkipSeparators();
      if (!AtEnd() && Text_[I_] == ',') {
        ++I_;
        // A comma that ends the record encloses one more, empty, field.
        if (AtEnd()) NextItem();
        fieldStart = true;
        SkipSeparators();
      }
    }
    S_.Fields.resize(Used_);
    S_.Joined.append(Text_.substr(Segment_, I_ - Segment_));
    if (I_ < Text_.size()) SkipBreak();
    return I_;
  }

 private:
  bool IsBreak(char c) const { return BreaksEnd_ && (c == '\r' || c == '\n'); }
  bool AtEnd() const { return I_ >= Text_.size() || IsBreak(Text_[I_]); }
  bool IsSeparator(char c) const {
    return c != ' ' && IsBlank(static_cast<unsigned char>(c)) && !IsBreak(c);
  }
  void SkipSeparators() {
    while (!AtEnd() && IsSeparator(Text_[I_])) ++I_;
  }
  void SkipBreak() {
    I_ += (Text_[I_] == '\r' && I_ + 1 < Text_.size() && Text_[I_ + 1] == '\n') ? 2 : 1;
  }

  std::string& NextItem() {
    if (Used_ == S_.Fields.size()) S_.Fields.emplace_back();
    std::string& item = S_.Fields[Used_++];
    item.clear();
    return item;
  }

  // The position of the quote that opens the field at I_, after blanks; npos when none does.
  std::size_t QuoteAhead() const {
    std::size_t j = I_;
    while (j < Text_.size() && !IsBreak(Text_[j]) && IsBlank(static_cast<unsigned char>(Text_[j])))
      ++j;
    return j < Text_.size() && Text_[j] == '"' ? j : std::string_view::npos;
  }

  // Unquoted text up to a comma, a separating blank or the end.
  void ReadBare(std::string& item) {
    const std::size_t start = I_;
    while (!AtEnd() && Text_[I_] != ',' && !IsSeparator(Text_[I_])) ++I_;
    item.append(Text_.substr(start, I_ - start));
  }

  // From after the opening quote to after the closing one; without one, to the end of the text.
  void ReadQuoted(std::string& item) {
    while (I_ < Text_.size()) {
      const char c = Text_[I_];
      if (c == '"') {
        if (I_ + 1 < Text_.size() && Text_[I_ + 1] == '"') {
          item.push_back('"');
          I_ += 2;
          continue;
        }
        ++I_;
        return;
      }
      if (IsBreak(c)) {
        S_.Joined.append(Text_.substr(Segment_, I_ - Segment_));
        SkipBreak();
        Segment_ = I_;
        continue;
      }
      const std::size_t start = I_;
      while (I_ < Text_.size() && Text_[I_] != '"' && !IsBreak(Text_[I_])) ++I_;
      item.append(Text_.substr(start, I_ - start));
    }
  }

  // What follows a closing quote: blanks alone are padding, other text continues the field.
  void ReadTail(std::string& item) {
    std::size_t j = I_;
    while (j < Text_.size() && !IsBreak(Text_[j]) && IsBlank(static_cast<unsigned char>(Text_[j])))
      ++j;
    if (j >= Text_.size() || IsBreak(Text_[j]) || Text_[j] == ',') {
      I_ = j;
      return;
    }
    ReadBare(item);
  }

  std::string_view Text_;
  std::size_t I_;
  std::size_t Segment_;  // start of the text not yet copied into Joined
  bool BreaksEnd_;
  RecordScratch& S_;
  std::size_t Used_ = 0;
};

}  // namespace

std::size_t ReadRecord(std::string_view text, std::size_t pos, LineBreaks mode,
                       RecordScratch& scratch) {
  return RecordReader(text, pos, mode, scratch).Read();
}

void AppendNormalised(RecordScratch& scratch, std::string& out) {
  SplitCommaText(scratch.Joined, scratch.Split);
  if (scratch.Split == scratch.Fields) {
    out += scratch.Joined;
  } else {
    out += JoinCommaText(scratch.Fields);
  }
}

}  // namespace sorano
