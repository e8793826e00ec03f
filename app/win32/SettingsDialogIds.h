#pragma once
// The settings dialog's template and control ids, shared by the program's
// resources (resources/win32/tovrin.rc) and the dialog's code; plain
// #defines, so that the resource compiler reads them too.

#define IDD_SETTINGS 100

// Each field, then the label that names what is wrong with it. Their order
// in the template is the Tab order, and each field's caption comes just
// before it, which is where Windows finds a field's accessible name.
// Which family's list, field and pin the services part shows, and the
// captions of the fields that give way to the other family's.
#define IDC_SERVICE_FAMILY4 1013
#define IDC_SERVICE_FAMILY6 1014
#define IDC_SERVICE_HOST_CAPTION 1015
#define IDC_SERVICE_CERT_CAPTION 1016
#define IDC_SERVICE_HOST6_CAPTION 1026
#define IDC_SERVICE_CERT6_CAPTION 1027
#define IDC_SERVICE_HOST 1001
#define IDC_SERVICE_HOST_PROBLEM 1002
#define IDC_SERVICE_HOST_TEST 1003
#define IDC_SERVICE_HOST_TRUST 1004
#define IDC_SERVICE_HOST_OUTCOME 1005
// The service list, whose selected entry IDC_SERVICE_HOST (or, with the
// IPv6 services shown, IDC_SERVICE_HOST6) edits.
#define IDC_SERVICE_LIST 1006
#define IDC_SERVICE_ADD 1007
#define IDC_SERVICE_REMOVE 1008
#define IDC_SERVICE_UP 1009
#define IDC_SERVICE_DOWN 1010
#define IDC_SERVICE_CERT 1011
#define IDC_SERVICE_CERT_PROBLEM 1012
#define IDC_SERVICE_HOST6 1021
#define IDC_SERVICE_HOST6_PROBLEM 1022
#define IDC_SERVICE_HOST6_TEST 1023
#define IDC_SERVICE_HOST6_TRUST 1024
#define IDC_SERVICE_HOST6_OUTCOME 1025
#define IDC_SERVICE_CERT6 1031
#define IDC_SERVICE_CERT6_PROBLEM 1032
#define IDC_ON_CHANGE_COMMAND 1033
#define IDC_ON_CHANGE_COMMAND_PROBLEM 1034
#define IDC_ON_CHANGE_COMMAND_RUN 1035
#define IDC_ON_CHANGE_COMMAND_OUTCOME 1036
#define IDC_NOTIFY_ON_CHANGE 1041
#define IDC_NOTIFY_ON_CHANGE_PROBLEM 1042
#define IDC_TRAY_ICON 1043
#define IDC_TRAY_ICON_PROBLEM 1044
#define IDC_FAILURES_IN_TRAY 1045
#define IDC_FAILURES_IN_TRAY_PROBLEM 1046
#define IDC_REFRESH_ON_NETWORK_CHANGE 1047
#define IDC_REFRESH_ON_NETWORK_CHANGE_PROBLEM 1048
#define IDC_SHOW_IPV6 1049
#define IDC_SHOW_IPV6_PROBLEM 1050
#define IDC_START_AT_LOGIN 1051
#define IDC_START_AT_LOGIN_PROBLEM 1052
#define IDC_KEEP_HISTORY 1053
#define IDC_KEEP_HISTORY_PROBLEM 1054
#define IDC_SERVICES_MUST_AGREE 1055
#define IDC_SERVICES_MUST_AGREE_PROBLEM 1056
#define IDC_SHOW_LOCATION 1057
#define IDC_SHOW_LOCATION_PROBLEM 1058
#define IDC_LOCATION_SERVICE 1061
#define IDC_LOCATION_SERVICE_PROBLEM 1062
// Read-only lines: where the address is, and the proxy the system names.
#define IDC_LOCATION_NOW 1063
#define IDC_USE_SYSTEM_PROXY 1071
#define IDC_USE_SYSTEM_PROXY_PROBLEM 1072
#define IDC_PROXY_IN_USE 1073
