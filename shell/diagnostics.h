#pragma once
// The contents of the "Memory Survey" and "System Information" dialogs: the
// byte totals of the typed allocator, open files, free memory, the date, the
// free space of every mounted drive and the platform line. Free of any window
// toolkit; shell/ui/diagnostic_dialogs.h shows them. ui thread.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// A static text of a dialog: its control id and what it shows.
struct DialogField {
  int id;
  std::string text;
};

// The mounted drives of a mount table (/proc/self/mounts format): "/" first,
// then every other mount of a block device ("/dev/..."), each mount point
// once, at most 12; cdrom is set for an iso9660 or udf file system.
struct DriveEntry {
  std::string mountPoint;
  bool cdrom = false;
};
std::vector<DriveEntry> MountedDrives(const std::string& mountTable);
// The lines of the drive list: "<mount point>: <free bytes dotted>", with
// " (CD-ROM)" for a disc; a drive whose free space cannot be read (-1) is left out.
std::vector<std::string> DriveListLines(const std::string& mountTable,
                                        int64_t (*freeBytes)(const std::string& path));
// The drive list of this machine.
std::vector<std::string> MachineDriveLines();

// The sum of all memory-type totals, in 64 bits.
int64_t MemoryTotalSum();
// The value fields of the memory survey: the 15 types with a field, the sum,
// open files and free memory.
std::vector<DialogField> MemorySurveyFields();
// The fields of the system information: the program's total, free memory,
// open files, the date (24 characters, as ctime writes it, without its line
// end) and the platform line (322).
std::vector<DialogField> SystemInfoFields(std::time_t now);
// The labels hidden in both dialogs (the number of tasks and the resources,
// which mean nothing here).
constexpr int kHiddenDiagnosticIds[] = {224, 225};
