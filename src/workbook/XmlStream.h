#pragma once
// The XML parts of a workbook read as a stream of events through expat: elements by their local
// names (the prefix a writer chose does not matter: "x:c" is "c"), attributes by local name, and
// text. A part with a document type declaration is refused, so that no entity is ever expanded.

#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace sorano {

// What a part's reader is told, in document order.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // An element starts; `attributes` is expat's list of name, value pairs ending in nullptr,
  // each name as written ("r", "r:id"). Read them with XmlAttribute.
  virtual void Start(std::string_view name, const char** attributes) = 0;
  // The element last started and not yet ended ends.
  virtual void End(std::string_view name) = 0;
  // Character data (UTF-8) inside the current element, possibly in several pieces.
  virtual void Text(std::string_view text) = 0;
};

// The value of the attribute whose local name is `name`, or nullptr.
const char* XmlAttribute(const char** attributes, std::string_view name);

// One part parsed as its pieces arrive.
class XmlStream {
 public:
  // `part` names the part in messages. `handler` must outlive the object.
  XmlStream(XmlHandler& handler, std::string part);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next piece. Throws WorkbookError (Damaged) for text that is no well-formed XML
  // or declares a document type; what the handler throws passes through.
  void Feed(std::string_view piece);
  // Ends the part: throws as Feed does when it is incomplete.
  void Finish();

 private:
  void Parse(std::string_view piece, bool last);

  XmlHandler& Handler_;
  std::string Part_;
  XML_ParserStruct* Parser_;
  bool Refused_ = false;
};

// Parses the whole part `text` at once with `handler`, as XmlStream does.
void ParseXml(XmlHandler& handler, const std::string& part, std::string_view text);

}  // namespace sorano
