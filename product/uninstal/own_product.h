// Which product this uninstaller removes: the description that mkdist pack appended to the copy
// it packed (inside the distribution's checksums and signature), or else the built-in one. Never
// the install record, the registry or anything else a user could write.
#pragma once

#include <string>

// Reads the running file's description and makes its names the ones every step uses. Returns
// why a description is there but cannot be used (damaged); empty otherwise.
std::string TakeOwnProduct();
