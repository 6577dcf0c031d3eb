// The destination of an unattended run: /DIR or the proposal, checked and created as the
// destination page does.
#include <optional>

#include "common/config.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "pages/destination_entry.h"
#include "pages/destination_page.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"
#include "setup/unattended.h"
#include "setup/unattended_parts.h"

namespace {

std::optional<std::string> UnattendedEntry;

std::string UpperAnsi(std::string text) {
    // As the page's upper-case box turns it, in the system's code page.
    if (!text.empty()) ::CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

[[noreturn]] void RefuseDestination(int code, const std::string& entry, const std::string& why) {
    throw EInOutError(code, "The destination folder " + entry + " cannot be used: " + why);
}

}  // namespace

const std::string& UnattendedDestinationEntry() {
    // Also asked by the check of /LOG, before the run may change anything: the maker's key is
    // made only when the destination is chosen.
    if (!UnattendedEntry) UnattendedEntry = UpperAnsi(DestinationProposal(false));
    return *UnattendedEntry;
}

void ChooseUnattendedDestination() {
    // The registry is touched as the page touches it (the maker's key made when missing).
    DestinationProposal();
    const std::string entry = UnattendedDestinationEntry();
    const std::string& installed = InstalledDestination();
    const std::string why = Options.Dir         ? "from /DIR"
                            : installed.empty() ? "proposed by the registry"
                                                : "where " + Config.ProductName +
                                                      " is installed, as its uninstall entry and install record say";
    LogLine("Destination folder " + entry + " (" + why + ")");
    const TDestinationForm form = NormalizeDestination(entry);
    if (form.Folder.empty()) RefuseDestination(ERROR_INVALID_NAME, entry, form.Problem);
    // One installation: a second folder would leave the first one's files without an uninstaller.
    if (!installed.empty() && !SamePathText(form.Folder, installed))
        RefuseDestination(ERROR_ALREADY_EXISTS, entry,
                          Config.ProductName + " is installed in " + installed +
                              ". Update it there (leave out /DIR, or give that folder), or remove it first with the "
                              "uninstall entry's command, then install into the new folder.");
    if (!EnsureFolderLevels(form.Folder))
        RefuseDestination(ERROR_PATH_NOT_FOUND, entry, "it neither exists nor can be created");
    DestDir = form.Folder;
    LogLine("Licence agreement: accepted by the administrator who started the unattended installation");
}
