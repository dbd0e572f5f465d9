#pragma once
// The recording commands of a project document: File > Record multiple files
// and Multi Monitor, and Special > Punch In / Live Input: the two recording
// modes of a VIP, its punch markers, and Punch In Record, which walks the
// punch state of the running recording. ui thread.
#include <cstdint>

class CommandTable;
struct ProjektInfo;

// The punch state (the record state word of SampleBase): 1 a recording the
// play commands started in punch-in mode, waiting for its punch-in; 3 between
// punch-in and punch-out; 2 a recording Punch In Record started itself.
int32_t& PunchState();

// Punch In Record: punch-in mode on; on a VIP that records in state 1 a new
// punch-in marker (the old markers go) and state 3, in state 3 the punch-out
// marker and state 1; on a VIP that does not record, a recording in state 2.
void PunchInRecord(ProjektInfo* projekt);

// File > Record multiple files: on a VIP, both recording modes off, then the
// armed tracks record with the record dialog.
void RecordMultipleFiles(ProjektInfo* projekt);

void FillPunchCommands(ProjektInfo* projekt, CommandTable& table);
