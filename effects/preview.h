#pragma once
// The effect preview: the first "PreViewTime" seconds of the span an effect
// would process are copied (or rendered) into the special project "Preview",
// the effect's preview step runs there with the dialog's settings of the
// moment, and the result plays. The dialogs' Preview buttons toggle: while
// anything plays they stop it and compute nothing. ui thread.
#include <cstdint>

struct ProjektInfo;

// The preview of the type over the selection of a physical project, or the
// source span of a VIP's first selected object. object is the project the
// dialog hands its effect (modulator, noise sample, impulse response), or
// null; the "Preview" project itself is never taken as one, since making a
// new preview closes it.
void PreviewEffect(ProjektInfo* projekt, int type, ProjektInfo* object);
// The project whose data an effect of the project reads: a physical project
// itself, for a VIP the source of its first selected object (null without
// one). With span, the frames: the selection, or the object's source span.
ProjektInfo* EffectSourceProjekt(ProjektInfo* projekt, int32_t* left = nullptr, int32_t* right = nullptr);
// Plays the last preview again (the type is not read); stops playback
// instead while anything plays.
void ReplayPreview(int type);
// A new "Preview" project of frames [start, end) of the source's format,
// with the samples copied when copy is set and the source's ranges and
// cursors of the span; null when none could be made (the source is itself
// the preview: 61244).
ProjektInfo* CreatePreviewProjekt(ProjektInfo* source, int copy, int32_t start, int32_t end);
