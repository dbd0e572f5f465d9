/*
 * Holds the views' one record; a reset assigns into it in place, so the VideoStripHeight reference
 * stays valid.
 */
#include "view/state.h"

#include "model/state/state.h"
#include "view/layout.h"
#include "view/zoom.h"

ViewState TheViewState;

int32_t& VideoStripHeight = TheViewState.videoStripHeight;

namespace {
const bool kRegistered = RegisterStateReset(&ResetViewState);
}  // namespace

void ResetViewState() {
  TheViewState = ViewState{};
  SectionBarRelease();
}
