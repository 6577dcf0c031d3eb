/*
 * Checks an Authenticode signature by running osslsigncode verify with its output captured, then
 * reading the digest and signer lines from that text. On Windows the stubs report a check that
 * never ran. JudgeSignature turns a check into a Good, Problem or Warning text, checking in turn
 * that the tool ran, that both digests could be read, that they match, and whether the chain
 * verified.
 */
#include "signature_check.h"

#ifdef _WIN32

// The Windows mkdist runs no osslsigncode; verify says the signature went unchecked.
bool SignatureCheckAvailable() { return false; }

// A default TSignatureCheck has Ran false, so JudgeSignature reports that osslsigncode could not
// be run.
TSignatureCheck CheckSignature(const std::string&, const std::optional<std::string>&) { return TSignatureCheck(); }

TSignatureCheck CheckSignatureOfBytes(const std::vector<uint8_t>&, const std::optional<std::string>&) {
    return TSignatureCheck();
}

#else

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

// Passed to posix_spawnp so the child inherits this process's environment, including PATH.
extern char** environ;

namespace {

// The text after "Label" and its colon on the first line that starts with Label, trimmed.
std::string ValueAfter(const std::string& Output, const std::string& Label) {
    // The label must start the line after leading blanks, and the colon is searched only after it;
    // for "  Calculated message digest : 1A2B  3C" the result is "1A2B 3C", since the words are
    // rejoined with single spaces.
    std::istringstream lines(Output);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, Label.size(), Label) != 0) continue;
        const size_t colon = line.find(':', start + Label.size());
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        std::string word, text;
        while (value >> word) text += (text.empty() ? "" : " ") + word;
        return text;
    }
    // An empty result means no line carried the label.
    return std::string();
}

// The first word: osslsigncode puts "MISMATCH!!!" after a calculated digest that differs.
std::string FirstWord(const std::string& Text) { return Text.substr(0, Text.find(' ')); }

// Runs Words with stdout and stderr into one temporary file; false when it cannot be started.
bool RunCapturing(std::vector<std::string> Words, int& Status, std::string& Output) {
    // mkstemp rewrites the XXXXXX in place, so the template must be a writable array.
    char name[] = "/tmp/mkdist-verify-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return false;
    ::unlink(name);  // the open descriptor keeps it until the end
    std::vector<char*> argv;
    // The argv pointers point into Words, which is a by-value copy alive until the spawn returns.
    for (std::string& word : Words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    // Both streams share one open file description, so their writes interleave in order and move a
    // shared offset.
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ::close(fd);
        return false;
    }
    // waitpid is retried when a signal interrupts it; any other failure gives up as "could not be
    // run".
    while (::waitpid(child, &Status, 0) < 0) {
        if (errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::lseek(fd, 0, SEEK_SET);
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) Output.append(block, size_t(got));
    ::close(fd);
    return true;
}

}  // namespace

bool SignatureCheckAvailable() { return true; }

TSignatureCheck CheckSignature(const std::string& Path, const std::optional<std::string>& CaFile) {
    std::vector<std::string> words = {"osslsigncode", "verify", "-in", Path};
    if (CaFile) words.insert(words.end(), {"-CAfile", *CaFile});
    TSignatureCheck check;
    int status = 0;
    check.Ran = RunCapturing(words, status, check.Output);
    if (!check.Ran) return check;
    check.SignedDigest = FirstWord(ValueAfter(check.Output, "Current message digest"));
    check.FileDigest = FirstWord(ValueAfter(check.Output, "Calculated message digest"));
    // Requiring a non-empty digest keeps two empty values, from output that could not be parsed,
    // from counting as a match.
    check.Matches = !check.SignedDigest.empty() && check.SignedDigest == check.FileDigest;
    const size_t signer = check.Output.find("Signer's certificate:");
    // Subject is searched only after the signer heading, so a subject printed earlier for another
    // certificate is not taken.
    if (signer != std::string::npos) check.Signer = ValueAfter(check.Output.substr(signer), "Subject");
    // A zero exit alone is not enough: the chain counts as trusted only when the digests also
    // matched.
    check.ChainTrusted = check.Matches && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return check;
}

TSignatureCheck CheckSignatureOfBytes(const std::vector<uint8_t>& Bytes, const std::optional<std::string>& CaFile) {
    char name[] = "/tmp/mkdist-signed-XXXXXX";
    const int fd = ::mkstemp(name);
    // The bytes are copied to a file of their own, so the check sees exactly these bytes.
    if (fd < 0) return TSignatureCheck();  // not Ran: judged as a check that could not be made
    size_t written = 0;
    while (written < Bytes.size()) {
        const ssize_t put = ::write(fd, Bytes.data() + written, Bytes.size() - written);
        // An interrupted write is retried; an error or a zero-byte write stops the copy, and the
        // incomplete copy is then never checked.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        written += size_t(put);
    }
    ::close(fd);
    TSignatureCheck check;
    // An incomplete copy leaves check with Ran false, which is then reported as a check that could
    // not be made.
    if (written == Bytes.size()) check = CheckSignature(name, CaFile);
    ::unlink(name);
    return check;
}

#endif

// The cases are tried in order: not run, digests unreadable, digest mismatch. Only a matching
// signature gets a Good text, and a chain that fails to verify then adds a Problem when a CA file
// was given, or else only a Warning.
TSignatureReport JudgeSignature(const std::string& Path, const TSignatureCheck& Check,
                                const std::optional<std::string>& CaFile) {
    TSignatureReport report;
    if (!Check.Ran) {
        report.Problem = Path +
                         ": the signature cannot be checked: osslsigncode could not be run (install it with "
                         "scripts/install-deps.sh)";
        return report;
    }
    if (Check.SignedDigest.empty() || Check.FileDigest.empty()) {
        std::string said = Check.Output;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        report.Problem = Path + ": osslsigncode cannot read the signature: " + said;
        return report;
    }
    if (!Check.Matches) {
        report.Problem = Path + ": the signature no longer matches the file: it signed the digest " +
                         Check.SignedDigest + ", the file's is " + Check.FileDigest +
                         "; the setup program was changed after it was signed";
        return report;
    }
    report.Good = "the setup program's Authenticode signature matches its bytes (digest " + Check.FileDigest +
                  "), signed by " + (Check.Signer.empty() ? std::string("an unnamed signer") : Check.Signer);
    if (Check.ChainTrusted) {
        report.Good += "; the certificate chain verifies against " +
                       (CaFile ? *CaFile : std::string("this system's trusted certificates"));
    } else if (CaFile) {
        report.Problem = Path + ": the signer's certificate chain does not verify against " + *CaFile;
    } else {
        report.Warning = Path +
                         ": the signer's certificate chain does not lead to a certificate this system trusts; "
                         "give the issuer with --ca-file FILE to check it";
    }
    return report;
}
