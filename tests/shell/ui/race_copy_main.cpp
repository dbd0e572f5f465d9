// A running copy of the program for the tests that race copies against each
// other: the program's own start (main window, real Qt services, the null
// audio device) in a process of its own, whose user opens files the moment a
// test says so and reads every box that comes up. A test starts two or more
// of them and so meets the program as two users running it at once meet it.
//
//   tess_race_copy <commands fd> <go fd> <report fd>
//
// On the commands descriptor, one line at a time:
//   open<TAB>path<TAB>path...  waits for one byte on the go descriptor (the
//                              test releases every copy at once), opens each
//                              file as the command line does, then reports
//   close                      closes every project, answers "closed <n>"
//                              (n: projects still open)
//   quit                       ends the program
// A report is lines, ended by "end":
//   P<TAB>path<TAB>w|r         each open project (VIPs and their sources too),
//                              writable or read-only
//   O<TAB>overview file<TAB>v,v,...  each track's overview values as drawn
//   B<TAB>text                 each box shown (line ends as \n)
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/sys/sys.h"
#include "shell/app.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"

namespace {

std::vector<std::string> g_boxes;

// The user reads each box and presses its first button; any other dialog
// is noted and closed (the record dialog of the start's VIP unnoted, as a
// user who does not record closes it).
void AnswerBoxes() {
  QWidget* w = QApplication::activeModalWidget();
  if (auto* box = qobject_cast<QMessageBox*>(w); box && !box->buttons().isEmpty()) {
    g_boxes.push_back(box->text().toStdString());
    box->buttons().front()->click();
  } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
    if (dialog->objectName() != "RecordParameterDialog") g_boxes.push_back("dialog " + dialog->windowTitle().toStdString());
    dialog->reject();
  }
}

void CloseEveryProjekt() {
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) p->pi_Changes = 0;
  CloseAllProjekts();
  QApplication::processEvents();
}

bool ReadLine(int fd, std::string* line) {
  line->clear();
  char c = 0;
  while (::read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    *line += c;
  }
  return false;
}

void Put(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string OneLine(std::string text) {
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
  return text;
}

std::string Report() {
  std::string out;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) {
      out += "P\t" + p->pi_Directory + p->pi_Name + "\t" + ((p->pi_Flags & PIF_READONLY) ? "r" : "w") + "\n";
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
        SampleInfo* level1 = t->si_Overview;
        if (!level1 || !t->si_Extension || level1->si_Length <= 0) continue;
        std::vector<int16_t> values(static_cast<size_t>(level1->si_Length));
        VPointer* vp = CreateVPointer(level1, 0, VP_READ, 2, "RACE", __LINE__, 0);
        if (!vp) continue;
        ReadSamples(vp, values.data(), level1->si_Length);
        FreeVPointer(vp, "RACE", __LINE__);
        out += "O\t" + t->si_Extension->se_Path + "\t";
        for (int16_t v : values) out += std::to_string(v) + ",";
        out += "\n";
      }
    }
  for (const std::string& box : g_boxes) out += "B\t" + OneLine(box) + "\n";
  return out + "end\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int commands = std::atoi(argv[1]), go = std::atoi(argv[2]), report = std::atoi(argv[3]);
  QApplication qapp(argc, argv);
  MarkUiThread();
  StartProgramServices();
  CTev4App app;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &AnswerBoxes);
  answer.start(1);
  if (!app.InitInstance({"-e"})) return 1;
  // The start's own VIP is no file of the race.
  CloseEveryProjekt();
  Put(report, "started\n");
  std::string line;
  while (ReadLine(commands, &line)) {
    if (line.rfind("open", 0) == 0) {
      std::vector<std::string> files;
      for (size_t at = line.find('\t'); at != std::string::npos;) {
        const size_t next = line.find('\t', at + 1);
        files.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
      }
      g_boxes.clear();
      char byte = 0;
      if (::read(go, &byte, 1) != 1) break;
      for (const std::string& f : files) OpenDocumentFile(f);
      QApplication::processEvents();
      Put(report, Report());
    } else if (line == "close") {
      CloseEveryProjekt();
      Put(report, "closed " + std::to_string(TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count) +
                      "\n");
    } else if (line == "quit") {
      break;
    }
  }
  answer.stop();
  return app.ExitInstance();
}
