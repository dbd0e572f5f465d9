#pragma once
// The unfinished-edit mark of an HD project, as the sample store sets it. An
// HD project's edits change its sample files in place, and its project file,
// which names their lengths, is written after each edit; a crash in between
// leaves files that the project file no longer describes. So before the first
// change to a sample file since the project file was last written (a page of
// it becoming dirty, a write to it, a new length or header), an empty file
// beside the project file is made and its folder synced; writing the project
// file removes it (model/project/unfinished_edit.h). No file format changes.
// ui thread.
#include <string>

struct SampleInfo;

// The mark of the project file projektPath: "." + its name + ".unfinished",
// in its folder.
std::string UnfinishedEditMarkPath(const std::string& projektPath);

// Makes sure the mark of the sample's project is on the disk before its file
// changes. Costs a flag test once the mark is set; nothing for a sample that
// has no mark (RAM samples, files of no project file).
void NoteSampleFileChange(SampleInfo* sample);
