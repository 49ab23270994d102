/*
 * Converts text between code page 932 and QString, passing through UTF-8 in each direction.
 */
#include "ui/QtText.h"

#include "stringlist/Cp932.h"

namespace sorano {

QString Qs(std::string_view cp932) { return QString::fromStdString(ToUtf8(cp932)); }

std::string Cp(const QString& text) { return FromUtf8(text.toStdString()); }

std::string Sjis(std::string_view utf8) { return FromUtf8(utf8); }

}  // namespace sorano
