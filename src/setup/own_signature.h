// The setup program's own Authenticode signature, checked at start-up by the platform
// (WinVerifyTrust). A signed Setup.exe vouches for every byte it installs through the digests
// of its checksum block, so a copy changed after signing must not run. An unsigned one runs as
// it always did; so does a signed one where the platform cannot check it.
#pragma once

#include <optional>

// The exit code when the run ends here: the file has a certificate table but the platform
// finds that its signature does not match it or cannot be read. Says why in a message box
// (unless messages are suppressed) and in the log.
std::optional<int> RefuseBrokenSignature();
