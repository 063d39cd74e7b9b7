/* Identifiers of the dialog templates, their controls and the other resources. Plain
   #defines, because the resource compiler reads this header too. */
#ifndef KR_APP_DIALOG_IDS_H
#define KR_APP_DIALOG_IDS_H

/* Code outside the dialog finds it by this title; the template uses the same text. */
#define KR_MAIN_DIALOG_TITLE "KR Firmware Upgrade Utility"

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_UPGRADE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDM_ABOUTBOX 0x0010

#define IDC_UPDATE_CAMERA_DB 1 /* IDOK: hidden, never enabled */
#define IDC_EXIT 2             /* IDCANCEL */
#define IDC_UPDATE_WAVE 1005
#define IDC_DUMP_FLASH 1006
#define IDC_PAYLOAD_SIZE 1008
#define IDC_STATUS 1009
#define IDC_WRITE_GPS_SAMPLE 1013
#define IDC_COM_LIST 1014
#define IDC_AUTO_OPEN 1015
#define IDC_FIRMWARE_UPGRADE 1016
#define IDC_LED_TEST 1017
#define IDC_ALL_WAVE_TEST 1018
#define IDC_BUTTON_TEST 1019
#define IDC_WRITE_SN 1020
#define IDC_SET_DEFAULT_SN 1021
#define IDC_GPS_TEST 1022
#define IDC_AD_TEST 1023
#define IDC_COUNTRY 1024
#define IDC_FW_VERSION 1025
#define IDC_HW_VERSION 1026
#define IDC_DATE_CODE 1027
#define IDC_SERIAL_NUMBER 1028
#define IDC_DISTRIBUTOR 1029
#define IDC_MODEL 1030
#define IDC_GPS_TEXT 1031
#define IDC_ONE_WAVE_TEST 1032
#define IDC_ACCESS_CODE 1033
#define IDC_VIBRATION_TEST 1034
#define IDC_KERNEL_SWITCH 1035
#define IDC_SERIAL_LINE 1036
#define IDC_DB_VERSION 1037
#define IDC_INCREASE_SN 1038
#define IDC_TEST_LOG 1039
#define IDC_GPS_ACTIVITY 1040
#define IDC_AUTO_TEST 1042
#define IDC_CLEAR_INFO 1043
#define IDC_SELECT_LED 1044
#define IDC_SELECT_ONE_WAVE 1045
#define IDC_SELECT_GPS 1046
#define IDC_SELECT_AD 1047
#define IDC_SELECT_VIBRATION 1048
#define IDC_SELECT_BUTTON 1049

#endif
