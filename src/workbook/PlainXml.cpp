#include "workbook/PlainXml.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// What a byte is to text and attribute values.
enum Kind : std::uint8_t {
  Plain,    // ASCII that stands for itself
  Space,    // tab and LF: itself in text, a space in a value
  Return,   // CR: a line end to normalise
  Amp,      // a reference starts
  Less,     // never in text or a value
  Bracket,  // ']', which may start the "]]>" that text must not hold
  Lead2,    // the lead bytes of UTF-8 sequences of 2, 3 and 4 bytes
  Lead3,
  Lead4,
  Bad,      // a control character, a stray continuation byte, a lead byte UTF-8 has not
};

constexpr std::array<Kind, 256> MakeKinds() {
  std::array<Kind, 256> k{};
  for (int b = 0; b < 256; ++b) {
    k[b] = b < 0x20   ? Bad
           : b < 0x80 ? Plain
           : b < 0xC2 ? Bad
           : b < 0xE0 ? Lead2
           : b < 0xF0 ? Lead3
           : b < 0xF5 ? Lead4
                      : Bad;
  }
  k['\t'] = Space;
  k['\n'] = Space;
  k['\r'] = Return;
  k['&'] = Amp;
  k['<'] = Less;
  k[']'] = Bracket;
  return k;
}
constexpr std::array<Kind, 256> Kinds = MakeKinds();

// The characters that may start an XML name, and go on one, within ASCII.
constexpr std::array<bool, 256> MakeNameBytes(bool start) {
  std::array<bool, 256> t{};
  for (int b = 'A'; b <= 'Z'; ++b) t[b] = t[b + 32] = true;
  t['_'] = t[':'] = true;
  if (!start) {
    for (int b = '0'; b <= '9'; ++b) t[b] = true;
    t['-'] = t['.'] = true;
  }
  return t;
}
constexpr std::array<bool, 256> NameStart = MakeNameBytes(true);
constexpr std::array<bool, 256> NameByte = MakeNameBytes(false);

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::uint8_t Byte(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The length of the well-formed UTF-8 sequence of an XML character at `i`, whose lead byte is
// of kind `kind`; 0 for a sequence cut short or malformed, a surrogate, U+FFFE or U+FFFF.
std::size_t SequenceLength(std::string_view s, std::size_t i, Kind kind) {
  const std::size_t n = kind == Lead2 ? 2 : kind == Lead3 ? 3 : 4;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((Byte(s, i + k) & 0xC0) != 0x80) return 0;
  }
  const std::uint8_t lead = Byte(s, i), second = Byte(s, i + 1);
  if (n == 3) {
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xEF && second == 0xBF && Byte(s, i + 2) >= 0xBE) return 0;
  } else if (n == 4) {
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
  }
  return n;
}

