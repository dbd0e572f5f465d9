#pragma once
// Positions in the project's unit of measurement, the project title and the
// texts of the status line at the top of a project window. Everything works
// in 64 bits: position × 1000 passes 32 bits after 48 s at 44.1 kHz. A zero
// rate, tempo, bar length or tick count (from a file) falls back to samples.
// ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct PlayListEntry;

std::string FormatGroupedNumber(int64_t n);
// A count of 0 or more with "." between groups of three digits, up to five
// groups ("1.000.000.000.000"); for the 64-bit byte counts of drives.
std::string FormatNumberDotted(int64_t v);
std::string FormatMilliseconds(const ProjektInfo* projekt, int64_t position);
std::string FormatSMPTE(const ProjektInfo* projekt, int64_t position);
std::string FormatCDTime(const ProjektInfo* projekt, int64_t position);
std::string FormatBarsBeats(const ProjektInfo* projekt, int64_t position, int zeroBased);
// By pi_Unit; an unknown unit gives `unchanged`.
std::string FormatPosition(const ProjektInfo* projekt, int64_t position, int zeroBased,
                           const std::string& unchanged = std::string());

// The title text of a project.
std::string ProjektTitleText(const ProjektInfo* projekt);
// The selection line ("P: ..." or "S: ...  L: ... E: ..."); empty without a selection.
std::string RangeText(const ProjektInfo* projekt);
// The line at the top of a project window: while its play cursor shows
// (playCursor not negative) the play position, "P: ...", else the selection line.
std::string PositionLineText(const ProjektInfo* projekt, int64_t playCursor);
// The line while a curve point is dragged: position and volume or pan value.
std::string HandleValueText(const ProjektInfo* projekt, int64_t position, int32_t value, int pan);
// The line while an object or one of its handles is dragged (kind 0..5).
std::string ObjectValueText(const ProjektInfo* projekt, const PlayListEntry* object, int kind);
