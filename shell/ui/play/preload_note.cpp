#include "shell/ui/play/preload_note.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/playcontrol.h"

void RunPreloadNote(QWidget* parent) {
  QDialog note(parent);
  note.setObjectName("PreloadNote");
  note.setWindowTitle("Preload");
  auto* text = new QLabel("Buffers are ready, waiting for start...", &note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &note);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &note, &QDialog::accept);
  auto* layout = new QVBoxLayout(&note);
  layout->addWidget(text);
  layout->addWidget(buttons);
  // Escape and closing the window start playback as OK does: the caller goes
  // on either way.
  note.exec();
}

void InstallPreloadNote() {
  SetPreloadDialogHook([] { RunPreloadNote(QApplication::activeWindow()); });
}