// The character a reference "&...;" stands for, of the text `name` between '&' and ';'; nothing
// when it names no XML character or an entity beyond the five predefined ones.
std::optional<std::uint32_t> Reference(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t cp = 0;
  for (const char c : digits) {
    std::uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    cp = cp * (hex ? 16 : 10) + d;
    if (cp > 0x10FFFF) return std::nullopt;
  }
  const bool isChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                      (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
  if (!isChar) return std::nullopt;
  return cp;
}

// Checks the text (or with `value` the attribute value) `raw` and gives it as XML reads it: when
// anything in it changes, `decoded` is set and the decoded form appended to `out`; else `raw`
// stands as it is. False when it is outside the plain form or not well-formed.
bool Decode(std::string_view raw, bool value, std::string& out, bool& decoded) {
  std::size_t i = 0;
  // Most texts hold nothing to change: they are only checked.
  for (; i < raw.size();) {
    const Kind kind = Kinds[Byte(raw, i)];
    if (kind == Plain || (kind == Space && !value) || (kind == Bracket && value)) {
      ++i;
    } else if (kind >= Lead2 && kind <= Lead4) {
      const std::size_t n = SequenceLength(raw, i, kind);
      if (n == 0) return false;
      i += n;
    } else {
      break;
    }
  }
  decoded = i < raw.size();
  if (!decoded) return true;
  out.append(raw.substr(0, i));
  while (i < raw.size()) {
    const char c = raw[i];
    const Kind kind = Kinds[Byte(raw, i)];
    switch (kind) {
      case Plain:
        out.push_back(c);
        ++i;
        break;
      case Space:
        out.push_back(value ? ' ' : c);
        ++i;
        break;
      case Return:
        out.push_back(value ? ' ' : '\n');
        i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        break;
      case Bracket:
        if (!value && raw.substr(i).starts_with("]]>")) return false;
        out.push_back(c);
        ++i;
        break;
      case Amp: {
        const std::size_t semicolon = raw.find(';', i + 1);
        if (semicolon == std::string_view::npos) return false;
        const auto cp = Reference(raw.substr(i + 1, semicolon - i - 1));
        if (!cp) return false;
        AppendUtf8(out, *cp);
        i = semicolon + 1;
        break;
      }
      case Lead2:
      case Lead3:
      case Lead4: {
        const std::size_t n = SequenceLength(raw, i, kind);
        if (n == 0) return false;
        out.append(raw.substr(i, n));
        i += n;
        break;
      }
      case Less:
      case Bad:
        return false;
    }
  }
  return true;
}

// The end of the name at `at` (ASCII name bytes only); `at` when none starts there.
std::size_t NameEnd(std::string_view text, std::size_t at) {
  if (at >= text.size() || !NameStart[Byte(text, at)]) return at;
  std::size_t end = at + 1;
  while (end < text.size() && NameByte[Byte(text, end)]) ++end;
  return end;
}

std::size_t SkipWhite(std::string_view text, std::size_t at) {
  while (at < text.size() && IsWhite(text[at])) ++at;
  return at;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

PlainXmlScanner::PlainXmlScanner(XmlHandler& handler) : Handler_(handler) {}

std::optional<std::size_t> PlainXmlScanner::Declaration(std::string_view text, std::size_t at,
                                                        bool last) {
  const std::size_t end = text.find("?>", at);
  if (end == std::string_view::npos) return last ? std::nullopt : std::optional<std::size_t>(at);
  // version, then encoding and standalone when they are there, in that order.
  const std::string_view body = text.substr(0, end);
  std::size_t i = at + 5;
  int seen = 0;
  for (;;) {
    const std::size_t white = i;
    i = SkipWhite(body, i);
    if (i == body.size()) break;
    if (i == white) return std::nullopt;
    const std::size_t nameEnd = NameEnd(body, i);
    const std::string_view name = body.substr(i, nameEnd - i);
    i = SkipWhite(body, nameEnd);
    if (i == body.size() || body[i] != '=') return std::nullopt;
    i = SkipWhite(body, i + 1);
    if (i == body.size() || (body[i] != '"' && body[i] != '\'')) return std::nullopt;
    const std::size_t close = body.find(body[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view value = body.substr(i + 1, close - i - 1);
    i = close + 1;
    if (seen == 0 && name == "version" && value == "1.0") {
      seen = 1;
    } else if (seen == 1 && name == "encoding" && EqualsIgnoringCase(value, "UTF-8")) {
      seen = 2;
    } else if (seen >= 1 && seen <= 2 && name == "standalone" && (value == "yes" || value == "no")) {
      seen = 3;
    } else {
      return std::nullopt;
    }
  }
  if (seen == 0) return std::nullopt;
  return end + 2;
}

std::optional<std::size_t> PlainXmlScanner::StartTag(std::string_view text, std::size_t at) {
  const std::size_t nameEnd = NameEnd(text, at + 1);
  if (nameEnd == at + 1 || nameEnd == text.size()) {
    return nameEnd == text.size() ? std::optional<std::size_t>(at) : std::nullopt;
  }
  const std::string_view name = text.substr(at + 1, nameEnd - at - 1);
  Attributes_.clear();
  Decoded_.clear();
  QualifiedNames_.clear();
  Values_.clear();
  std::size_t i = nameEnd;
  bool empty = false;
  for (;;) {
    const std::size_t white = i;
    i = SkipWhite(text, i);
    if (i == text.size()) return at;
    if (text[i] == '>') {
      ++i;
      break;
    }
    if (text[i] == '/') {
      if (i + 1 == text.size()) return at;
      if (text[i + 1] != '>') return std::nullopt;
      i += 2;
      empty = true;
      break;
    }
    // Attributes stand apart from the name and from each other.
    if (i == white) return std::nullopt;
    const std::size_t attributeEnd = NameEnd(text, i);
    if (attributeEnd == i) return std::nullopt;
    if (attributeEnd == text.size()) return at;
    const std::string_view qualified = text.substr(i, attributeEnd - i);
    i = SkipWhite(text, attributeEnd);
    if (i == text.size()) return at;
    if (text[i] != '=') return std::nullopt;
    i = SkipWhite(text, i + 1);
    if (i == text.size()) return at;
    if (text[i] != '"' && text[i] != '\'') return std::nullopt;
    const void* close = std::memchr(text.data() + i + 1, text[i], text.size() - i - 1);
    if (close == nullptr) return at;
    const std::size_t closeAt = static_cast<std::size_t>(static_cast<const char*>(close) - text.data());
    const std::string_view raw = text.substr(i + 1, closeAt - i - 1);
    for (const std::string_view other : QualifiedNames_) {
      if (other == qualified) return std::nullopt;
    }
    QualifiedNames_.push_back(qualified);
    const std::size_t from = Values_.size();
    bool decoded = false;
    if (!Decode(raw, true, Values_, decoded)) return std::nullopt;
    Attributes_.push_back({XmlLocalName(qualified), raw});
    Decoded_.push_back(decoded ? Span{from, Values_.size() - from} : Span{std::string::npos, 0});
    i = closeAt + 1;
  }
  // Decoded values point into Values_ once it has stopped growing.
  for (std::size_t k = 0; k < Attributes_.size(); ++k) {
    const Span decoded = Decoded_[k];
    if (decoded.At != std::string::npos) {
      Attributes_[k].Value = std::string_view(Values_).substr(decoded.At, decoded.Length);
    }
  }
  if (Place_ == Place::After) return std::nullopt;
  Place_ = Place::Inside;
  Handler_.Start(XmlLocalName(name), Attributes_);
  if (empty) {
    Handler_.End(XmlLocalName(name));
    if (OpenStarts_.empty()) Place_ = Place::After;
  } else {
    OpenStarts_.push_back(OpenNames_.size());
    OpenNames_.append(name);
  }
  return i;
}

std::optional<std::size_t> PlainXmlScanner::EndTag(std::string_view text, std::size_t at) {
  const std::size_t nameEnd = NameEnd(text, at + 2);
  if (nameEnd == text.size()) return at;
  if (nameEnd == at + 2) return std::nullopt;
  const std::size_t close = SkipWhite(text, nameEnd);
  if (close == text.size()) return at;
  if (text[close] != '>') return std::nullopt;
  const std::string_view name = text.substr(at + 2, nameEnd - at - 2);
  if (OpenStarts_.empty() || std::string_view(OpenNames_).substr(OpenStarts_.back()) != name) {
    return std::nullopt;
  }
  OpenNames_.resize(OpenStarts_.back());
  OpenStarts_.pop_back();
  Handler_.End(XmlLocalName(name));
  if (OpenStarts_.empty()) Place_ = Place::After;
  return close + 1;
}

bool PlainXmlScanner::Characters(std::string_view raw) {
  if (Place_ != Place::Inside) {
    // Outside the root element only white space may stand.
    for (const char c : raw) {
      if (!IsWhite(c)) return false;
    }
    return true;
  }
  Text_.clear();
  bool decoded = false;
  if (!Decode(raw, false, Text_, decoded)) return false;
  const std::string_view text = decoded ? std::string_view(Text_) : raw;
  if (!text.empty()) Handler_.Text(text);
  return true;
}

std::optional<std::size_t> PlainXmlScanner::Scan(std::string_view text, bool last) {
  std::size_t at = 0;
  if (Place_ == Place::Start) {
    // A byte-order mark and an XML declaration may stand at the very start, nowhere else.
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    if (!last && text.size() < Mark.size() + 6) return 0;
    if (text.starts_with(Mark)) at = Mark.size();
    if (text.substr(at).starts_with("<?xml") && at + 5 < text.size() && IsWhite(text[at + 5])) {
      const auto end = Declaration(text, at, last);
      if (!end) return std::nullopt;
      if (*end == at) return 0;
      at = *end;
    }
    Place_ = Place::Before;
  }
  while (at < text.size()) {
    if (text[at] != '<') {
      const void* less = std::memchr(text.data() + at, '<', text.size() - at);
      // Text is read whole, up to the next tag or the part's end.
      if (less == nullptr && !last) break;
      const std::size_t end =
          less == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(less) - text.data());
      if (!Characters(text.substr(at, end - at))) return std::nullopt;
      at = end;
      continue;
    }
    if (at + 1 == text.size()) break;
    std::optional<std::size_t> end;
    if (text[at + 1] == '/') {
      end = EndTag(text, at);
    } else if (NameStart[Byte(text, at + 1)]) {
      if (Place_ == Place::Inside) {
        if (const std::size_t read = Handler_.Element(text.substr(at)); read != 0) {
          at += read;
          continue;
        }
      }
      end = StartTag(text, at);
    } else {
      // A comment, CDATA, a processing instruction, a document type, or no XML at all.
      return std::nullopt;
    }
    if (!end) return std::nullopt;
    if (*end == at) break;
    at = *end;
  }
  if (!last) return at;
  // The whole part read: one root element, closed.
  if (at != text.size() || Place_ != Place::After) return std::nullopt;
  return at;
}

}  // namespace sorano
