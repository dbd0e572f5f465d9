/*
 * Asks for the path of an external program in a modal dialog and offers that dialog to the shell
 * as a service. A shell call enters through the installed object, which adds the active window as
 * parent and passes the path on to the free function. The edit box holds the only copy of the path
 * while the dialog runs: "?" rewrites it, and OK reads it.
 */
#include "shell/ui/external_program_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/external_program.h"
#include "shell/services/external_program.h"

namespace {

struct ExternalProgramDialogForShell final : ShellExternalProgramDialog {
  std::optional<std::string> RunExternalProgramDialog(const std::string& path) override {
    // The leading :: picks the free function; without it the member would be found first.
    return ::RunExternalProgramDialog(QApplication::activeWindow(), path);
  }
};

}  // namespace

std::optional<std::string> RunExternalProgramDialog(QWidget* parent, const std::string& path) {
  QDialog dialog(parent);
  dialog.setObjectName("externalProgramDialog");
  dialog.setWindowTitle("Send wave file to external program");
  auto* layout = new QVBoxLayout(&dialog);
  auto* note = new QLabel(
      "This function closes the actual project and deletes the '.hdp' and the '.h0' and '.h1' files. Then it "
      "calls an external program with the wave file name as parameter. At least the file name will be added to "
      "the recent file list.");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(new QLabel("Path and File name for external program:"));
  auto* edit = new QLineEdit(QString::fromStdString(path));
  edit->setObjectName("programPath");
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // ActionRole neither accepts nor rejects, so "?" leaves the dialog open.
  QPushButton* browse = buttons->addButton("?", QDialogButtonBox::ActionRole);
  browse->setObjectName("browse");
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(browse, &QPushButton::clicked, &dialog, [edit] {
    edit->setText(QString::fromStdString(BrowseExternalProgram(edit->text().toStdString())));
  });
  // Only Cancel or closing gives nullopt; OK with an empty box returns an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text().toStdString();
}

void InstallExternalProgramDialog() {
  // Static, so the installed pointer stays valid after this function returns.
  static ExternalProgramDialogForShell dialog;
  Service<ShellExternalProgramDialog>::Install(&dialog);
}
