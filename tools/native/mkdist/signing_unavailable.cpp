// The Windows mkdist does not sign: osslsigncode is run by the Linux one only.
#include "rtl/exception.h"
#include "signing.h"

bool SigningAvailable() { return false; }

void SignWithOsslsigncode(const TSignRequest&, const std::string&, const std::string&) {
    throw Exception("this mkdist cannot sign; pack without --sign-cert and sign the packed Setup.exe afterwards");
}
