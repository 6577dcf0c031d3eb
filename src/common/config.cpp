#include "common/config.h"

#include "catalog/distribution_format.h"
#include "product_identity.h"

// The fields that differ between the setup executables are zero until SetBuiltInConfig
// (setup/config.h) sets them, first thing in WinMain.
TInstallerConfig Config = {
    /* GradientFrom */ 0x00FF0000,
    /* GradientTo */ 0,
    /* TitleColor */ 0,
    /* DiskCount */ 0,
    /* ShortcutName */ "Glyphwork",
    /* MainExeName */ MainExeFileName,
    /* ProductName */ GLYPHWORK_PRODUCT_NAME,
    /* VolumeName */ std::string(VolumeBaseName) + ".001",
    /* ArchiveName */ ArchiveFileName,
    /* ProposedDir */ "C:\\Program Files\\Glyphwork",
    /* NoticeText */ GLYPHWORK_COPYRIGHT,
    /* TitleText */ "Glyphwork Installation",
    /* CancelPrompt */ "Do you really want to terminate the Setup program?",
    /* AbortMessage */ "The Installation process has been terminated.",
    /* WrongDiskMessage */ "This is not the appropriate disk.\r\nPlease insert the correct disk and Press Enter",
    /* SuccessPrefix */ "Glyphwork has been successfully installed.\r\n\r\nDo you wish to run ",
    /* AssemblyTotalBytes */ 0,
    /* AgreementText */ LicenseAgreement,
    /* UninstallExeName */ UninstallExeFileName,
};
