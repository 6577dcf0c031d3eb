// The setup program's own Authenticode signature, checked at start-up by the platform
// (WinVerifyTrust). A signed Setup.exe vouches for every byte it installs through the SHA-256
// digests of its checksum block, so a copy changed after signing must not run, and neither may a
// signed one whose block has no such digests. An unsigned one runs as it always did; so does a
// signed one where the platform cannot check it. The log names the signer (the certificate's
// subject and SHA-256 thumbprint) and whether the system trusts its chain.
#pragma once

#include <optional>
#include <string>

struct TSigner {
    std::string Subject;     // as the system writes a certificate's name: "CN=..., O=..."
    std::string Thumbprint;  // SHA-256 of the certificate, 64 upper-case hexadecimal digits
};

// The exit code when the run ends here: the file has a certificate table but the platform finds
// that its signature does not match it or cannot be read; it is signed but its checksum block is
// an older one without SHA-256 digests; or /SIGNER names another signer. Says why in a message
// box (unless messages are suppressed) and in the log.
std::optional<int> CheckOwnSignature();
