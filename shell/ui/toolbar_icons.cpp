#include "shell/ui/toolbar_icons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "res/toolbar_pictures.h"


// The pictures (tool bar and bitmaps) live in this static library; naming their initialiser keeps
// the linker from dropping them.
void LoadProgramPictures() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(toolbar_pictures);
    return true;
  }();
  (void)loaded;
}

QString OwnToolButtonPath(int id) {
  LoadProgramPictures();
  const ToolButtonPicture p = ToolButtonPictureOf(id);
  if (p.own.empty()) return {};
  return QStringLiteral(":/icons/") + QString::fromStdString(p.own) + QStringLiteral(".svg");
}

namespace {

QIcon RenderedIcon(const QString& file, std::initializer_list<int> sides) {
  // Rendered here rather than through the image plug-ins, so the bars do not
  // depend on which plug-ins the machine has.
  QSvgRenderer renderer(file);
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (int side : sides) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

QIcon OwnToolButtonIcon(int id) {
  const QString file = OwnToolButtonPath(id);
  if (file.isEmpty() || !QFile::exists(file)) return {};
  return RenderedIcon(file, {22, 44});
}

QIcon ProgramIcon() {
  LoadProgramPictures();
  return RenderedIcon(QStringLiteral(":/icons/program.svg"), {16, 22, 32, 48, 64});
}

QIcon ToolButtonIcon(int id) {
  const ToolButtonPicture p = ToolButtonPictureOf(id);
  QIcon own = OwnToolButtonIcon(id);
  if (p.themeName.empty()) return own;
  return QIcon::fromTheme(QString::fromStdString(p.themeName), own);
}
