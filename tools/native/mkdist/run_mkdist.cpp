/*
 * Entry point of the mkdist tool: it picks a subcommand from the first word and parses the rest
 * with that command's set of value-taking options. It then calls the matching Run function with a
 * console that wraps the two streams. Usage and parse errors exit with 2, failures raised by a
 * command with 1, help with 0.
 */
#include <map>
#include <set>

#include "commands.h"
#include "rtl/exception.h"

namespace {

using TCommand = int (*)(const TCommandLine&, const TConsole&);

// The table is built once, on first use, as a function-local static.
const std::map<std::string, TCommand>& Commands() {
    static const std::map<std::string, TCommand> commands = {
        {"pack", RunPack},     {"list", RunList},         {"unpack", RunUnpack},
        {"verify", RunVerify}, {"compress", RunCompress}, {"decompress", RunDecompress},
    };
    return commands;
}

// Options that take a value, per command.
const std::map<std::string, std::set<std::string>>& ValueOptions() {
    static const std::map<std::string, std::set<std::string>> options = {
        {"pack", {"setup", "out", "disk-size", "sign-cert", "sign-key", "sign-pass-file", "product"}},
        {"list", {}},
        {"unpack", {"setup", "ca-file"}},
        {"verify", {"setup", "ca-file"}},
        {"compress", {}},
        {"decompress", {"size"}},
    };
    return options;
}

}  // namespace

int RunMkdist(const std::vector<std::string>& Words, std::ostream& Out, std::ostream& Err) {
    // With no words the usage goes to Err as an error (exit 2); asking for help prints it to Out
    // and succeeds.
    if (Words.empty() || Words[0] == "--help" || Words[0] == "-h" || Words[0] == "help") {
        (Words.empty() ? Err : Out) << UsageText();
        return Words.empty() ? 2 : 0;
    }
    TCommandLine line;
    try {
        // Parse errors are reported before any command runs and get the usage exit code 2, not 1.
        line = ParseCommandLine(Words, ValueOptions());
    } catch (const Exception& error) {
        Err << "mkdist: " << error.Message() << "\n";
        return 2;
    }
    const TConsole console{Out, Err};
    try {
        return Commands().at(line.Command)(line, console);
    } catch (const Exception& error) {
        Err << "mkdist " << line.Command << ": error: " << error.Message() << "\n";
    } catch (const std::bad_alloc&) {
        Err << "mkdist " << line.Command << ": error: out of memory\n";
    }
    return 1;
}
