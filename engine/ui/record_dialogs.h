#pragma once
// The recording dialogs: "Record Parameter" (102) over the rules of
// engine/record_dialog.h with its two LED meters, "Record from multiple
// Sources" (257), "Monitor from multiple Sources" (1685) and "Record
// Capabilities" (145). Every control is named "c<id>" after its dialog id so
// that tests find it. ui thread.
#include <QDialog>

class QWidget;
struct ProjektInfo;

// Runs dialog 102 modally for the project (or none); the opening rules have
// been checked (OpenRecordParameterDialog).
void RunRecordParameterWindow(QWidget* parent, ProjektInfo* projekt);
// Dialog 145 for the input device "RecordDevice".
void RunRecordCapabilitiesDialog(QWidget* parent);

// Installs the windows into the recorder's hooks and the rules' front end.
// Once, at program start.
void InstallRecordDialogs();
