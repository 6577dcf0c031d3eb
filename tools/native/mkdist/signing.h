// Authenticode signing of the packed setup program with osslsigncode, the last step of a pack:
// the catalogue, the checksums and the configuration block are written before it, and nothing is
// changed after it. The signature's certificate table goes after the catalogue; the setup program
// finds the catalogue in front of it (catalog/trailer_end.h).
#pragma once

#include <optional>
#include <string>

struct TSignRequest {
    std::string CertificatePath;              // PEM or DER certificate (chain)
    std::string KeyPath;                      // its private key
    std::optional<std::string> PasswordFile;  // the key's password, read from a file
};

// Whether this mkdist signs at all: the Linux one does; the Windows one leaves the packed
// Setup.exe unsigned for the publisher's own Authenticode tool (signtool, say), which may sign it
// afterwards as long as that is the last change.
bool SigningAvailable();

// Signs In into the new file Out (SHA-256). Raises Exception with osslsigncode's own words when
// it cannot be run or fails.
void SignWithOsslsigncode(const TSignRequest& Request, const std::string& In, const std::string& Out);
