#pragma once
// A quick reader of the plain XML that spreadsheet programs write, telling an XmlHandler what
// XmlStream tells it (local names; attribute values and text with their references replaced, a
// line end in text read as LF, a white-space character in a value as a space) at a fraction of
// expat's cost. It reads only that plain form: UTF-8 with an optional byte-order mark and XML
// declaration, elements with ASCII names, attributes, text, the five named references and
// character references. On anything else (a document type, a comment, a processing instruction,
// CDATA, another encoding, a name beyond ASCII, an unknown entity) and on anything that is not
// well-formed it gives up rather than judge, and the part is read again through XmlStream, which
// decides. For example, of a part given in two pieces
//   Scan("<r><c a='1'>x &amp; y</c", false) == 21   tells Start r, Start c (a = 1), Text "x & y"
//   Scan("</c></r>", true) == 8                      tells End c, End r

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/XmlStream.h"

namespace sorano {

class PlainXmlScanner {
 public:
  // `handler` must outlive the object.
  explicit PlainXmlScanner(XmlHandler& handler);

  // Reads the whole tokens at the start of `text`, which continues where the text of the last
  // call stopped being read, and tells the handler of them. With `last`, `text` is the rest of
  // the part and is read whole. Returns how many bytes it has read (the rest is to be given
  // again, continued), or nothing when it gives up; the handler may by then have been told of a
  // part of the document. What the handler throws passes through.
  std::optional<std::size_t> Scan(std::string_view text, bool last);

 private:
  enum class Place { Start, Before, Inside, After };

  // Each reads the token at `at` ('<' for the tags): its end, or `at` itself when the token is
  // cut off by the end of `text`, or nothing when it gives up.
  std::optional<std::size_t> Declaration(std::string_view text, std::size_t at, bool last);
  std::optional<std::size_t> StartTag(std::string_view text, std::size_t at);
  std::optional<std::size_t> EndTag(std::string_view text, std::size_t at);
  bool Characters(std::string_view raw);

  XmlHandler& Handler_;
  Place Place_ = Place::Start;
  // The qualified names of the open elements, one after the other, and where each starts.
  std::string OpenNames_;
  std::vector<std::size_t> OpenStarts_;
  std::vector<XmlAttr> Attributes_;
  // Where the value of each attribute stands in Values_ when it had to be decoded (At npos
  // when not).
  struct Span {
    std::size_t At;
    std::size_t Length;
  };
  std::vector<Span> Decoded_;
  std::vector<std::string_view> QualifiedNames_;
  std::string Values_;
  std::string Text_;
};

}  // namespace sorano
