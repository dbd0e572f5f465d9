#include "shell/ui/toolbar_icons.h"

#include <QFile>
#include <QHash>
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

// UI thread.
QIcon OwnToolButtonIcon(int id) {
  const QString file = OwnToolButtonPath(id);
  if (file.isEmpty()) return {};
  // The pictures are compiled in and never change: each is rendered once per
  // process, however often a frame builds its bars. Kept to the end, past the
  // application object, which pixmaps must not outlive at exit.
  static auto* rendered = new QHash<QString, QIcon>;
  if (const auto it = rendered->constFind(file); it != rendered->constEnd()) return *it;
  if (!QFile::exists(file)) return {};
  const QIcon icon = RenderedIcon(file, {22, 44});
  if (!icon.isNull()) rendered->insert(file, icon);
  return icon;
}

// UI thread.
QIcon ProgramIcon() {
  LoadProgramPictures();
  static auto* icon = new QIcon(RenderedIcon(QStringLiteral(":/icons/program.svg"), {16, 22, 32, 48, 64}));
  return *icon;
}

QIcon ToolButtonIcon(int id) {
  const ToolButtonPicture p = ToolButtonPictureOf(id);
  QIcon own = OwnToolButtonIcon(id);
  if (p.themeName.empty()) return own;
  return QIcon::fromTheme(QString::fromStdString(p.themeName), own);
}
