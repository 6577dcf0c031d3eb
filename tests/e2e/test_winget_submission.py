"""The winget submission that docs/deployment.md shows (version, default locale and installer
manifests of schema 1.6): each block parses as YAML, uses only the field names its manifest type
has, has the required ones, and maps every exit code of Setup.exe's but 0 to the response that
code means, as the program's own list of codes and the guide's exit-code table give them. The
repository cannot fetch the schema, so its field names are listed here."""
import re
from pathlib import Path

import pytest
import yaml

ROOT = Path(__file__).resolve().parents[2]
DOCUMENT = ROOT / "docs" / "deployment.md"
EXIT_CODES = ROOT / "src" / "setup" / "unattended.h"

# Field names of the 1.6.0 schemas, per manifest type: (allowed, required).
VERSION_FIELDS = ({"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"},
                  {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"})
LOCALE_FIELDS = ({"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PublisherUrl",
                  "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageName", "PackageUrl", "License", "LicenseUrl",
                  "Copyright", "CopyrightUrl", "ShortDescription", "Description", "Moniker", "Tags", "Agreements",
                  "ReleaseNotes", "ReleaseNotesUrl", "PurchaseUrl", "InstallationNotes", "Documentations", "Icons",
                  "ManifestType", "ManifestVersion"},
                 {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                  "ShortDescription", "ManifestType", "ManifestVersion"})
# What an installer may say at the root and (most of it) again in each entry of Installers.
INSTALLER_COMMON = {"InstallerLocale", "Platform", "MinimumOSVersion", "InstallerType", "NestedInstallerType",
                    "NestedInstallerFiles", "Scope", "InstallModes", "InstallerSwitches", "InstallerSuccessCodes",
                    "ExpectedReturnCodes", "UpgradeBehavior", "Commands", "Protocols", "FileExtensions",
                    "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities", "RestrictedCapabilities",
                    "Markets", "InstallerAbortsTerminal", "ReleaseDate", "InstallLocationRequired",
                    "RequireExplicitUpgrade", "DisplayInstallWarnings", "UnsupportedOSArchitectures",
                    "UnsupportedArguments", "AppsAndFeaturesEntries", "ElevationRequirement", "InstallationMetadata",
                    "DownloadCommandProhibited", "RepairBehavior", "ArchiveBinariesDependOnPath"}
INSTALLER_FIELDS = (INSTALLER_COMMON | {"PackageIdentifier", "PackageVersion", "Channel", "Installers", "ManifestType",
                                        "ManifestVersion"},
                    {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"})
INSTALLER_ENTRY_FIELDS = (INSTALLER_COMMON | {"Architecture", "InstallerUrl", "InstallerSha256", "SignatureSha256"},
                          {"Architecture", "InstallerUrl", "InstallerSha256"})
NESTED = {
    "InstallerSwitches": {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade", "Custom",
                          "Repair"},
    "ExpectedReturnCodes": {"InstallerReturnCode", "ReturnResponse", "ReturnResponseUrl"},
    "NestedInstallerFiles": {"RelativeFilePath", "PortableCommandAlias"},
    "AppsAndFeaturesEntries": {"DisplayName", "Publisher", "DisplayVersion", "ProductCode", "UpgradeCode",
                               "InstallerType"},
}
ENUMS = {
    "InstallerType": {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"},
    "NestedInstallerType": {"msix", "msi", "appx", "exe", "inno", "nullsoft", "wix", "burn", "portable"},
    "Scope": {"user", "machine"},
    "UpgradeBehavior": {"install", "uninstallPrevious", "deny"},
    "ElevationRequirement": {"elevationRequired", "elevationProhibited", "elevatesSelf"},
    "Architecture": {"x86", "x64", "arm", "arm64", "neutral"},
}
RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}
# The response each of the program's exit codes means (by its name in the program).
MEANING = {"ExitCouldNotStart": "invalidParameter", "ExitCancelledBefore": "cancelledByUser",
           "ExitErrorBefore": "contactSupport", "ExitErrorDuring": "contactSupport",
           "ExitCancelledDuring": "cancelledByUser", "ExitAnotherRun": "installInProgress",
           "ExitProductRunning": "packageInUse"}


def manifests() -> dict:
    """The document's YAML blocks by their ManifestType."""
    blocks = re.findall(r"^```yaml\n(.*?)^```", DOCUMENT.read_text(encoding="utf-8"), re.S | re.M)
    parsed = [yaml.safe_load(block) for block in blocks]
    return {m["ManifestType"]: m for m in parsed}


def program_exit_codes() -> dict:
    """Name -> number of Setup.exe's exit codes, as the program declares them."""
    text = EXIT_CODES.read_text()
    body = re.search(r"enum TSetupExitCode : int \{(.*?)\};", text, re.S).group(1)
    return {name: int(number) for name, number in re.findall(r"(Exit\w+) = (\d+)", body)}


def table_exit_codes() -> set:
    """The codes of the guide's exit-code table."""
    section = DOCUMENT.read_text(encoding="utf-8").split("## Exit codes", 1)[1].split("\n## ", 1)[0]
    return {int(code) for code in re.findall(r"^\| (\d+) \|", section, re.M)}


def check_fields(where: str, data: dict, fields: tuple):
    allowed, required = fields
    assert set(data) <= allowed, f"{where}: unknown fields {set(data) - allowed}"
    assert required <= set(data), f"{where}: missing fields {required - set(data)}"
    for name, value in data.items():
        if name in ENUMS:
            assert value in ENUMS[name], f"{where}: {name}: {value}"
        if name in NESTED:
            for item in value if isinstance(value, list) else [value]:
                assert set(item) <= NESTED[name], f"{where}: {name}: unknown fields {set(item) - NESTED[name]}"


def test_the_submission_has_its_three_manifests_with_known_fields():
    found = manifests()
    assert set(found) == {"version", "defaultLocale", "installer"}
    check_fields("version", found["version"], VERSION_FIELDS)
    check_fields("defaultLocale", found["defaultLocale"], LOCALE_FIELDS)
    check_fields("installer", found["installer"], INSTALLER_FIELDS)
    for entry in found["installer"]["Installers"]:
        check_fields("installer entry", entry, INSTALLER_ENTRY_FIELDS)
    # One package, one version, one schema, one locale throughout.
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        assert len({str(m[key]) for m in found.values()}) == 1, key
    assert str(found["version"]["ManifestVersion"]).startswith("1.6")
    assert found["version"]["DefaultLocale"] == found["defaultLocale"]["PackageLocale"]
    assert set(found["installer"]["InstallModes"]) <= {"interactive", "silent", "silentWithProgress"}


def test_every_exit_code_but_0_is_mapped_to_what_it_means():
    codes = program_exit_codes()
    assert codes["ExitInstalled"] == 0 and codes["ExitAnotherRun"] == 6 and codes["ExitProductRunning"] == 7
    assert table_exit_codes() == set(codes.values()), "the guide's table lists the program's codes"
    mapped = {entry["InstallerReturnCode"]: entry["ReturnResponse"]
              for entry in manifests()["installer"]["ExpectedReturnCodes"]}
    assert set(mapped.values()) <= RESPONSES
    assert mapped == {codes[name]: response for name, response in MEANING.items()}


@pytest.mark.parametrize("broken, why", [
    ("Installers:\n", "Installers: a required field left out"),
    ("  Silent: /VERYSILENT", "  Quiet: /VERYSILENT"),
])
def test_the_check_fails_on_a_field_the_schema_lacks(broken, why):
    """The check itself can fail: a required field removed, a switch of a name the schema lacks."""
    installer = re.findall(r"^```yaml\n(.*?)^```", DOCUMENT.read_text(encoding="utf-8"), re.S | re.M)[2]
    if broken == "Installers:\n":
        data = yaml.safe_load(installer)
        del data["Installers"]
    else:
        data = yaml.safe_load(installer.replace(broken, why))
    with pytest.raises(AssertionError):
        check_fields("installer", data, INSTALLER_FIELDS)
