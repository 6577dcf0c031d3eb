/*
 * Turns a raw Windows command line into argument strings, and those strings into setup options.
 * SplitCommandLine reads the program's name by simpler rules than the arguments after it, walking
 * quotes and backslash runs one character at a time. ParseSetupArguments matches each argument
 * after the name against two tables of switches and writes straight into a TSetupOptions. Anything
 * unmatched is kept in Rejected, and the UI mode is settled only after every argument has been
 * read. SetupSwitchHelp returns the fixed text shown for /? and /HELP.
 */
#include "common/command_line.h"

#include <cstddef>
#include <utility>

#include "rtl/ascii_case.h"

namespace {

// Only space and tab separate arguments; any other whitespace, a newline included, stays inside an
// argument.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A SHA-256 thumbprint as Windows shows it: 64 hexadecimal digits, either case.
bool IsThumbprint(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = line.size();

    // The program's name: no backslash rules, since a path's backslashes are no escapes.
    std::string name;
    if (i < n && line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"') name += line[i++];
        // Skips the closing quote if there is one; an unclosed quote makes the rest of the line
        // the name. Text right after the closing quote, as in "a b"c, starts the next argument,
        // since the loop below needs no blank first.
        if (i < n) ++i;
    } else {
        while (i < n && !IsBlank(line[i])) name += line[i++];
    }
    // Pushed even when empty, so an empty line still yields one element, the empty name.
    arguments.push_back(name);

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        // Trailing blanks end the loop here and add no empty argument, while a quoted empty pair
        // "" does give one.
        if (i >= n) break;
        std::string argument;
        bool quoted = false;
        // While a quoted part is open, blanks belong to the argument; an unclosed quote runs to
        // the end of the line.
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Example: three backslashes and a quote give one backslash and a literal
                    // quote; two backslashes give one backslash and leave the quote to toggle
                    // quoting.
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                    // An even count leaves the quote to act as a quote below.
                } else {
                    argument.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                // Inside a quoted part two double quotes give one, and the part goes on.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += line[i++];
        }
        arguments.push_back(argument);
    }
    return arguments;
}

TSetupOptions ParseSetupArguments(const std::vector<std::string>& arguments) {
    TSetupOptions options;
    // True for any element at all, even one that ends up rejected.
    options.AnyArgument = !arguments.empty();
    bool silent = false, verySilent = false;
    // Each switch sets one field; a value switch needs its value and a plain one takes none.
    const std::pair<const char*, bool*> plainSwitches[] = {{"/SILENT", &silent},
                                                           {"/VERYSILENT", &verySilent},
                                                           {"/SUPPRESSMSGBOXES", &options.SuppressMessageBoxes},
                                                           {"/NOICONS", &options.NoIcons},
                                                           {"/NORESTART", &options.NoRestart},
                                                           {"/?", &options.Help},
                                                           {"/HELP", &options.Help}};
    const std::pair<const char*, std::optional<std::string>*> valueSwitches[] = {
        {"/DIR", &options.Dir}, {"/GROUP", &options.Group}, {"/LOG", &options.Log}, {"/SIGNER", &options.Signer}};
    for (const std::string& argument : arguments) {
        // Only the first equals sign splits: /dir=C:\a=b gives the name /DIR and the value C:\a=b,
        // the value keeping its case.
        const size_t equals = argument.find('=');
        const std::string name = UpperCaseAscii(argument.substr(0, equals));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? argument.substr(equals + 1) : std::string();

        bool taken = false;
        // A plain switch given a value, such as /SILENT=1, skips this loop and matches no value
        // switch either, so it is rejected; likewise /DIR without '=' is rejected.
        if (!hasValue) {
            for (const auto& [switchName, flag] : plainSwitches) {
                // Both /? and /HELP point at Help; a repeated switch just sets its flag again.
                if (name == switchName) *flag = taken = true;
            }
        } else if (!value.empty() && (name != "/SIGNER" || IsThumbprint(value))) {
            // An empty value names no folder, shortcut or file, and a thumbprint is 64 digits:
            // refused like an unknown switch.
            for (const auto& [switchName, text] : valueSwitches) {
                // Each match assigns, so a later /DIR= overwrites an earlier one.
                if (name == switchName) {
                    *text = value;
                    taken = true;
                }
            }
        }
        if (taken) continue;
        // Kept exactly as given, original case and value included.
        options.Rejected.push_back(argument);
    }
    // Decided after the loop, so /VERYSILENT wins regardless of order; with neither switch the
    // default Wizard stays.
    if (verySilent)
        options.Ui = TSetupUi::VerySilent;
    else if (silent)
        options.Ui = TSetupUi::Silent;
    return options;
}

std::string SetupSwitchHelp() {
    // Switch and description are tab-separated and lines end in CR LF for the message box.
    return "Setup [switches]\r\n"
           "\r\n"
           "/SILENT\tInstall without questions, showing only the progress.\r\n"
           "/VERYSILENT\tInstall without any window.\r\n"
           "/SUPPRESSMSGBOXES\tShow no message box (errors go to the log and the exit code).\r\n"
           "/DIR=\"folder\"\tInstall into this folder.\r\n"
           "/GROUP=\"name\"\tName of the shortcut in the Programs menu.\r\n"
           "/NOICONS\tCreate no shortcut.\r\n"
           "/LOG=\"file\"\tWrite a log of every step into this file.\r\n"
           "/NORESTART\tAccepted; Setup never restarts Windows.\r\n"
           "/SIGNER=thumbprint\tStart only when signed by the certificate of this SHA-256 thumbprint.\r\n"
           "/? or /HELP\tShow this list.\r\n"
           "\r\n"
           "With /SILENT or /VERYSILENT the licence agreement counts as accepted.\r\n"
           "Exit codes: 0 installed, 1 Setup could not start, 2 cancelled before the installation "
           "began, 3 error before the installation began, 4 error during the installation, "
           "5 cancelled during the installation, 6 another Setup or the uninstaller is running, "
           "7 the product is running.";
}
