// What a journal may ask: every entry a genuine run writes passes, and every entry that would
// make the program touch anything else (a system file, a copy outside the journal's folder,
// another registry key) makes the whole journal refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/journal_checks.h"

namespace {

// The allowed places, in order: the help folder, the Programs folder, the temporary folder, the
// uninstall entry key and the maker's key. Some of these are spelt in a different case from the
// entries, which the checks accept.
const TJournalPlaces Places{"C:\\windows\\Help", "C:\\users\\Admin\\Start Menu\\Programs", "C:\\users\\Admin\\Temp",
                            "Software\\microsoft\\windows\\currentversion\\uninstall\\Glyphwork",
                            "Software\\Tallowbeck"};
const char* const Dest = "C:\\Program Files\\Glyphwork";
const char* const EntryKey = "Software\\microsoft\\windows\\currentversion\\uninstall\\Glyphwork";

// Sets Kind, Path and Number, and leaves every other field at its default.
TJournalEntry Entry(TJournalEntryKind kind, const std::string& path = "", uint32_t number = 0) {
    TJournalEntry entry;
    entry.Kind = kind;
    entry.Path = path;
    entry.Number = number;
    return entry;
}
// The run kind travels in Flags, and the checks refuse any value that is not a known run.
TJournalEntry Begun(TJournalRun run) {
    TJournalEntry entry = Entry(TJournalEntryKind::Begun);
    entry.Flags = uint32_t(run);
    return entry;
}
// The file's kind goes in Number and the kept copy's bare name goes in Copy.
TJournalEntry Written(const std::string& path, TWrittenFile what, const std::string& copy = "") {
    TJournalEntry entry = Entry(TJournalEntryKind::FileWritten, path, uint32_t(what));
    entry.Copy = copy;
    return entry;
}
// The key goes in Path, the hive in Root and the value name in Name.
TJournalEntry Registry(TJournalEntryKind kind, uint32_t root, const std::string& key, const std::string& name = "") {
    TJournalEntry entry = Entry(kind, key);
    entry.Root = root;
    entry.Name = name;
    return entry;
}
// Flags combine RemoveIfUnchanged and MayMoveAside. The place the file may be moved aside to goes
// in Copy.
TJournalEntry Removed(const std::string& path, uint32_t flags, const std::string& aside = "") {
    TJournalEntry entry = Entry(TJournalEntryKind::FileRemoved, path);
    entry.Flags = flags;
    entry.Copy = aside;
    return entry;
}

// What a first installation journals, in its order.
std::vector<TJournalEntry> Installation() {
    const std::string dest = Dest;
    // Begun comes first and Committed last. Destination precedes every file, and the created
    // folder equals the destination. Written files sit directly in the destination, the help
    // folder or the Programs folder. Kept copies are named "gws", hex digits and ".tmp" in either
    // case, and the install record is a Temporary file in the destination.
    return {Begun(TJournalRun::Installation),
            Registry(TJournalEntryKind::KeyCreated, JournalRootCurrentUser, "Software\\Tallowbeck"),
            Entry(TJournalEntryKind::Destination, dest),
            Entry(TJournalEntryKind::FolderCreated, dest),
            Written(dest + "\\Glyphwor._TB", TWrittenFile::Temporary),
            Written(dest + "\\Glyphwork.Exe", TWrittenFile::ProductFile, "gws1A.tmp"),
            Written("C:\\windows\\Help\\GLYPH.HLP", TWrittenFile::ProductFile, "GWS0001.TMP"),
            Written(std::string(Places.ProgramsFolder) + "\\Glyphwork.LNK", TWrittenFile::Shortcut),
            Registry(TJournalEntryKind::ValueSet, JournalRootLocalMachine, EntryKey, "UnInstallString"),
            Registry(TJournalEntryKind::ValueSet, JournalRootCurrentUser, "Software\\Tallowbeck\\Glyphwork", "RegDir"),
            Written(dest + "\\INSTALL.REC", TWrittenFile::Temporary),
            Entry(TJournalEntryKind::Committed)};
}

// What the uninstaller's removal journals, in its order.
std::vector<TJournalEntry> Removal() {
    const std::string dest = Dest;
    // The uninstaller's own program may be moved aside into the temporary folder. Its Name carries
    // a further path, and the genuine journal passes with it set.
    TJournalEntry own = Removed(dest + "\\UnInstal.Exe", RemoveIfUnchanged | MayMoveAside,
                                std::string(Places.TemporaryFolder) + "\\GlyphworkUninstall-12-original.exe");
    own.Name = "C:\\Program Files\\GlyphworkUninstall-12-original.exe";
    // Here the shortcut lies in a subfolder of Programs with a lower-case ".lnk". The last file
    // removed is a temporary-folder copy with MayMoveAside alone. The cases below show that only
    // this copy's name is accepted there.
    return {Begun(TJournalRun::Removal),
            Entry(TJournalEntryKind::Destination, dest),
            Removed(dest + "\\Glyphwork.Exe", RemoveIfUnchanged),
            Removed("C:\\windows\\Help\\GLYPH.HLP", RemoveIfUnchanged),
            Entry(TJournalEntryKind::StopIfBlocked),
            Removed(std::string(Places.ProgramsFolder) + "\\Glyph\\Glyphwork.lnk", 0),
            own,
            Removed(dest + "\\INSTALL.REC", 0),
            Registry(TJournalEntryKind::ValueRemoved, JournalRootLocalMachine, EntryKey, "DisplayName"),
            Registry(TJournalEntryKind::KeyRemovedIfEmpty, JournalRootLocalMachine, EntryKey),
            Registry(TJournalEntryKind::KeyRemovedIfEmpty, JournalRootCurrentUser, "Software\\Tallowbeck"),
            Entry(TJournalEntryKind::FolderRemovedIfEmpty, dest),
            Removed(std::string(Places.TemporaryFolder) + "\\GlyphworkUninstall-12.exe", MayMoveAside),
            Entry(TJournalEntryKind::Committed)};
}

TEST(JournalChecks, WhatGenuineRunsWriteIsObeyed) {
    // An empty string means the journal passed every check.
    EXPECT_EQ(JournalEntriesProblem(Installation(), Places), "");
    EXPECT_EQ(JournalEntriesProblem(Removal(), Places), "");
    // Another case of the same names is the same place.
    std::vector<TJournalEntry> cased = Installation();
    // Index 4 is the Temporary file. Rewriting it in another case must still match the
    // destination.
    cased[4].Path = "c:\\PROGRAM FILES\\glyphwork\\GLYPHWOR._TB";
    EXPECT_EQ(JournalEntriesProblem(cased, Places), "");
}

// Each case adds one entry to a genuine journal, before its commit point.
TEST(JournalChecks, AnEntryThatReachesElsewhereRefusesTheWholeJournal) {
    const std::string dest = Dest;
    // Taken together, the cases show several rules. Prefix matches respect a backslash boundary
    // ("C:\\Program Filesx"), and ".." and devices are refused. Registry entries must hit exactly
    // the two allowed keys and hives. Each entry kind belongs to one run type, and flags and file
    // kinds must be known values. The removal flag picks which genuine journal receives the entry.
    struct Case {
        const char* what;
        bool removal;
        TJournalEntry entry;
    } cases[] = {
        {"a system file 'written'", false, Written("C:\\windows\\system.ini", TWrittenFile::ProductFile)},
        {"a system file 'overwritten' from a planted copy", false,
         Written("C:\\windows\\system32\\victim1.dll", TWrittenFile::ProductFile, "gws2B.tmp")},
        {"a copy named with ..", false,
         Written(dest + "\\README", TWrittenFile::ProductFile, "..\\..\\users\\Public\\payload.bin")},
        {"a copy named with a folder", false, Written(dest + "\\README", TWrittenFile::ProductFile, "x\\gws1.tmp")},
        {"a copy of another name", false, Written(dest + "\\README", TWrittenFile::ProductFile, "payload.bin")},
        {"a path that climbs out with ..", false,
         Written(dest + "\\..\\..\\windows\\win.ini", TWrittenFile::ProductFile)},
        {"a device", false, Written(dest + "\\CON", TWrittenFile::ProductFile)},
        {"a relative path", false, Written("Glyphwork.Exe", TWrittenFile::ProductFile)},
        {"a file one folder down", false, Written(dest + "\\sub\\x.dll", TWrittenFile::ProductFile)},
        {"the install record in the help folder", false,
         Written("C:\\windows\\Help\\INSTALL.REC", TWrittenFile::Temporary)},
        {"a shortcut outside the Programs folder", false,
         Written("C:\\users\\Public\\Desktop\\x.lnk", TWrittenFile::Shortcut)},
        {"a shortcut that is no .lnk", false,
         Written(std::string(Places.ProgramsFolder) + "\\x.exe", TWrittenFile::Shortcut)},
        {"a file of an unknown kind", false, Written(dest + "\\README", TWrittenFile(7))},
        {"a Run value", false,
         Registry(TJournalEntryKind::ValueSet, JournalRootLocalMachine,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "evil")},
        {"the maker's key under HKLM", false,
         Registry(TJournalEntryKind::ValueSet, JournalRootLocalMachine, "Software\\Tallowbeck", "RegDir")},
        {"a key beside the maker's", false,
         Registry(TJournalEntryKind::KeyCreated, JournalRootCurrentUser, "Software\\TallowbeckX")},
        {"a subkey of the uninstall entry", false,
         Registry(TJournalEntryKind::ValueSet, JournalRootLocalMachine, std::string(EntryKey) + "\\x", "y")},
        {"a folder other than the destination", false, Entry(TJournalEntryKind::FolderCreated, "C:\\windows\\x")},
        {"a folder below the destination", false, Entry(TJournalEntryKind::FolderCreated, dest + "\\sub")},
        {"a folder beside one above the destination", false,
         Entry(TJournalEntryKind::FolderCreated, "C:\\Program Filesx")},
        {"a folder above the destination spelt with ..", false,
         Entry(TJournalEntryKind::FolderCreated, "C:\\Program Files\\Glyphwork\\..")},
        {"the drive's root created", false, Entry(TJournalEntryKind::FolderCreated, "C:\\")},
        {"a destination with ..", false, Entry(TJournalEntryKind::Destination, "C:\\Program Files\\..\\windows")},
        {"a second start", false, Begun(TJournalRun::Installation)},
        {"a removal's step in an installation", false, Removed(dest + "\\README", RemoveIfUnchanged)},
        {"an installation's step in a removal", true,
         Registry(TJournalEntryKind::ValueSet, JournalRootLocalMachine,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "evil")},
        {"win.ini removed", true, Removed("C:\\windows\\win.ini", 0)},
        {"win.ini removed if unchanged", true, Removed("C:\\windows\\win.ini", RemoveIfUnchanged)},
        {"a file moved aside into the system", true,
         Removed(dest + "\\UnInstal.Exe", RemoveIfUnchanged | MayMoveAside, "C:\\windows\\system32\\x.dll")},
        {"an aside without the flag", true,
         Removed(dest + "\\UnInstal.Exe", RemoveIfUnchanged,
                 std::string(Places.TemporaryFolder) + "\\GlyphworkUninstall-1.exe")},
        {"a temporary file that is not the uninstaller's copy", true,
         Removed(std::string(Places.TemporaryFolder) + "\\other.exe", MayMoveAside)},
        {"unknown flags", true, Removed(dest + "\\README", RemoveIfUnchanged | 8)},
        {"the destination's parent removed", true, Entry(TJournalEntryKind::FolderRemovedIfEmpty, "C:\\Program Files")},
    };
    for (const Case& c : cases) {
        std::vector<TJournalEntry> entries = c.removal ? Removal() : Installation();
        // The entry goes in just before Committed, so the journal still ends at its commit point
        // and any refusal comes from the added entry.
        entries.insert(entries.end() - 1, c.entry);
        const std::string problem = JournalEntriesProblem(entries, Places);
        EXPECT_NE(problem, "") << c.what;
        // Problem texts number entries from 1. The 12-entry installation gains an entry at index
        // 11, which is "number 12" of 13.
        EXPECT_NE(problem.find("number " + std::to_string(entries.size() - 1)), std::string::npos)
            << c.what << ": " << problem;
    }
}

// An unattended run makes the missing levels of its folder, outermost first, and journals each.
TEST(JournalChecks, TheLevelsAboveTheDestinationMayBeCreated) {
    // The path includes a space, and the middle level is journalled in another case. The test
    // shows each level above the destination may be created in order, ending with the destination
    // itself.
    const std::string deep = "C:\\Apps\\Tallow beck\\Glyphwork";
    std::vector<TJournalEntry> entries = {Begun(TJournalRun::Installation),
                                          Entry(TJournalEntryKind::Destination, deep),
                                          Entry(TJournalEntryKind::FolderCreated, "C:\\Apps"),
                                          Entry(TJournalEntryKind::FolderCreated, "c:\\apps\\tallow beck"),
                                          Entry(TJournalEntryKind::FolderCreated, deep),
                                          Written(deep + "\\README", TWrittenFile::ProductFile)};
    EXPECT_EQ(JournalEntriesProblem(entries, Places), "");
    // Everything before the first written file counts as preparation only.
    EXPECT_TRUE(JournalOnlyPrepared({entries.begin(), entries.end() - 1}));
}

TEST(JournalChecks, TheOrderOfARunIsChecked) {
    std::vector<TJournalEntry> early = Installation();
    // A file before the run named its destination.
    std::swap(early[2], early[4]);
    EXPECT_NE(JournalEntriesProblem(early, Places), "");
    std::vector<TJournalEntry> after = Installation();
    after.push_back(Written(std::string(Dest) + "\\README", TWrittenFile::ProductFile));
    EXPECT_NE(JournalEntriesProblem(after, Places), "") << "an entry after the commit point";
    std::vector<TJournalEntry> headless = Installation();
    headless.erase(headless.begin());
    EXPECT_NE(JournalEntriesProblem(headless, Places), "");
    std::vector<TJournalEntry> unknown = Installation();
    // 9 is not a run kind that TJournalRun names here, so the Begun entry is refused.
    unknown[0].Flags = 9;
    EXPECT_NE(JournalEntriesProblem(unknown, Places), "");
}

// A kept copy name is "gws", then one to four hex digits, then ".tmp", in any case. Five digits,
// none, or non-hex letters are refused, and so are folders, a stream suffix or an extra extension.
TEST(JournalChecks, KeptCopyNames) {
    for (const char* good : {"gws1.tmp", "gws1A2F.tmp", "GWSBEEF.TMP", "gwsa.Tmp"})
        EXPECT_TRUE(IsKeptCopyName(good)) << good;
    for (const char* bad : {"", "gws.tmp", "gws12345.tmp", "gwsXY.tmp", "gws1.tmp.exe", "..\\gws1.tmp", "gws1\\.tmp",
                            "x\\gws1.tmp", "gws1.tmp:stream", "Journal.dat"})
        EXPECT_FALSE(IsKeptCopyName(bad)) << bad;
}

TEST(JournalChecks, WhatThePagesPrepareAlone) {
    const std::vector<TJournalEntry> all = Installation();
    // The first four entries are Begun, the maker's key, Destination and the created folder.
    // Adding the first written file makes the fifth entry and ends "only prepared", and a removal
    // journal never counts as prepared.
    EXPECT_TRUE(JournalOnlyPrepared({all.begin(), all.begin() + 4}));
    EXPECT_TRUE(JournalOnlyPrepared({all.begin(), all.begin() + 1}));
    EXPECT_FALSE(JournalOnlyPrepared({all.begin(), all.begin() + 5}));
    EXPECT_FALSE(JournalOnlyPrepared(Removal()));
}

}  // namespace
