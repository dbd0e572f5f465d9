#pragma once
// The recording dialogs: "Record Parameter" (102) over the rules of
// engine/record/record_dialog.h with its two LED meters (its "?" opens
// engine/ui/record_caps_dialog.h), "Record from multiple Sources" (257) and
// "Monitor from multiple Sources" (1685). Every control is named "c<id>"
// after its dialog id so that tests find it. ui thread.
#include <QDialog>

class QWidget;
struct ProjektInfo;

// Runs dialog 102 modally for the project (or none); the opening rules have
// been checked (OpenRecordParameterDialog).
void RunRecordParameterWindow(QWidget* parent, ProjektInfo* projekt);

// Installs the windows into the recorder's hooks and the rules' front end.
// Once, at program start.
void InstallRecordDialogs();
