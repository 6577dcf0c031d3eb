// The run journal's file format: entries survive the round trip, and a journal cut short or
// damaged by a crash is read exactly as far as its entries are whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/journal_records.h"

namespace {

std::vector<TJournalEntry> SampleEntries() {
    TJournalEntry begun;
    begun.Kind = TJournalEntryKind::Begun;
    begun.Flags = uint32_t(TJournalRun::Installation);
    TJournalEntry written;
    written.Kind = TJournalEntryKind::FileWritten;
    written.Path = "C:\\Program Files\\Glyphwork\\Glyphwork.Exe";
    written.Copy = "Kept0001.dat";
    written.Flags = 0x21;
    written.Number = uint32_t(TWrittenFile::ProductFile);
    TJournalEntry value;
    value.Kind = TJournalEntryKind::ValueSet;
    value.Root = JournalRootLocalMachine;
    value.Path = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glyphwork";
    value.Name = "EstimatedSize";
    value.KeyExisted = true;
    value.Old = {true, 4, std::string("\x10\x00\x00\x00", 4)};
    value.New = {true, 4, std::string("\x00\x01\x00\x00", 4)};
    TJournalEntry removed;
    removed.Kind = TJournalEntryKind::FileRemoved;
    removed.Path = "C:\\Glyphwork\\ROMAN.FNT";
    removed.Flags = RemoveIfUnchanged;
    removed.Size = (int64_t(3) << 32) + 17;  // past 4 GB: both halves kept
    removed.Crc = 0xDEADBEEFu;
    TJournalEntry committed;
    committed.Kind = TJournalEntryKind::Committed;
    return {begun, written, value, removed, committed};
}

std::string Journal(const std::vector<TJournalEntry>& entries) {
    std::string bytes(JournalMagic, JournalMagicSize);
    for (const TJournalEntry& entry : entries) bytes += EncodeJournalEntry(entry);
    return bytes;
}

void ExpectSame(const TJournalEntry& a, const TJournalEntry& b) {
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Root, b.Root);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.Number, b.Number);
    EXPECT_EQ(a.Path, b.Path);
    EXPECT_EQ(a.Copy, b.Copy);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.KeyExisted, b.KeyExisted);
    EXPECT_EQ(a.Old.Exists, b.Old.Exists);
    EXPECT_EQ(a.Old.Type, b.Old.Type);
    EXPECT_EQ(a.Old.Data, b.Old.Data);
    EXPECT_EQ(a.New.Exists, b.New.Exists);
    EXPECT_EQ(a.New.Data, b.New.Data);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Crc, b.Crc);
}

TEST(JournalRecords, EveryFieldSurvivesTheRoundTrip) {
    const std::vector<TJournalEntry> entries = SampleEntries();
    const TJournalContents read = DecodeJournal(Journal(entries));
    ASSERT_TRUE(read.Recognised);
    EXPECT_FALSE(read.CutShort);
    ASSERT_EQ(read.Entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) ExpectSame(read.Entries[i], entries[i]);
    EXPECT_TRUE(JournalCommitted(read.Entries));
    EXPECT_EQ(JournalRunOf(read.Entries), TJournalRun::Installation);
}

// A crash may stop the append at any byte: every prefix of the file reads as the entries that
// are whole in it, never more, never a damaged one.
TEST(JournalRecords, EveryCutReadsAsTheWholeEntriesBeforeIt) {
    const std::vector<TJournalEntry> entries = SampleEntries();
    const std::string bytes = Journal(entries);
    std::vector<size_t> ends{JournalMagicSize};
    for (const TJournalEntry& entry : entries) ends.push_back(ends.back() + EncodeJournalEntry(entry).size());
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const TJournalContents read = DecodeJournal(bytes.substr(0, cut));
        if (cut < JournalMagicSize) {
            EXPECT_FALSE(read.Recognised) << cut;
            continue;
        }
        size_t whole = 0;
        while (whole + 1 < ends.size() && ends[whole + 1] <= cut) ++whole;
        ASSERT_EQ(read.Entries.size(), whole) << "cut at " << cut;
        EXPECT_EQ(read.CutShort, cut != ends[whole]) << cut;
        // The commit point counts only once its entry is whole.
        EXPECT_EQ(JournalCommitted(read.Entries), whole == entries.size()) << cut;
    }
}

// Damage inside an entry (a sector of garbage, a flipped bit) ends the journal before it.
TEST(JournalRecords, ADamagedEntryEndsTheJournalBeforeIt) {
    const std::vector<TJournalEntry> entries = SampleEntries();
    const std::string bytes = Journal(entries);
    const size_t second = JournalMagicSize + EncodeJournalEntry(entries[0]).size();
    struct Case {
        const char* what;
        size_t at;
        char value;
    } cases[] = {
        {"a payload byte", second + 10, '\x55'},
        {"the length", second, '\x7f'},
        {"the checksum", second + EncodeJournalEntry(entries[1]).size() - 1, '\x00'},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ (c.value ? c.value : '\x01'));
        const TJournalContents read = DecodeJournal(damaged);
        EXPECT_EQ(read.Entries.size(), 1u) << c.what;
        EXPECT_TRUE(read.CutShort) << c.what;
        EXPECT_FALSE(JournalCommitted(read.Entries)) << c.what;
    }
    EXPECT_FALSE(DecodeJournal("GWJRNL02" + bytes.substr(8)).Recognised);
}

TEST(JournalRecords, ARemovalIsKnownByItsFirstEntry) {
    TJournalEntry begun;
    begun.Kind = TJournalEntryKind::Begun;
    begun.Flags = uint32_t(TJournalRun::Removal);
    EXPECT_EQ(JournalRunOf(DecodeJournal(Journal({begun})).Entries), TJournalRun::Removal);
    EXPECT_EQ(JournalRunOf({}), TJournalRun::Installation);
}

}  // namespace
