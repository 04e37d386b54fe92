// Resource and control IDs of Velorin. Read by the resource compiler and by
// the C++ sources (the program, its portable wizard logic and the tests).

#ifndef VELORIN_RESOURCE_H
#define VELORIN_RESOURCE_H

#define IDD_VELORIN_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_CREATE_DATA_FILE 1000
#define IDC_SOURCE_PATH 1001
#define IDC_BROWSE_SOURCE 1002
#define IDC_DESTINATION_FOLDER 1003
#define IDC_BROWSE_DESTINATION 1004
#define IDC_NEXT 1006
#define IDC_INSTRUCTIONS 1007
#define IDC_PREVIOUS 1008
#define IDC_NAME_LIST 1009

#endif
