// State shared by the driver, the pages, the stages and the shell. Everything runs on one thread.
#pragma once

#include <cstdint>
#include <string>

// Folder of the running setup program, ending in a backslash; the volumes are looked for there.
extern std::string SourceDir;
// Destination folder as the user entered it; the setup program's own folder until the first OK.
extern std::string DestDir;

extern int32_t ScreenWidth;
extern int32_t ScreenHeight;
extern char WindowsDir[256];
