/*
 * Wraps an expat parser so that a workbook XML part can be parsed in pieces, turning expat's C
 * callbacks into calls on an XmlHandler with prefix-free names. Each Parse builds a Context on the
 * stack and installs it as expat's user data for one XML_Parse only. Exceptions from the handler
 * are caught in the callbacks, which then stop the parser; Parse rethrows them after expat has
 * returned. A doctype declaration sets the stream's refusal flag and stops the parser the same
 * way. Feed may be called any number of times, then Finish once.
 */
#include "workbook/XmlStream.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <limits>

#include "workbook/WorkbookError.h"

namespace sorano {
namespace {

// What the callbacks share: the handler, and an exception it threw, kept until expat has
// returned (it must not pass through expat's C frames).
struct Context {
  XmlHandler* Handler;
  XML_Parser Parser;
  // Set by the first handler exception; later callbacks within the same XML_Parse see it and
  // return without calling the handler.
  std::exception_ptr Failure;
  // Points at the stream's flag, so a refusal outlives this Context, which lives for one Parse
  // only.
  bool* Refused;
  // Points at the stream's vector, so its capacity is reused from element to element.
  std::vector<XmlAttr>* Attributes;
};

// XML_FALSE makes the stop final; XML_Parse then returns an error status, which Parse never
// reaches when Failure or Refused is set.
void Stop(Context& c) { XML_StopParser(c.Parser, XML_FALSE); }

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& c = *static_cast<Context*>(data);
  if (c.Failure) return;
  try {
    c.Attributes->clear();
    // expat passes attributes as a null-terminated array of name and value pairs, hence the step
    // of 2.
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      // The views point into expat's own buffers and last only for this callback, which is why
      // XmlAttributes is valid only during Start.
      c.Attributes->push_back({XmlLocalName(a[0]), a[1]});
    }
    c.Handler->Start(XmlLocalName(name), *c.Attributes);
  } catch (...) {
    c.Failure = std::current_exception();
    Stop(c);
  }
}

void OnEnd(void* data, const XML_Char* name) {
  auto& c = *static_cast<Context*>(data);
  if (c.Failure) return;
  try {
    c.Handler->End(XmlLocalName(name));
  } catch (...) {
    c.Failure = std::current_exception();
    Stop(c);
  }
}

void OnText(void* data, const XML_Char* text, int length) {
  auto& c = *static_cast<Context*>(data);
  if (c.Failure) return;
  try {
    c.Handler->Text(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    c.Failure = std::current_exception();
    Stop(c);
  }
}

// Called at the start of any doctype declaration, internal or external; stopping here ends the
// parse of the part.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& c = *static_cast<Context*>(data);
  *c.Refused = true;
  Stop(c);
}

}  // namespace

// Namespaces are not resolved: it would cost more than the rest of the reading, and the parts'
// own names tell them apart.
std::string_view XmlLocalName(std::string_view name) {
  // Only what follows the last colon is kept: "a:b:c" gives "c".
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> XmlAttribute(XmlAttributes attributes, std::string_view name) {
  for (const XmlAttr& a : attributes) {
    // Compares local names, so "r:id" is found by "id"; when two prefixes share a local name, the
    // first written wins.
    if (a.Name == name) return a.Value;
  }
  return std::nullopt;
}

XmlStream::XmlStream(XmlHandler& handler, std::string part)
    : Handler_(handler), Part_(std::move(part)), Parser_(XML_ParserCreate(nullptr)) {
  // expat reports a failed allocation as a null parser, which is mapped to bad_alloc.
  if (Parser_ == nullptr) throw std::bad_alloc();
  XML_SetElementHandler(Parser_, OnStart, OnEnd);
  XML_SetCharacterDataHandler(Parser_, OnText);
  XML_SetStartDoctypeDeclHandler(Parser_, OnDoctype);
}

XmlStream::~XmlStream() { XML_ParserFree(Parser_); }

void XmlStream::Feed(std::string_view piece) {
  // expat takes an int length: a large piece goes in several.
  constexpr std::size_t most = std::numeric_limits<int>::max() / 2;
  while (piece.size() > most) {
    Parse(piece.substr(0, most), false);
    piece.remove_prefix(most);
  }
  Parse(piece, false);
}

// An empty final piece tells expat the input has ended, so an unclosed element is reported here.
void XmlStream::Finish() { Parse({}, true); }

void XmlStream::Parse(std::string_view piece, bool last) {
  // A fresh Context starts each call with no Failure, but Refused_ stays on the stream, so a
  // stream once refused throws on each later call.
  Context context{&Handler_, Parser_, nullptr, &Refused_, &Attributes_};
  XML_SetUserData(Parser_, &context);
  const XML_Status status =
      XML_Parse(Parser_, piece.data(), static_cast<int>(piece.size()), last ? 1 : 0);
  // Cleared before any throw, so no later callback can reach this Context after it is gone.
  XML_SetUserData(Parser_, nullptr);
  // The order matters: a handler's own exception wins over the refusal and over the error status,
  // which a stop always produces.
  if (context.Failure) std::rethrow_exception(context.Failure);
  if (Refused_) {
    throw WorkbookError(WorkbookProblem::Damaged,
                        "ブックの中のファイル「" + Part_ +
                            "」に文書型宣言があるため読み込めません（Excel ブックにはないものです）。");
  }
  if (status != XML_STATUS_OK) {
    const XML_Error code = XML_GetErrorCode(Parser_);
    // Running out of memory is reported as bad_alloc, not as a damaged book.
    if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    throw WorkbookError(WorkbookProblem::Damaged,
                        "ブックが壊れているか、途中で切れています（「" + Part_ + "」の " +
                            std::to_string(XML_GetCurrentLineNumber(Parser_)) + " 行目: " +
                            XML_ErrorString(code) + "）。");
  }
}

// The stream is local, so its parser is freed even when Feed or Finish throws.
void ParseXml(XmlHandler& handler, const std::string& part, std::string_view text) {
  XmlStream stream(handler, part);
  stream.Feed(text);
  stream.Finish();
}

}  // namespace sorano
