#include "setup/own_signature.h"

#include <windows.h>
// After windows.h: the trust provider's declarations rely on it.
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/trailer_end.h"
#include "common/config.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "rtl/bin_file.h"
#include "rtl/number_text.h"
#include "rtl/win_handles.h"
#include "setup/unattended.h"

namespace {

// Whether the file names a certificate table. A table that does not fit the file is left to the
// catalogue reader, which refuses it with its own words.
bool HasCertificateTable(const std::string& path) {
    TBinaryFile self;
    if (self.TryReset(path, FileModeRead | FileShareDenyWrite) != 0) return false;
    const int64_t length = self.FileSize();
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(length, int64_t(TrailerEndHeaderSpan))));
    self.BlockReadExact(head.data(), head.size());
    const TTrailerEnd end = FindTrailerEnd(head.data(), head.size(), uint64_t(length));
    return end.Problem.empty() && end.Signed;
}

using TWinVerifyTrust = LONG(WINAPI*)(HWND, GUID*, LPVOID);

// WinVerifyTrust's answer for the file, or nothing when the platform has no such check. The
// trust library is loaded only for a signed file, so an unsigned run starts as before.
std::optional<LONG> VerifyTrust(const std::string& path) {
    const UniqueLibrary library(::LoadLibraryA("wintrust.dll"));
    if (!library) return std::nullopt;
    const auto verify = reinterpret_cast<TWinVerifyTrust>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library.Get(), "WinVerifyTrust")));
    std::optional<LONG> result;
    if (verify) {
        // A plain array: a wide string class would bring its whole run-time in for this one name.
        std::vector<wchar_t> widePath(path.size() + 1, L'\0');
        if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), int(widePath.size())) == 0)
            widePath[0] = L'\0';
        WINTRUST_FILE_INFO file{};
        file.cbStruct = sizeof file;
        file.pcwszFilePath = widePath.data();
        WINTRUST_DATA data{};
        data.cbStruct = sizeof data;
        data.dwUIChoice = WTD_UI_NONE;
        data.fdwRevocationChecks = WTD_REVOKE_NONE;
        data.dwUnionChoice = WTD_CHOICE_FILE;
        data.pFile = &file;
        data.dwStateAction = WTD_STATEACTION_IGNORE;
        // No network: the check is of the file's own bytes, not of the signer's standing today.
        data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        result = verify(nullptr, &action, &data);
    }
    return result;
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

}  // namespace

std::optional<int> RefuseBrokenSignature() {
    const std::string path = ModuleFileName();
    if (!HasCertificateTable(path)) return std::nullopt;
    const std::optional<LONG> result = VerifyTrust(path);
    if (!result || CannotCheck(*result)) {
        LogLine("Signature: present, but this system cannot check it");
        return std::nullopt;
    }
    if (*result == 0) {
        LogLine("Signature: verified by the system");
        return std::nullopt;
    }
    if (SaysOnlyTrust(*result)) {
        LogLine("Signature: matches the file; its certificate is not trusted here (WinVerifyTrust " + Hex(*result) +
                ")");
        return std::nullopt;
    }
    const std::string reason = static_cast<unsigned long>(*result) == 0x80096010ul  // TRUST_E_BAD_DIGEST
                                   ? "its bytes no longer match its signature"
                                   : "its signature cannot be verified";
    const std::string text = "Setup cannot start: " + path + " was changed after it was signed: " + reason +
                             " (WinVerifyTrust " + Hex(*result) +
                             ").\r\n\r\nNothing was installed. Get the setup program again from its publisher.";
    LogLine(text);
    LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
    if (ShowsMessages()) {
        ::MessageBoxA(nullptr, text.c_str(), (Config.ProductName + " Setup").c_str(), MB_OK | MB_ICONSTOP);
    }
    return ExitCouldNotStart;
}
