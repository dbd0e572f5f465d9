#pragma once
// A picture of the program held in memory and painted at its natural size:
// an 8-bit grey blank when made, or one of the program's own raster pictures
// (":/bitmaps/<id>.png", any depth) when loaded. ui thread.
#include <QImage>

class QPainter;

class CDIB {
 public:
  CDIB() { Create(16, 16); }
  virtual ~CDIB() = default;
  // A black 8-bit image of width × height with a grey colour table.
  virtual bool Create(int width, int height);
  // The program's picture id; a missing one gives false without a message and
  // keeps the image as it was.
  virtual bool Load(int id);
  // Paints the whole image with its top-left corner at (x, y).
  virtual bool Paint(QPainter& painter, int x, int y) const;
  virtual int Width() const { return image_.width(); }
  virtual int Height() const { return image_.height(); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};
