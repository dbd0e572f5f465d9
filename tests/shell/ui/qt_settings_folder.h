#pragma once
// Qt keeps the state of its own dialogs (the file dialog's last folder, its
// view, its size) in its user-scope settings "QtProject", in a folder it takes
// once per process from XDG_CONFIG_HOME or HOME, and writes them as a dialog
// goes or as the application ends: after the home of the test that first
// asked was removed, where the file then came back. The window tests give Qt
// one folder for the whole process, removed as the process ends, after the
// application object. The program itself leaves Qt its own choice.
#include <QSettings>
#include <QString>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline void KeepQtSettingsForTheProcess() {
  static const struct Folder {
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "tess_qt_settings_XXXXXX").string();
      if (!mkdtemp(pattern.data())) return;
      path = pattern;
      owner = getpid();
      for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(path));
    }
    ~Folder() {
      // A forked child that ends through exit() leaves its parent's folder.
      if (path.empty() || getpid() != owner) return;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
    pid_t owner = 0;
  } folder;
}
