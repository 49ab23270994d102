#pragma once
// The border between the core's code page 932 text and Qt's strings, and the core's view of a
// window as a message-box owner.

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/MessageBox.h"

namespace sorano {

// Code page 932 text as a QString.
QString Qs(std::string_view cp932);

// A QString as code page 932 text; characters code page 932 lacks become "?".
std::string Cp(const QString& text);

// A UTF-8 source literal as code page 932 text, for texts handed to the core.
std::string Sjis(std::string_view utf8);

// The widget as an owner handle for MessageBoxService, and back.
inline WindowHandle Handle(const QWidget* widget) { return widget; }
inline QWidget* OwnerWidget(WindowHandle owner) {
  return static_cast<QWidget*>(const_cast<void*>(owner));
}

}  // namespace sorano
