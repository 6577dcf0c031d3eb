#include "common/config.h"

#include "catalog/distribution_format.h"
#include "product_identity.h"

std::string ProposedDirFor(const std::string& folder) { return "C:\\Program Files\\" + folder; }

std::string SuccessPrefixFor(const std::string& product) {
    return product + " has been successfully installed.\r\n\r\nDo you wish to run ";
}

// The fields that differ between the setup executables are zero until SetBuiltInConfig
// (setup/config.h) sets them, first thing in WinMain.
TInstallerConfig Config = {
    /* GradientFrom */ 0x00FF0000,
    /* GradientTo */ 0,
    /* TitleColor */ 0,
    /* DiskCount */ 0,
    /* ShortcutName */ GLYPHWORK_PRODUCT_NAME,
    /* MainExeName */ MainExeFileName(),
    /* ProductName */ GLYPHWORK_PRODUCT_NAME,
    /* VolumeName */ VolumeFileName(1),
    /* ArchiveName */ ArchiveFileName(),
    /* ProposedDir */ ProposedDirFor(GLYPHWORK_PRODUCT_NAME),
    /* NoticeText */ GLYPHWORK_COPYRIGHT,
    /* TitleText */ GLYPHWORK_PRODUCT_NAME " Installation",
    /* CancelPrompt */ "Do you really want to terminate the Setup program?",
    /* AbortMessage */ "The Installation process has been terminated.",
    /* WrongDiskMessage */ "This is not the appropriate disk.\r\nPlease insert the correct disk and Press Enter",
    /* SuccessPrefix */ SuccessPrefixFor(GLYPHWORK_PRODUCT_NAME),
    /* AssemblyTotalBytes */ 0,
    /* AgreementText */ LicenseAgreement,
    /* UninstallExeName */ UninstallExeFileName,
    /* Publisher */ GLYPHWORK_PUBLISHER,
    /* DisplayVersion */ GLYPHWORK_VERSION_TEXT,
    /* ProductFolder */ GLYPHWORK_PRODUCT_NAME,
    /* DiskPrompt */ "Please Insert Disk number ",
    /* LogoBmp */ {},
};

const char* const BuiltInProductName = GLYPHWORK_PRODUCT_NAME;
