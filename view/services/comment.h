#pragma once
// The project comment dialog as the open commands reach it: a project whose
// comment is to be shown on loading shows it once it is open. The dialog is
// the shell's; until it installs itself no comment is shown. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewComment;
struct ViewComment {
  static constexpr const char* kArea = "info dialogs";
  static constexpr const char* kName = "ViewComment";
  using Default = DefaultViewComment;
  virtual ~ViewComment() = default;
  virtual void EditProjektComment(ProjektInfo* projekt) = 0;
};
struct DefaultViewComment final : ViewComment {
  void EditProjektComment(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void ShowCommentOf(ProjektInfo* p) { Service<ViewComment>::Get().EditProjektComment(p); }
