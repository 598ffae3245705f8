// Resource and control ids, shared by the resource script and the code.
#pragma once

// Templates, icon and menu.
#define IDD_MAIN_WINDOW 101
#define IDD_DRIVE_PANEL 102
#define IDI_APP_ICON 103
#define IDM_TRAY_MENU 104
#define IDD_ABOUT_BOX 901
#define IDD_AFTER_RECORDING 902
#define IDD_KEEP_FREE 903
#define IDD_HISTORY_WINDOW 110

// Main window: the editor.
#define IDC_BROWSE 1001
#define IDC_NOW 1002
#define IDC_ADD 1003
#define IDC_DELETE 1004
#define IDC_CHANGE 1005
#define IDC_NEW 1006
#define IDC_ABORT 1007
#define IDC_LOG 1101
#define IDC_KIND 1201
#define IDC_FILE_NAME 1301
#define IDC_YEAR 1302
#define IDC_MONTH 1303
#define IDC_DAY 1304
#define IDC_HOUR 1305
#define IDC_MINUTE 1306
#define IDC_LEAD 1307
#define IDC_LENGTH 1308
#define IDC_RESERVATION_LIST 1401
#define IDC_END_TIME 1901
#define IDC_LENGTH_SPIN 9001
#define IDC_SERIAL 9002
#define IDC_DATE_TIME 9003

// Drive panel.
#define IDC_DRIVE_LIST 1402

// About box.
#define IDC_ABOUT_ICON 9010
#define IDC_ABOUT_VERSION 9011
#define IDC_ABOUT_NOTICE 9012

// The program run after each recording.
#define IDC_AFTER_PATH 9020
#define IDC_AFTER_BROWSE 9021
#define IDC_AFTER_CLEAR 9022
// Keeping free space.
#define IDC_KEEP_FREE 9030
#define IDC_KEEP_FREE_GB 9031
// Recording history window.
#define IDC_HISTORY_LIST 1410
#define IDC_HISTORY_STATUS 1411
#define IDC_HISTORY_OPEN 1412

// Tray menu commands.
#define IDM_OPEN 30000
#define IDM_EXIT 30001
#define IDM_UNCHECK_CAMLINK 30002
#define IDM_TRACK_SIZE 30003
#define IDM_WAKE_UP 30004
#define IDM_NOTIFY 30005
#define IDM_START_WITH_WINDOWS 30010
#define IDM_AFTER_RECORDING 30021
#define IDM_KEEP_FREE 30022
#define IDM_HISTORY 30020
#define IDM_ABOUT 40001
#define IDM_ALWAYS_ON_TOP 40003
