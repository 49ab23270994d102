/*
 * Shared look helpers: a font sized in pixels, screen centring, and an icon painted from fractions
 * of its size. ProgramIcon bundles several painted sizes into one icon.
 */
#include "ui/WindowStyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace sorano {

QFont JapaneseFont(int pixels) {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(pixels);
  return font;
}

void CentreOnScreen(QWidget* window) {
  // A window not yet on a screen uses the primary screen. With no screen at all, the window is
  // left where it is.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QPixmap ProgramIconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Every coordinate is a fraction of the size. At 32 pixels the card spans 1.28 to 30.72 with a
  // corner radius of 5.76.
  const qreal s = size;
  QPainterPath card;
  card.addRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
  painter.fillPath(card, QColor(0, 102, 153));
  // The postal mark, for the postal code every check starts from.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(s * 0.22, s * 0.20, s * 0.56, s * 0.09));
  painter.drawRect(QRectF(s * 0.22, s * 0.37, s * 0.56, s * 0.09));
  painter.drawRect(QRectF(s * 0.455, s * 0.37, s * 0.09, s * 0.43));
  // A tick for the verdict.
  QPen tick(QColor(255, 204, 0), s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(tick);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(QPolygonF(
      {QPointF(s * 0.60, s * 0.70), QPointF(s * 0.69, s * 0.79), QPointF(s * 0.86, s * 0.58)}));
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Four painted sizes let QIcon choose the closest one instead of scaling a single pixmap.
  for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

}  // namespace sorano
