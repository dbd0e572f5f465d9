#pragma once
// What each recorder backend answers; recorder.cpp hands the Dev... calls to
// the chosen one and keeps the failures' status. ui thread.
#include "platform/cd/recorder.h"

class CdBackend {
 public:
  virtual ~CdBackend() = default;
  virtual int DevGetDevList(std::vector<CdDriveEntry>* table) = 0;
  virtual int DevOpen(const std::string& device, CdHandle* handle) = 0;
  virtual int DevClose(CdHandle handle) = 0;
  virtual int DevGetConf(CdHandle handle, CdDevConf* conf) = 0;
  virtual int DevGetToc(CdHandle handle, std::vector<CdDiscTrack>* tracks) = 0;
  virtual int DevReOpen(CdHandle handle, int mode, CdHandle* newHandle) = 0;
  virtual int DevSetSpeed(CdHandle handle, uint32_t speed, bool simulate) = 0;
  virtual int DevSetSession(CdHandle handle, const CDLayout& layout) = 0;
  virtual int DevGetSession(CdHandle handle, CDLayout* layout) = 0;
  virtual int64_t DevWrite(CdHandle handle, const uint8_t* data, size_t n) = 0;
  virtual int64_t DevLSeek(CdHandle handle, uint64_t n) = 0;
  virtual int DevCloseTrack(CdHandle handle, int last) = 0;
  virtual int DevFinalise(CdHandle handle) = 0;
  virtual int DevSelftest(CdHandle handle) = 0;
};

// Records a failure of the handle (-1: the device list); gives -1.
int Fail(CdHandle handle, int code, const std::string& text);

CdBackend& ImageCdBackend();
CdBackend& BurnCdBackend();
