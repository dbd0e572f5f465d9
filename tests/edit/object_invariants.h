#pragma once
// What every object operation must leave behind, over every open project,
// the VIPs' undo levels included: the model's own check without a message;
// every list sorted by position with its count equal to its length; each
// track's users equal to the objects that play it; objects inside their
// source, not resampled (loop objects aside), with fades not below 0; no
// new piece left waiting for new groups. "" when all hold, else what broke.
#include <string>

std::string CheckObjectInvariants();
