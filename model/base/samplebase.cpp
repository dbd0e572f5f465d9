/*
 * Holds the pointer to the global record, null until InitSampleBase sets it.
 */
#include "model/base/samplebase.h"

SampleBase* TheSampleBase = nullptr;
