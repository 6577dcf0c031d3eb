#include "setup/own_signature.h"

#include <windows.h>
// After windows.h: the trust provider's declarations rely on it.
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/appended_catalog.h"
#include "catalog/trailer_end.h"
#include "checksums/sha256.h"
#include "common/config.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "rtl/ascii_case.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"
#include "rtl/number_text.h"
#include "rtl/win_handles.h"
#include "setup/unattended.h"

namespace {

// The first bytes of the own file (at most Limit), and its length.
std::vector<uint8_t> ReadOwnBytes(const std::string& path, int64_t limit, int64_t& length) {
    TBinaryFile self;
    length = 0;
    if (self.TryReset(path, FileModeRead | FileShareDenyWrite) != 0) return {};
    length = self.FileSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(length, limit)));
    self.BlockReadExact(bytes.data(), bytes.size());
    return bytes;
}

// Whether the file names a certificate table. A table that does not fit the file is left to the
// catalogue reader, which refuses it with its own words.
bool HasCertificateTable(const std::string& path) {
    int64_t length = 0;
    const std::vector<uint8_t> head = ReadOwnBytes(path, int64_t(TrailerEndHeaderSpan), length);
    const TTrailerEnd end = FindTrailerEnd(head.data(), head.size(), uint64_t(length));
    return end.Problem.empty() && end.Signed;
}

