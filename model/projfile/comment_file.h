#pragma once
// A project's comment file (NAME.ASC beside its project file) belongs to the
// project: it is written only by the copy of the program that may write the
// project, and always whole (under a temporary renamed into place), so that
// another copy's comment is never rewritten under it and a kill mid-write
// leaves the old comment or the new one. ui thread.
#include <string>

struct ProjektInfo;

// Writes bytes as the comment file path of the project (whose project file is
// projektFile). Refused with one box naming the file and the other copy when
// another running copy of the program holds the project (its file or a file
// of its tracks) or the comment file. True when written.
bool WriteCommentFile(ProjektInfo* projekt, const std::string& projektFile, const std::string& path,
                      const std::string& bytes);
// The comment file `from` copied to `to` for the project just saved as
// projektFile (Save As): as WriteCommentFile. True also when there is no
// comment to copy or from and to are one file.
bool CopyCommentFile(ProjektInfo* projekt, const std::string& projektFile, const std::string& from,
                     const std::string& to);
