// mkdist verify: decodes a distribution and checks everything the setup program relies on.
#include "commands.h"
#include "distribution_check.h"
#include "progress_bar.h"
#include "rtl/exception.h"

int RunVerify(const TCommandLine& Line, const TConsole& Console) {
    if (Line.Arguments.size() != 1) throw Exception("verify needs exactly one argument: DIST_DIR");
    TDistributionCheck check = CheckDistribution(Line.Arguments[0], Line.Option("setup"));
    if (check.Decodable && check.Setup.Catalog.Total > 0) {
        TProgressBar bar("decoding", uint64_t(check.Setup.Catalog.Total));
        const TVolumeDecodeResult decoded = DecodeVolumes(
            check.Volumes.Paths, check.Setup.Catalog.Total, [](const uint8_t*, size_t) {},
            [&bar](uint64_t done) { bar.Update(done); });
        bar.Finish();
        CheckDecodedStream(check, decoded);
    }
    CheckSignatureOf(check, Line.Option("ca-file"));

    for (const std::string& warning : check.Warnings) Console.Warn(warning);
    for (const std::string& good : check.Good) Console.Out << "ok: " << good << "\n";
    for (const std::string& problem : check.Problems) Console.Err << "mkdist verify: problem: " << problem << "\n";
    if (!check.Problems.empty()) {
        Console.Err << "mkdist verify: FAILED with " << check.Problems.size() << " problem(s)\n";
        return 1;
    }
    Console.Out << "verify: OK\n";
    return 0;
}
