// The values that differ from one setup executable to the next: the disk count and the copy
// bar's total (the defaults of the block that mkdist pack rewrites in the copy it makes) and the
// backdrop's colours of the test builds. config.cpp is compiled into each executable with its
// own defines.
#pragma once

// Sets those values into Config (common/config.h); WinMain calls it before anything else runs.
void SetBuiltInConfig();
