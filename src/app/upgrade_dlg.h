// The main dialog: template 102, the whole program runs inside its handlers.
#pragma once

#include <windows.h>

#include "app/framework/dialog.h"

namespace kr {

class CUpgradeDlg : public ui::Dialog {
 public:
  CUpgradeDlg();

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  ui::MessageMap GetMessageMap() const override;

 private:
  void OnSysCommand(UINT command, LPARAM position);
  void OnPaint();
  HCURSOR OnQueryDragIcon();

  void AddAboutEntry();
  void FillComList();

  // Each click goes to its handler in app/handlers.
  void OnEnableKernelFunction();
  void OnClearInfoWindow();
  void OnUpdateWaveFiles();
  void OnWriteGpsSample();
  void OnAutoOpenComPort();
  void OnLedTest();
  void OnAllWaveTest();
  void OnButtonTest();
  void WriteIdentity();
  void OnSetDefaultSn();
  void OnFirmwareUpgrade();
  void OnGpsTest();
  void OnAdTest();
  void OnOneWaveTest();
  void OnDumpFlash();
  void OnVibrationTest();
  void OnIncreaseSn();
  void OnAutoTest();

  HICON icon_;
};

}  // namespace kr
