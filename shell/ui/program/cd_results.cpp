/*
 * Lets the CD area's results service drive a CResult widget. One static object serves every write
 * and owns at most one window: creating another replaces it, and a line that comes while none
 * exists is dropped.
 */
#include "shell/ui/program/cd_results.h"

#include <QApplication>
#include <memory>

#include "cd/services/results_window.h"
#include "shell/ui/results_window.h"

namespace {

struct CdResultsWindowQt final : CdResultsWindow {
  bool CreateResultsWindow() override {
    window = std::make_unique<CResult>(QApplication::activeWindow());
    window->show();
    return true;
  }
  void AddResultLine(int32_t, const std::string& text) override {
    if (window) window->AddLine(QString::fromStdString(text));
  }
  void DestroyResultsWindow() override { window.reset(); }
  std::unique_ptr<CResult> window;
};

}  // namespace

void InstallCdResultsWindow() {
  static CdResultsWindowQt results;
  Service<CdResultsWindow>::Install(&results);
}
