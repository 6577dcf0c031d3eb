/*
 * Signs a packed setup program by spawning osslsigncode sign, with its stdout and stderr captured
 * in a temporary file owned by TCapturedOutput. The file is read back only after the child has
 * exited, and only when signing failed, to quote the tool's words in the exception. A failed run
 * removes whatever partial output file the tool left.
 */
#include "signing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "rtl/exception.h"

extern char** environ;

namespace {

// The tool's messages, taken from a temporary file (its output is short).
class TCapturedOutput {
public:
    // mkstemp both creates and opens the file; the path is kept so that Text can reopen it and the
    // destructor can unlink it.
    TCapturedOutput() {
        char name[] = "/tmp/mkdist-sign-XXXXXX";
        fd_ = ::mkstemp(name);
        if (fd_ < 0) throw Exception(std::string("cannot make a temporary file: ") + std::strerror(errno));
        path_ = name;
    }
    ~TCapturedOutput() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    TCapturedOutput(const TCapturedOutput&) = delete;
    TCapturedOutput& operator=(const TCapturedOutput&) = delete;
    int Fd() const { return fd_; }
    // The file is reopened by its path and read from the start, independent of the descriptor's
    // offset; trailing line ends are cut so the text fits at the end of one message.
    std::string Text() const {
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        std::string result = text.str();
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
        return result;
    }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace

bool SigningAvailable() { return true; }

void SignWithOsslsigncode(const TSignRequest& Request, const std::string& In, const std::string& Out) {
    // Out is replaced: osslsigncode writes a new file there.
    std::remove(Out.c_str());
    std::vector<std::string> words = {
        "osslsigncode",          "sign", "-h",           "sha256", "-n", "Glyphwork Setup", "-certs",
        Request.CertificatePath, "-key", Request.KeyPath};
    if (Request.PasswordFile) {
        words.push_back("-readpass");
        words.push_back(*Request.PasswordFile);
    }
    words.insert(words.end(), {"-in", In, "-out", Out});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    TCapturedOutput output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.Fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.Fd(), STDERR_FILENO);
    pid_t child = 0;
    // posix_spawnp returns the error number itself instead of setting errno, hence
    // strerror(started).
    const int started = ::posix_spawnp(&child, "osslsigncode", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        throw Exception(std::string("cannot run osslsigncode (install it with scripts/install-deps.sh): ") +
                        std::strerror(started));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw Exception(std::string("waiting for osslsigncode: ") + std::strerror(errno));
    }
    // A signal or a non-zero exit both count as failure, and any partial Out is removed before the
    // tool's output is quoted.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(Out.c_str());
        throw Exception("osslsigncode could not sign " + In + ": " + output.Text());
    }
}
