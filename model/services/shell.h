#pragma once
// What the project code asks of the shell: writing and saving a project as
// its document does, the unit of measurement a new VIP starts with, and the
// recent-file list. ui thread.
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

// The form of Save As a project is written by (the command's number).
enum class SaveAsForm : int {
  Plain = 0,
  Alternate = 1,  // the Ctrl+Shift+S form
};
// The generation of the VIP file format chosen in the Save As dialog.
enum class VipFileGeneration : int {
  Current = 0,
  Version2 = 1,
};

struct DefaultModelShell;
struct ModelShell {
  static constexpr const char* kArea = "shell";
  static constexpr const char* kName = "ModelShell";
  using Default = DefaultModelShell;
  virtual ~ModelShell() = default;
  // Writes the project's file (a wave file, a project file or a VIP); 1 on
  // success, and the project counts as unchanged.
  virtual int WriteProjekt(ProjektInfo* projekt, SaveAsForm form, VipFileGeneration generation) = 0;
  // File > Save: writes a project that has a file, else asks Save As. 1 on success.
  virtual int SaveOrSaveAs(ProjektInfo* projekt) = 0;
  // View > Units of Measurement: code 3, 4, 5 the SMPTE unit at 24, 25, 30
  // frames; any other code is the unit itself.
  virtual void SetUnitOfMeasurement(ProjektInfo* projekt, int code) = 0;
  // Puts a file first on the shell's recent-file list.
  virtual void AddRecentFile(const std::string& path) = 0;
};

// Without the shell a project is not written, and File > Save writes a
// project that has a file with the project file's writer (one without a
// file would need the shell's Save As dialog).
struct DefaultModelShell final : ModelShell {
  int WriteProjekt(ProjektInfo*, SaveAsForm, VipFileGeneration) override {
    TESS_DEFAULT_REACHED();
    return 1;
  }
  int SaveOrSaveAs(ProjektInfo* projekt) override;
  void SetUnitOfMeasurement(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void AddRecentFile(const std::string&) override { TESS_DEFAULT_REACHED(); }
};

inline int WriteProjekt(ProjektInfo* p, SaveAsForm form = SaveAsForm::Plain,
                        VipFileGeneration generation = VipFileGeneration::Current) {
  return Service<ModelShell>::Get().WriteProjekt(p, form, generation);
}
inline int SaveOrSaveAs(ProjektInfo* p) { return Service<ModelShell>::Get().SaveOrSaveAs(p); }
inline void SetUnitOfMeasurement(ProjektInfo* p, int code) { Service<ModelShell>::Get().SetUnitOfMeasurement(p, code); }
inline void AddRecentFile(const std::string& path) { Service<ModelShell>::Get().AddRecentFile(path); }
