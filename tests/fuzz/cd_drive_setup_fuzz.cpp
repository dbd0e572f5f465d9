// A CD drive setup file (".cfg") may come from anyone: any bytes either are
// refused, leaving the table as it was, or give drives whose values lie in
// the configuration dialog's ranges; a table read, stored and read again is
// the same table.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/cd/reader.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("cd_drive_setup"); }

bool InRange(const CdDriveInfo& d) {
  return d.name.size() <= 16 && d.hostAdapter >= 0 && d.hostAdapter <= 7 && d.target >= 0 && d.target <= 7 &&
         d.lun >= 0 && d.lun <= 7 && d.type >= 0 && d.type < kCdDriveTypes && d.sectorsPerRead >= 3 &&
         d.sectorsPerRead <= 999 && d.syncSectors >= 1 && d.syncSectors <= 9 && d.copyMode >= 0 && d.copyMode <= 2;
}

bool Same(CdDriveTable& a, CdDriveTable& b) {
  if (a.GetMaxDrives() != b.GetMaxDrives()) return false;
  for (int i = 0; i < a.GetMaxDrives(); ++i) {
    const CdDriveInfo &x = a.GetInfo(i), &y = b.GetInfo(i);
    if (x.name != y.name || x.hostAdapter != y.hostAdapter || x.target != y.target || x.lun != y.lun ||
        x.type != y.type || x.sectorsPerRead != y.sectorsPerRead || x.syncSectors != y.syncSectors ||
        x.copyMode != y.copyMode)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedUi ui;
  const std::string path = Folder() + "in.cfg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CdDriveTable table;
  CdDriveInfo kept;
  kept.name = "kept";
  table.AppendInfo(kept);
  if (!table.Read(path)) {
    if (table.GetMaxDrives() != 1 || table.GetInfo(0).name != "kept") Finding("a refused file changed the table");
    return 0;
  }
  for (int i = 0; i < table.GetMaxDrives(); ++i)
    if (!InRange(table.GetInfo(i))) Finding("a drive outside the dialog's ranges");
  const std::string again = Folder() + "again.cfg";
  if (!table.Store(again)) Finding("a table read cannot be stored");
  CdDriveTable back;
  if (!back.Read(again) || !Same(table, back)) Finding("a stored table reads back otherwise");
  return 0;
}
