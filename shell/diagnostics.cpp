/*
 * Gathers the text that two diagnostic dialogs display. For drives, the text of the mount table
 * goes through MountedDrives, which picks the mount points, and DriveListLines, which asks the
 * passed function for the free space of each. For the value fields, counters kept elsewhere are
 * read at the moment of the call and paired with control ids. Nothing is cached here, so a dialog
 * that wants fresh numbers must ask again.
 */
#include "shell/diagnostics.h"

#include <fstream>
#include <sstream>

#include "model/base/prim.h"
#include "platform/file/file.h"
#include "platform/sys/sys.h"
#include "view/formats.h"

namespace {

// Mount points escape blanks and tabs as octal ("\040").
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte (3*64 + 7*8 + 7 = 255). "\040"
    // gives 0*64 + 4*8 + 0 = 32, a blank.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsDiscFileSystem(const std::string& type) { return type == "iso9660" || type == "udf"; }

constexpr size_t kMaxDrives = 12;

}  // namespace

std::vector<DriveEntry> MountedDrives(const std::string& mountTable) {
  // The root entry exists before any line is read, so drives[0] is valid even for an empty table.
  std::vector<DriveEntry> drives{{"/", false}};
  std::istringstream in(mountTable);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = Unescape(point);
    if (point == "/") {
      drives[0].cdrom = IsDiscFileSystem(type);
      continue;
    }
    if (device.rfind("/dev/", 0) != 0) continue;
    bool seen = false;
    for (const DriveEntry& d : drives) seen = seen || d.mountPoint == point;
    // Root counts towards the limit. The loop goes on when the list is full, because a later line
    // for "/" may still set its disc mark.
    if (seen || drives.size() >= kMaxDrives) continue;
    drives.push_back({point, IsDiscFileSystem(type)});
  }
  return drives;
}

std::vector<std::string> DriveListLines(const std::string& mountTable,
                                        int64_t (*freeBytes)(const std::string& path)) {
  std::vector<std::string> lines;
  for (const DriveEntry& d : MountedDrives(mountTable)) {
    const int64_t free = freeBytes(d.mountPoint);
    if (free == -1) continue;
    lines.push_back(d.mountPoint + ": " + FormatNumberDotted(free) + (d.cdrom ? " (CD-ROM)" : ""));
  }
  return lines;
}

std::vector<std::string> MachineDriveLines() {
  // If the file cannot be opened, the text stays empty and just "/" is considered.
  std::ifstream f("/proc/self/mounts");
  std::stringstream text;
  text << f.rdbuf();
  return DriveListLines(text.str(), &FreeDiskBytes);
}

int64_t MemoryTotalSum() {
  int64_t sum = 0;
  for (int64_t t : MemoryTotals) sum += t;
  return sum;
}

std::vector<DialogField> MemorySurveyFields() {
  // The field of each memory type that has one, types 0 to 14 in order.
  static const int kTypeFields[] = {206, 207, 209, 218, 219, 208, 213, 211,
                                    210, 220, 212, 214, 215, 216, 223};
  std::vector<DialogField> fields;
  for (int type = 0; type < 15; ++type)
    fields.push_back({kTypeFields[type], FormatGroupedNumber(MemoryTotals[type])});
  fields.push_back({217, FormatGroupedNumber(MemoryTotalSum())});
  fields.push_back({221, FormatGroupedNumber(OpenFileCount.load())});
  fields.push_back({222, FormatGroupedNumber(FreeMemoryBytes())});
  return fields;
}

std::vector<DialogField> SystemInfoFields(std::time_t now) {
  char date[32] = "";
  struct tm local {};
  localtime_r(&now, &local);
  asctime_r(&local, date);
  std::string dateText(date);
  if (!dateText.empty() && dateText.back() == '\n') dateText.pop_back();
  // Ids are per dialog: 223 holds the date here, but memory type 14 in the survey.
  return {{217, FormatGroupedNumber(MemoryTotalSum())},
          {222, FormatGroupedNumber(FreeMemoryBytes())},
          {221, FormatGroupedNumber(OpenFileCount.load())},
          {223, dateText},
          {322, SystemDescription()}};
}
