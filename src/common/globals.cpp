/*
 * Defines the shared globals; each starts empty or zero.
 */
#include "common/globals.h"

std::string SourceDir;
std::string DestDir;

int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
char WindowsDir[256] = {};
