// How verify judges what osslsigncode says of a signed setup program.
#include <gtest/gtest.h>

#include "signature_check.h"

namespace {

// Two unequal digests: Check compares them to set Matches, and the trusted case expects the report
// to quote the first eight characters of Digest.
const std::string Digest = "E95BF42F5F8FC46261CA5CC3A36A5D59CBEF2E937490B2E7915BA8C54724933A";
const std::string Other = "C7E7AA42DC894C342A2E30765B176BA1E333BDC9897520322EEE006D62759C9C";

// Builds a finding as the signature check would report it, with Matches worked out rather than
// passed, so an empty signed digest never matches, not even an empty file digest: Check(true, "",
// "", false) gives Matches false. Signer and Output are the same in every case, so the expected
// texts can look for them in the report.
TSignatureCheck Check(bool Ran, const std::string& Signed, const std::string& Calculated, bool Trusted) {
    TSignatureCheck check;
    check.Ran = Ran;
    check.SignedDigest = Signed;
    check.FileDigest = Calculated;
    check.Matches = !Signed.empty() && Signed == Calculated;
    check.ChainTrusted = Trusted;
    check.Signer = "/CN=Glyphwork Test Signer";
    check.Output = "Unable to extract existing signature\n";
    return check;
}

// One row of the table: a finding, whether an issuer file is named, and what each of the report's
// three texts must contain.
struct TJudgementCase {
    const char* What;
    TSignatureCheck Found;
    bool CaFileGiven;
    const char* Good;     // a part of the good line, or "" for none
    const char* Problem;  // a part of the problem, or "" for none
    const char* Warning;  // a part of the warning, or "" for none
};

// Lets gtest name a failing parameter by What instead of printing the struct's bytes.
void PrintTo(const TJudgementCase& Case, std::ostream* Out) { *Out << Case.What; }

const TJudgementCase JudgementCases[] = {
    {"osslsigncode missing", Check(false, "", "", false), false, "", "osslsigncode could not be run", ""},
    {"no signature readable", Check(true, "", "", false), false, "",
     "osslsigncode cannot read the signature: Unable to extract existing signature", ""},
    {"file changed after signing", Check(true, Digest, Other, false), true, "",
     "the signature no longer matches the file", ""},
    {"sound and trusted", Check(true, Digest, Digest, true), true, "matches its bytes (digest E95BF42F", "", ""},
    {"sound, issuer given but not reached", Check(true, Digest, Digest, false), true, "signed by /CN=Glyphwork",
     "does not verify against issuer.pem", ""},
    {"sound, system does not trust the issuer", Check(true, Digest, Digest, false), false,
     "signed by /CN=Glyphwork Test Signer", "", "give the issuer with --ca-file FILE"},
};

class MkdistSignatureJudgement : public ::testing::TestWithParam<TJudgementCase> {};

TEST_P(MkdistSignatureJudgement, SaysWhatTheSignatureVouchesFor) {
    const TJudgementCase& c = GetParam();
    // The last two cases differ only in this flag, which decides whether the missing issuer is a
    // Problem or only a Warning.
    const std::optional<std::string> caFile = c.CaFileGiven ? std::optional<std::string>("issuer.pem") : std::nullopt;
    const TSignatureReport report = JudgeSignature("dist/Setup.exe", c.Found, caFile);
    const auto has = [](const std::string& Text, const char* Part) {
        // An empty Part requires the text to be empty, because find would report a match for "" in
        // any text.
        return *Part == '\0' ? Text.empty() : Text.find(Part) != std::string::npos;
    };
    EXPECT_TRUE(has(report.Good, c.Good)) << report.Good;
    EXPECT_TRUE(has(report.Problem, c.Problem)) << report.Problem;
    EXPECT_TRUE(has(report.Warning, c.Warning)) << report.Warning;
}

// Runs SaysWhatTheSignatureVouchesFor once for each row of JudgementCases.
INSTANTIATE_TEST_SUITE_P(Cases, MkdistSignatureJudgement, ::testing::ValuesIn(JudgementCases));

}  // namespace
