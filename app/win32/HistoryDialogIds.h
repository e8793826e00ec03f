#pragma once
// The history dialog's template and control ids, shared by the program's
// resources (resources/win32/tovrin.rc) and the dialog's code; plain
// #defines, so that the resource compiler reads them too.

#define IDD_HISTORY 200

// What the window says in place of rows, the caption that names the rows
// for screen readers, the rows, and the buttons ("Close" is IDCANCEL, so
// that Escape and the close box close it too).
#define IDC_HISTORY_EMPTY 2001
#define IDC_HISTORY_CAPTION 2002
#define IDC_HISTORY_ROWS 2003
#define IDC_HISTORY_COPY 2004
#define IDC_HISTORY_OPEN_FOLDER 2005
