#pragma once
// What an XML reader tells its handler, written down as text so that two readers can be
// compared: "<name a=v b=w>" for a start, "</name>" for an end, and the text between, the pieces
// of one text joined. Both readers of the workbook's parts, PlainXmlScanner and XmlStream, must
// tell the same of every part the first one reads.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/PlainXml.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"

namespace sorano::test {

class XmlEvents : public XmlHandler {
 public:
  std::string Events;

  void Start(std::string_view name, XmlAttributes attributes) override {
    Events.append("<").append(name);
    for (const XmlAttr& a : attributes) Events.append(" ").append(a.Name).append("=").append(a.Value);
    Events.append(">");
  }
  void End(std::string_view name) override { Events.append("</").append(name).append(">"); }
  void Text(std::string_view text) override { Events += text; }
};

// The events expat tells of `xml`, or nothing when it refuses it.
inline std::optional<std::string> ExpatEvents(std::string_view xml) {
  XmlEvents events;
  try {
    ParseXml(events, "part", xml);
  } catch (const WorkbookError&) {
    return std::nullopt;
  }
  return events.Events;
}

// The events PlainXmlScanner tells of `xml` given in pieces of `piece` bytes as a zip part is
// read (what a call leaves is given again with the next piece), or nothing when it gives up.
inline std::optional<std::string> ScannedEvents(std::string_view xml, std::size_t piece) {
  XmlEvents events;
  PlainXmlScanner scanner(events);
  std::string text;
  std::size_t next = 0;
  for (;;) {
    const std::size_t more = std::min(piece, xml.size() - next);
    text.append(xml.substr(next, more));
    next += more;
    const bool last = more == 0;
    const auto used = scanner.Scan(text, last);
    if (!used) return std::nullopt;
    if (last) return events.Events;
    text.erase(0, *used);
  }
}

}  // namespace sorano::test
