#pragma once
// The two halves of EndFileReplacement (file.h), for several files replaced
// as one: every temporary is written and synced first, and only then are the
// renames made. Any thread that owns the replacement.
#include "platform/file/file.h"

// With ok: syncs and closes the temporary (a message when the disk does not
// take it): 1. Otherwise, or when that fails, the temporary is closed and
// deleted: 0.
int CloseFileReplacement(FileReplacement* r, bool ok);
// Renames the closed temporary over the target (61221 / 61389 on failure, the
// temporary then deleted) and syncs the folder: 1, else 0.
int PutFileReplacement(FileReplacement* r);
