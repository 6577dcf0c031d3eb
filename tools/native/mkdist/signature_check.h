// Checking the Authenticode signature of a signed setup program with osslsigncode: whether the
// digest it signed is still the file's, who signed it, and whether the signer's certificate
// chain leads to a trusted issuer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TSignatureCheck {
    bool Ran = false;           // osslsigncode could be started
    bool Matches = false;       // the signed digest is the digest of the file as it is now
    bool ChainTrusted = false;  // osslsigncode verify succeeded as a whole
    std::string SignedDigest;   // "Current message digest", as the signature holds it
    std::string FileDigest;     // "Calculated message digest", of the file's bytes
    std::string Signer;         // the signer certificate's subject, when shown
    std::string Output;         // osslsigncode's own words
};

// Whether this mkdist checks signatures: the Linux one does; the Windows one runs no osslsigncode.
bool SignatureCheckAvailable();

// Runs "osslsigncode verify -in Path [-CAfile CaFile]" and reads what it says.
TSignatureCheck CheckSignature(const std::string& Path, const std::optional<std::string>& CaFile);

// The same check of the file's bytes as they were read (a private temporary copy), so that what
// the signature is found to cover is exactly what the caller goes on to use, even if the file is
// replaced meanwhile.
TSignatureCheck CheckSignatureOfBytes(const std::vector<uint8_t>& Bytes, const std::optional<std::string>& CaFile);

// The judgement of a check, as verify reports it.
struct TSignatureReport {
    std::string Good;     // empty when nothing was found sound
    std::string Problem;  // the signature does not vouch for the file: an error
    std::string Warning;  // sound, but the chain was not shown to lead to a trusted issuer
};
TSignatureReport JudgeSignature(const std::string& Path, const TSignatureCheck& Check,
                                const std::optional<std::string>& CaFile);
