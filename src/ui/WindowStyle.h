#pragma once
// The look the windows share: the Japanese font, fixed placement and the program's icon.

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace sorano {

// The proportional Japanese gothic face at `pixels` pixels.
QFont JapaneseFont(int pixels);

// Places `child` at the given rectangle of its parent, and names it.
template <typename W>
W* Place(W* child, const char* objectName, const QRect& geometry) {
  child->setObjectName(QString::fromLatin1(objectName));
  child->setGeometry(geometry);
  return child;
}

// Moves a top-level window to the middle of its screen.
void CentreOnScreen(QWidget* window);

// The program's icon, drawn at `size` pixels square.
QPixmap ProgramIconPixmap(int size);
QIcon ProgramIcon();

}  // namespace sorano
