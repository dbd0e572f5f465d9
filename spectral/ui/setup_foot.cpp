/*
 * Builds a dialog's row of buttons and connects them, except Preview, which goes back through
 * `preview` for the caller to connect. The buttons belong to the dialog, but the row has no parent
 * until the caller adds it to a layout. A click on Load runs `load`, and `loaded` follows only if
 * that returned true. Both functions are moved into a connection that ends with the dialog, so
 * what they capture must live as long.
 */
#include "spectral/ui/setup_foot.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

QHBoxLayout* AddSetupFoot(QDialog* dialog, const SetupFootIds& ids, QPushButton** preview,
                          std::function<bool()> load, std::function<void()> save, std::function<void()> loaded) {
  auto* row = new QHBoxLayout;
  auto* ok = Button(dialog, 1, "OK");
  ok->setDefault(true);
  auto* cancel = Button(dialog, 2, "Cancel");
  *preview = Button(dialog, ids.preview, ids.previewText);
  auto* loadButton = Button(dialog, ids.loadSetup, "&Load Setup...");
  auto* saveButton = Button(dialog, ids.saveSetup, "&Save Setup...");
  for (QPushButton* b : {ok, cancel, *preview, loadButton, saveButton}) row->addWidget(b);
  if (ids.help) {
    auto* help = Button(dialog, ids.help, "Help");
    help->setEnabled(false);
    row->addWidget(help);
  }
  QObject::connect(loadButton, &QPushButton::clicked, dialog, [load = std::move(load), loaded = std::move(loaded)] {
    if (load()) loaded();
  });
  QObject::connect(saveButton, &QPushButton::clicked, dialog, std::move(save));
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return row;
}
