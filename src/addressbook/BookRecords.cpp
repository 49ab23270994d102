#include "addressbook/BookRecords.h"
#include "stringlist/CommaText.h"

#include <array>

#include "addressbook/CommaItems.h"

namespace sorano {
namespace {

// What a byte is to the reader. Quote, comma, CR, LF and the blanks are single bytes below
// 0x40, never the second byte of a code page 932 character, so the walk may go byte by byte.
// The order lets the hot loops test a byte with one comparison.
enum ByteClass : unsigned char { Text, Quote, Space, Comma, Blank, LineBreak };

constexpr std::array<ByteClass, 256> MakeClasses(LineBreaks mode) {
  std::array<ByteClass, 256> classes{};
  for (int b = 0x01; b < 0x20; ++b) classes[b] = Blank;
  if (mode == LineBreaks::EndRecords) {
    classes['\r'] = LineBreak;
    classes['\n'] = LineBreak;
  }
  classes[' '] = Space;
  classes['"'] = Quote;
  classes[','] = Comma;
  return classes;
}

constexpr std::array<ByteClass, 256> LineClasses = MakeClasses(LineBreaks::AreBlanks);
constexpr std::array<ByteClass, 256> RecordClasses = MakeClasses(LineBreaks::EndRecords);

// One pass over one record. Besides the fields it notes whether the comma-text split of the
// record's text would read other fields, which happens only where the space is text, where a
// quote after a separating blank would open a quoted item, or where text follows a closing quote.
class RecordReader {
 public:
  RecordReader(std::string_view text, std::size_t pos, LineBreaks mode, RecordScratch& scratch)
      : Text_(text),
        I_(pos),
        Segment_(pos),
        Classes_(mode == LineBreaks::EndRecords ? RecordClasses : LineClasses),
        S_(scratch) {}

  std::size_t Read() {
    S_.Joined.clear();
    S_.SplitDiffers = false;
    if (S_.NoteSpans) S_.Spans.clear();
    SkipSeparators();
    bool fieldStart = true;
    while (!AtEnd()) {
      std::string& item = NextItem();
      const std::size_t quote = fieldStart ? QuoteAhead() : std::string_view::npos;
      if (quote != std::string_view::npos) {
        I_ = quote + 1;
        ReadQuoted(item);
        const std::size_t closed = I_;
        const bool continued = ReadTail(item);
        if (S_.NoteSpans) S_.Spans.push_back({quote, continued ? I_ : closed, true});
      } else {
        if (!fieldStart && Text_[I_] == '"') S_.SplitDiffers = true;
        const std::size_t begin = I_;
        ReadBare(item);
        if (S_.NoteSpans) S_.Spans.push_back({begin, I_, false});
      }
      fieldStart = false;
      SkipSeparators();
      if (!AtEnd() && Text_[I_] == ',') {
        ++I_;
        // A comma that ends the record encloses one more, empty, field.
        if (AtEnd()) {
          NextItem();
          if (S_.NoteSpans) S_.Spans.push_back({I_, I_, false});
        }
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
  ByteClass ClassAt(std::size_t j) const { return Classes_[static_cast<unsigned char>(Text_[j])]; }
  bool AtEnd() const { return I_ >= Text_.size() || ClassAt(I_) == LineBreak; }
  void SkipSeparators() {
    while (I_ < Text_.size() && ClassAt(I_) == Blank) ++I_;
  }
  // The first position from `j` that is not a blank or a space.
  std::size_t SkipPadding(std::size_t j) const {
    while (j < Text_.size() && (ClassAt(j) == Blank || ClassAt(j) == Space)) ++j;
    return j;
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
    const std::size_t j = SkipPadding(I_);
    return j < Text_.size() && Text_[j] == '"' ? j : std::string_view::npos;
  }

  // Unquoted text up to a comma, a separating blank or the end.
  void ReadBare(std::string& item) {
    const std::size_t start = I_;
    bool space = false;
    for (; (I_ = FindLowByte(Text_, I_)) < Text_.size(); ++I_) {
      const ByteClass c = ClassAt(I_);
      if (c > Space) break;
      space |= c == Space;
    }
    if (space) S_.SplitDiffers = true;
    item.append(Text_.substr(start, I_ - start));
  }

  // From after the opening quote to after the closing one; without one, to the end of the text.
  void ReadQuoted(std::string& item) {
    while (I_ < Text_.size()) {
      const ByteClass c = ClassAt(I_);
      if (c == Quote) {
        if (I_ + 1 < Text_.size() && Text_[I_ + 1] == '"') {
          item.push_back('"');
          I_ += 2;
          continue;
        }
        ++I_;
        return;
      }
      if (c == LineBreak) {
        S_.Joined.append(Text_.substr(Segment_, I_ - Segment_));
        SkipBreak();
        Segment_ = I_;
        continue;
      }
      const std::size_t start = I_;
      for (; (I_ = FindLowByte(Text_, I_)) < Text_.size(); ++I_) {
        const ByteClass c = ClassAt(I_);
        if (c == Quote || c == LineBreak) break;
      }
      item.append(Text_.substr(start, I_ - start));
    }
  }

  // What follows a closing quote: blanks alone are padding, other text continues the field.
  // Returns true when text continued it.
  bool ReadTail(std::string& item) {
    const std::size_t j = SkipPadding(I_);
    if (j >= Text_.size() || ClassAt(j) == LineBreak || Text_[j] == ',') {
      I_ = j;
      return false;
    }
    S_.SplitDiffers = true;
    ReadBare(item);
    return true;
  }

  std::string_view Text_;
  std::size_t I_;
  std::size_t Segment_;  // start of the text not yet copied into Joined
  const std::array<ByteClass, 256>& Classes_;
  RecordScratch& S_;
  std::size_t Used_ = 0;
};

}  // namespace

std::size_t ReadRecord(std::string_view text, std::size_t pos, LineBreaks mode,
                       RecordScratch& scratch) {
  return RecordReader(text, pos, mode, scratch).Read();
}

void AppendNormalised(const RecordScratch& scratch, std::string& out) {
  if (!scratch.SplitDiffers) {
    out += scratch.Joined;
    return;
  }
  const std::vector<std::string>& fields = scratch.Fields;
  // A lone empty field must be written so that the split still finds it.
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"";
    return;
  }
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out.push_back(',');
    AppendCommaTextItem(out, fields[k]);
  }
}

}  // namespace sorano
