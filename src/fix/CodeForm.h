#pragma once
// A postal code written in the form a book's field already uses, so that a corrected book looks
// as its user wrote it. For example, with the code "0600042":
//   "〒600042"          ->  "〒0600042"        (the leading zero a spreadsheet lost comes back)
//   "１２３－４５６７"  ->  "０６０－００４２"
//   "60-0042"           ->  "060-0042"
//   "" in a book whose codes are mostly "〒NNN-NNNN"  ->  "〒060-0042"
// A digit is what NormalisePostalCode reads as one: 0-9, the full-width ０-９ and the kanji
// numerals 〇 to 九.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// The bytes of a field's characters: code page 932 or UTF-8.
enum class FieldBytes { Cp932, Utf8 };

// `field` with its code replaced by `code` (seven ASCII digits): the text before its first digit
// and after its last (a 〒, spaces) kept byte for byte; the seven digits in the kind of the
// field's first digit (ASCII, full-width or kanji); between the third and the fourth the bytes
// that separate the field's first two runs of digits (a hyphen of any width, a space), nothing
// when the field has one run. nullopt when the field holds no digit.
std::optional<std::string> RewriteCode(std::string_view field, std::string_view code,
                                       FieldBytes bytes);

// The text to write for `code` (seven ASCII digits) in place of `field`: RewriteCode of it, or
// for a field without digits RewriteCode of `bookForm` (a field of the same book in its common
// form, in the same bytes; see CommonCodeForm), else "NNN-NNNN". The result always reads as
// `code` (its NormalisePostalCode, in code page 932, is `code`): a form that would not is
// replaced by "NNN-NNNN".
std::string WriteCodeInForm(std::string_view field, std::string_view code, FieldBytes bytes,
                            std::string_view bookForm = {});

// The most common form among postal-code fields (code page 932) that hold seven digits and no
// comma, quote or control byte: the first field of that form. Two fields share a form when they
// differ in nothing but their digits (the kind of each digit counts). Empty when no field holds
// seven digits.
std::string CommonCodeForm(const std::vector<std::string_view>& fields);

}  // namespace sorano