// The checksum block in front of the signed file's catalogue; nothing when the catalogue cannot
// be read, which the catalogue reader refuses in its own words.
std::optional<TChecksumBlockSearch> ChecksumsOfSignedFile(const std::string& path) {
    int64_t length = 0;
    const std::vector<uint8_t> file = ReadOwnBytes(path, INT64_MAX, length);
    const TTrailerEnd end = FindTrailerEnd(file.data(), file.size(), file.size());
    if (!end.Problem.empty()) return std::nullopt;
    try {
        return ReadAppendedCatalog(file.data(), end).Checksums;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

using TWinVerifyTrust = LONG(WINAPI*)(HWND, GUID*, LPVOID);
using TProvDataFromStateData = CRYPT_PROVIDER_DATA*(WINAPI*)(HANDLE);
using TProvSignerFromChain = CRYPT_PROVIDER_SGNR*(WINAPI*)(CRYPT_PROVIDER_DATA*, DWORD, BOOL, DWORD);
using TCertNameToStr = DWORD(WINAPI*)(DWORD, PCERT_NAME_BLOB, DWORD, LPSTR, DWORD);

template <typename TFunction>
TFunction LibraryFunction(HMODULE library, const char* name) {
    return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

// One WinVerifyTrust check of the file whose state (the signature, the signer's certificate and
// its chain) stays open until this object ends, so the signer can be read from it.
class TTrustCheck {
public:
    TTrustCheck(TWinVerifyTrust verify, const std::string& path) : verify_(verify) {
        // A plain array: a wide string class would bring its whole run-time in for this one name.
        path_.assign(path.size() + 1, L'\0');
        if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, path_.data(), int(path_.size())) == 0) path_[0] = L'\0';
        file_.cbStruct = sizeof file_;
        file_.pcwszFilePath = path_.data();
        data_.cbStruct = sizeof data_;
        data_.dwUIChoice = WTD_UI_NONE;
        data_.fdwRevocationChecks = WTD_REVOKE_NONE;
        data_.dwUnionChoice = WTD_CHOICE_FILE;
        data_.pFile = &file_;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        // No network: the check is of the file's own bytes, not of the signer's standing today.
        data_.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
        result_ = verify_(nullptr, &action_, &data_);
    }
    ~TTrustCheck() {
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        verify_(nullptr, &action_, &data_);
    }
    TTrustCheck(const TTrustCheck&) = delete;
    TTrustCheck& operator=(const TTrustCheck&) = delete;

    LONG Result() const { return result_; }
    HANDLE State() const { return data_.hWVTStateData; }

private:
    TWinVerifyTrust verify_;
    GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    std::vector<wchar_t> path_;
    WINTRUST_FILE_INFO file_{};
    WINTRUST_DATA data_{};
    LONG result_ = 0;
};

// The certificate's subject as the system writes names ("CN=..., O=..., C=...").
std::string SubjectOf(PCCERT_CONTEXT certificate) {
    const UniqueLibrary crypt32(::LoadLibraryA("crypt32.dll"));
    const auto nameToText = crypt32 ? LibraryFunction<TCertNameToStr>(crypt32.Get(), "CertNameToStrA") : nullptr;
    if (!nameToText) return std::string();
    CERT_NAME_BLOB* subject = &certificate->pCertInfo->Subject;
    const DWORD length = nameToText(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, 0);
    if (length <= 1) return std::string();
    std::vector<char> text(length, '\0');
    nameToText(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, text.data(), length);
    return std::string(text.data());
}

// The signer's certificate from the check's state: the first certificate of the first signer's
// chain.
std::optional<TSigner> SignerOf(HMODULE wintrust, const TTrustCheck& check) {
    const auto providerData = LibraryFunction<TProvDataFromStateData>(wintrust, "WTHelperProvDataFromStateData");
    const auto signerFromChain = LibraryFunction<TProvSignerFromChain>(wintrust, "WTHelperGetProvSignerFromChain");
    if (!providerData || !signerFromChain || !check.State()) return std::nullopt;
    CRYPT_PROVIDER_DATA* data = providerData(check.State());
    CRYPT_PROVIDER_SGNR* signer = data ? signerFromChain(data, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return std::nullopt;
    const PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
    TSigner found;
    found.Subject = SubjectOf(certificate);
    found.Thumbprint = UpperCaseAscii(Sha256Hex(Sha256(certificate->pbCertEncoded, certificate->cbCertEncoded)));
    return found;
}

// WinVerifyTrust's answer for the file and its signer, or no answer when the platform has no
// such check. The trust library is loaded only for a signed file, so an unsigned run starts as
// before.
struct TTrustAnswer {
    std::optional<LONG> Result;
    std::optional<TSigner> Signer;
};

TTrustAnswer VerifyTrust(const std::string& path) {
    const UniqueLibrary library(::LoadLibraryA("wintrust.dll"));
    if (!library) return {};
    const auto verify = LibraryFunction<TWinVerifyTrust>(library.Get(), "WinVerifyTrust");
    if (!verify) return {};
    const TTrustCheck check(verify, path);
    return {check.Result(), SignerOf(library.Get(), check)};
}

// Answers that say nothing against the file's bytes: the chain ends at an issuer this system does
// not trust (an in-house certificate), the certificate has expired since, or revocation could not
// be looked up. The signature still matches the file, so the run goes on.
bool SaysOnlyTrust(LONG result) {
    switch (static_cast<unsigned long>(result)) {
    case 0x800B0109ul:  // CERT_E_UNTRUSTEDROOT
    case 0x800B010Aul:  // CERT_E_CHAINING
    case 0x800B010Dul:  // CERT_E_UNTRUSTEDTESTROOT
    case 0x800B0112ul:  // CERT_E_UNTRUSTEDCA
    case 0x800B0101ul:  // CERT_E_EXPIRED
    case 0x80092012ul:  // CRYPT_E_NO_REVOCATION_CHECK
    case 0x80092013ul:  // CRYPT_E_REVOCATION_OFFLINE
        return true;
    default:
        return false;
    }
}

// Answers that mean the check itself could not be made here.
bool CannotCheck(LONG result) {
    switch (static_cast<unsigned long>(result)) {
    case 0x800B0001ul:  // TRUST_E_PROVIDER_UNKNOWN
    case 0x800B0002ul:  // TRUST_E_ACTION_UNKNOWN
    case 0x800B0003ul:  // TRUST_E_SUBJECT_FORM_UNKNOWN
        return true;
    default:
        return false;
    }
}

std::string Hex(LONG result) { return "0x" + HexText(static_cast<uint32_t>(result), 8); }

std::string DescribeSigner(const std::optional<TSigner>& signer) {
    if (!signer) return "a signer the system does not name";
    return (signer->Subject.empty() ? std::string("(no subject)") : signer->Subject) +
           ", certificate SHA-256 thumbprint " + signer->Thumbprint;
}

// Ends the run before anything is shown or written: says why in the log and, unless messages are
// suppressed, in a message box.
int Refuse(const std::string& reason) {
    const std::string text = "Setup cannot start: " + reason +
                             "\r\n\r\nNothing was installed. Get the setup program again from its publisher.";
    LogLine(text);
    LogLine("Result: not installed; nothing was written");
    LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
    if (ShowsMessages()) {
        ::MessageBoxA(nullptr, text.c_str(), (Config.ProductName + " Setup").c_str(), MB_OK | MB_ICONSTOP);
    }
    return ExitCouldNotStart;
}

// /SIGNER: the run goes on only for a setup program signed by that certificate.
std::optional<int> RefuseOtherSigner(const std::string& path, const std::optional<TSigner>& signer) {
    if (!Options.Signer) return std::nullopt;
    const std::string wanted = UpperCaseAscii(*Options.Signer);
    if (signer && signer->Thumbprint == wanted) {
        LogLine("Signer: the one /SIGNER names");
        return std::nullopt;
    }
    return Refuse(path + " is not signed by the certificate /SIGNER names (SHA-256 thumbprint " + wanted + "): " +
                  (signer ? "its signer is " + DescribeSigner(signer) + "." : std::string("it has no signer here.")));
}

}  // namespace

std::optional<int> CheckOwnSignature() {
    const std::string path = ModuleFileName();
    if (!HasCertificateTable(path)) {
        LogLine("Signature: none; " + path + " is not signed, so nothing vouches for who made it");
        return RefuseOtherSigner(path, std::nullopt);
    }
    const TTrustAnswer answer = VerifyTrust(path);
    if (!answer.Result || CannotCheck(*answer.Result)) {
        LogLine("Signature: present, but this system cannot check it");
        return RefuseOtherSigner(path, std::nullopt);
    }
    if (*answer.Result != 0 && !SaysOnlyTrust(*answer.Result)) {
        const std::string reason = static_cast<unsigned long>(*answer.Result) == 0x80096010ul  // TRUST_E_BAD_DIGEST
                                       ? "its bytes no longer match its signature"
                                       : "its signature cannot be verified";
        return Refuse(path + " was changed after it was signed: " + reason + " (WinVerifyTrust " + Hex(*answer.Result) +
                      ").");
    }
    LogLine("Signature: matches the file; signed by " + DescribeSigner(answer.Signer) + "; " +
            (*answer.Result == 0
                 ? std::string("the system trusts its certificate chain")
                 : "its certificate chain is not trusted here (WinVerifyTrust " + Hex(*answer.Result) + ")"));
    // The signature vouches for the volumes only through the SHA-256 digests of the checksum
    // block it covers: a CRC-32 can be kept by chosen bytes.
    const std::optional<TChecksumBlockSearch> sums = ChecksumsOfSignedFile(path);
    if (sums && sums->Kind != TChecksumBlockSearch::TKind::Damaged &&
        !(sums->Kind == TChecksumBlockSearch::TKind::Found && sums->Checksums.HasSha256())) {
        return Refuse(path + " is signed, but " +
                      (sums->Kind == TChecksumBlockSearch::TKind::Absent
                           ? std::string("it records no checksums of its disks")
                           : "its checksums of the disks are CRC-32 only (a checksum block of version " +
                                 std::to_string(sums->Checksums.Version) + ")") +
                      ", so its signature does not vouch for what it would install. Its signer is " +
                      DescribeSigner(answer.Signer) + ".");
    }
    return RefuseOtherSigner(path, answer.Signer);
}
