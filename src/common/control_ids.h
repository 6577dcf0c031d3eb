// Control ids of the dialog templates, read both by resources/setup.rc and by the code.
// Plain defines only: the resource compiler reads this file too.
#pragma once

// Destination page ("MAIN")
#define IDC_DESTINATION_EDIT 104

// Licence page ("LICENSE"): the two notes around the agreement box
#define IDC_LICENSE_FOOTNOTE 101
#define IDC_LICENSE_HEADING 102

// Shortcut-name page ("GROUP")
#define IDC_GROUP_PROMPT 101
#define IDC_GROUP_NAME_EDIT 102

// Both stage dialogs ("IPROGRESS", "PROGRESS"): the frame the percentage bar is painted over
#define IDC_METER_FRAME 101
