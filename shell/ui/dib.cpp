/*
 * Makes a grey blank or loads a numbered picture into one image and paints it unscaled.
 */
#include "shell/ui/dib.h"

#include <QPainter>

#include "shell/ui/toolbar_icons.h"

bool CDIB::Create(int width, int height) {
  QImage blank(width, height, QImage::Format_Indexed8);
  // A width or height of 0 gives a null image: the call fails and the old picture stays.
  if (blank.isNull()) return false;
  QList<QRgb> greys;
  greys.reserve(256);
  for (int i = 0; i < 256; ++i) greys.push_back(qRgb(i, i, i));
  blank.setColorTable(greys);
  blank.fill(0);
  image_ = blank;
  return true;
}

bool CDIB::Load(int id) {
  LoadProgramPictures();
  QImage loaded(QStringLiteral(":/bitmaps/%1.png").arg(id));
  if (loaded.isNull()) return false;
  image_ = loaded;
  return true;
}

bool CDIB::Paint(QPainter& painter, int x, int y) const {
  painter.drawImage(x, y, image_);
  return true;
}
