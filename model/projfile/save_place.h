#pragma once
// Whether a project can be saved where it is. A save replaces the project
// file through a new file made beside it and a rename, and an HD project
// writes its channel files in place: the project file, its folder and the
// channel files must all take writes. A project that cannot be saved there
// is opened read-only, so that no edit changes one file and then fails on
// another. ui thread.
#include <string>

struct ProjektInfo;

struct SaveRefusal {
  int error = 0;        // the system's reason (errno); 0: the save can work
  std::string path;     // the file or folder that refuses
  bool folder = false;  // path is the project file's folder
  explicit operator bool() const { return error != 0; }
};

// 0 when path is missing or may be written; else why not: EACCES for a file
// without write permission bits (which the superuser goes by too), else the
// refusal of an open for writing (EROFS, EACCES, ...).
int FileWriteRefusal(const std::string& path);
// 0 when a file can be made in the folder (one is made and removed), else
// the system's reason. While a FolderRefusalMemo lives on the thread, each
// folder is asked once and its answer given again.
int FolderWriteRefusal(const std::string& directory);

// Kept for one load: a VIP opens its sources, often many from one folder,
// and each would otherwise make and remove a file there. The outermost one
// on a thread keeps the answers; one made inside it adds nothing.
class FolderRefusalMemo {
 public:
  FolderRefusalMemo();
  ~FolderRefusalMemo();
  FolderRefusalMemo(const FolderRefusalMemo&) = delete;
  FolderRefusalMemo& operator=(const FolderRefusalMemo&) = delete;

 private:
  bool outermost_;
};

// The first of the project's own file, its folder and (HD) its channel and
// overview files that a save of the project cannot write. openedForWriting:
// a file of the project this process has just opened for writing under that
// name, whose system answer is known (only its permission bits are asked).
SaveRefusal ProjektSaveRefusal(ProjektInfo* projekt, const std::string& openedForWriting = {});

// Makes a project read-only (the project and every track) when its save
// cannot work where it is, and then, when tell is set, says once which file
// or folder refuses and why. True when it was refused.
bool KeepReadOnlyWhereNotSaved(ProjektInfo* projekt, bool tell, const std::string& openedForWriting = {});
// The box of a refusal for the project's file at projektPath.
void TellOpenedReadOnly(const SaveRefusal& refusal, const std::string& projektPath);
