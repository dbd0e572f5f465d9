#pragma once
// The tip of the day without its window: tips.txt in the program's data
// folder, read line by line from the offset the profile keeps ("Tip",
// "FilePos"), a new file (another time stamp) starting again at its first
// tip. Lines beginning with a blank, a tab, a line end or ";" are skipped;
// a longer line than 999 characters gives its rest as a further tip. Every
// reader, shown or not, stores where it stopped, so each start moves one tip
// on. ui thread.
#include <cstdio>
#include <string>

class TipReader {
 public:
  // Opens the file (tipsPath empty: tips.txt of the data folder) and reads
  // the first tip.
  explicit TipReader(const std::string& tipsPath = std::string());
  ~TipReader();
  TipReader(const TipReader&) = delete;
  TipReader& operator=(const TipReader&) = delete;

  // The check box "Show Tips on StartUp": on while "StartUp" is 0.
  bool showAtStartup = true;
  std::string tip;
  // "Next Tip" works: a file with tips that reads without error.
  bool CanGoOn() const { return file_ && !stopped_; }
  void NextTip();
  // "Close": "StartUp" becomes the opposite of the box.
  void Close(bool showAtStartupChecked);

  // Reads one piece of a line as fgets does; tests put in a reader that fails.
  using ReadFn = char* (*)(char* buffer, int size, std::FILE* file);
  static void SetReadForTest(ReadFn read);

 private:
  void Stop();
  std::FILE* file_ = nullptr;
  bool stopped_ = false;
};

// The time stamp text of a file as the profile keeps it: its status change
// time as ctime writes it, without the trailing line end; empty when the
// file cannot be examined.
std::string TipsTimeStamp(const std::string& path);
