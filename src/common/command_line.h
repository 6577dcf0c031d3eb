// The setup program's command line: split as the C run-time splits it, and read as switches.
// Portable (no Windows headers), so its rules are tested natively.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The arguments of a Windows command line, the program's name first, by the rules of the
// Microsoft C run-time: arguments are separated by spaces and tabs; a double quote starts or
// ends a quoted part (inside one, spaces and tabs belong to the argument, and two double quotes
// give one); 2N backslashes before a double quote give N backslashes and the quote acts as
// above, 2N+1 give N backslashes and a literal double quote; other backslashes stay as they
// are. The program's name ends at the next space or tab, or is everything between its quotes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

enum class TSetupUi {
    Wizard,      // the pages and their questions, as without switches
    Silent,      // the backdrop and the two stages' progress only; no question
    VerySilent,  // no window at all
};

struct TSetupOptions {
    // Any argument at all was given: the run ends with the unattended exit codes.
    bool AnyArgument = false;
    TSetupUi Ui = TSetupUi::Wizard;
    bool SuppressMessageBoxes = false;
    bool NoIcons = false;
    bool NoRestart = false;
    bool Help = false;
    std::optional<std::string> Dir;    // /DIR=folder
    std::optional<std::string> Group;  // /GROUP=name of the shortcut
    std::optional<std::string> Log;    // /LOG=file
    // /SIGNER=thumbprint: the SHA-256 thumbprint (64 hexadecimal digits) of the certificate the
    // setup program must be signed with, or it does not start.
    std::optional<std::string> Signer;
    // Arguments that are no switch of the setup program, or a switch without its value; as given.
    std::vector<std::string> Rejected;
};

// Reads the arguments that follow the program's name. Switch names are compared without
// regard to case; values keep theirs. A later switch overrides an earlier one of the same
// name; /VERYSILENT wins over /SILENT whatever their order.
TSetupOptions ParseSetupArguments(const std::vector<std::string>& arguments);

// The message box text for /? and /HELP.
std::string SetupSwitchHelp();
