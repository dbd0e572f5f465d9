#pragma once
// Dialog 145 "Record Capabilities": what the input device "RecordDevice"
// offers, shown and nothing else (every box disabled). The record dialog's
// "?" button opens it. ui thread.
class QWidget;

void RunRecordCapabilitiesDialog(QWidget* parent, int device);
