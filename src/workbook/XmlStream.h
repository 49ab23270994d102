#pragma once
// The XML parts of a workbook read as a stream of events through expat: elements by their local
// names (the prefix a writer chose does not matter: "x:c" is "c"), attributes by local name, and
// text. A part with a document type declaration is refused, so that no entity is ever expanded.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

namespace sorano {

// One attribute of an element: its local name ("id" of "r:id") and its value as XML reads it
// (references replaced, each white-space character a space).
struct XmlAttr {
  std::string_view Name;
  std::string_view Value;
};

// An element's attributes in the order written; valid during the Start call only.
using XmlAttributes = std::span<const XmlAttr>;

// What a part's reader is told, in document order.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // An element starts. Read its attributes with XmlAttribute.
  virtual void Start(std::string_view name, XmlAttributes attributes) = 0;
  // The element last started and not yet ended ends.
  virtual void End(std::string_view name) = 0;
  // Character data (UTF-8) inside the current element, possibly in several pieces.
  virtual void Text(std::string_view text) = 0;
  // A chance to read the whole element at the start of `text` (its '<' and name first) without
  // being told of it, for a handler that knows a common form of an element by heart: returns the
  // bytes it has read, or 0 to be told of the element as ever (the default). What it reads must
  // be well-formed XML and come to what the events would have told it. PlainXmlScanner asks
  // within the root element; XmlStream never asks.
  virtual std::size_t Element(std::string_view /*text*/) { return 0; }
};

// The name after its prefix ("c" of "x:c"; the name itself without one).
std::string_view XmlLocalName(std::string_view name);

// The value of the first attribute whose local name is `name`, or nothing.
std::optional<std::string_view> XmlAttribute(XmlAttributes attributes, std::string_view name);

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
  // The attributes of the element starting, made again for each.
  std::vector<XmlAttr> Attributes_;
};

// Parses the whole part `text` at once with `handler`, as XmlStream does.
void ParseXml(XmlHandler& handler, const std::string& part, std::string_view text);

}  // namespace sorano
