// The run journal's file format: entries survive the round trip; what was acknowledged must be
// whole (a cut or a changed byte there is damage), and what follows the acknowledgement is a batch
// a crash may have cut anywhere, which is ignored whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/journal_records.h"

namespace {

std::vector<TJournalEntry> SampleEntries() {
    TJournalEntry begun;
    begun.Kind = TJournalEntryKind::Begun;
    begun.Flags = uint32_t(TJournalRun::Installation);
    TJournalEntry written;
    written.Kind = TJournalEntryKind::FileWritten;
    written.Path = "C:\\Program Files\\Glyphwork\\Glyphwork.Exe";
    written.Copy = "gws1F.tmp";
    written.Flags = 0x21;
    written.Number = uint32_t(TWrittenFile::ProductFile);
    written.Size = 4096;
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

std::string Batch(const std::vector<TJournalEntry>& entries, size_t first, size_t count) {
    std::string bytes;
    for (size_t i = first; i < first + count; ++i) bytes += EncodeJournalEntry(entries[i]);
    return bytes;
}

// A journal as the program writes it: a batch, then its acknowledgement, batch after batch.
struct TJournalWriter {
    std::string Bytes;
    uint32_t Sequence = 0;

    void Add(const std::string& batch) {
        if (Sequence == 0) {
            Bytes = EncodeJournalStart(batch);
            Sequence = 1;
            return;
        }
        Bytes += batch;
        Acknowledge();
    }
    void Acknowledge() {
        ++Sequence;
        Bytes.replace(JournalSlotOffset(Sequence), JournalSlotSize,
                      EncodeJournalSlot(Sequence, static_cast<uint32_t>(Bytes.size())));
    }
};

// Batches of the sample: the start alone, then two entries, then two more.
TJournalWriter SampleJournal() {
    const std::vector<TJournalEntry> entries = SampleEntries();
    TJournalWriter writer;
    writer.Add(Batch(entries, 0, 1));
    writer.Add(Batch(entries, 1, 2));
    writer.Add(Batch(entries, 3, 2));
    return writer;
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
    const TJournalWriter writer = SampleJournal();
    const TJournalContents read = DecodeJournal(writer.Bytes);
    ASSERT_FALSE(read.Damaged) << read.Damage;
    EXPECT_FALSE(read.Unacknowledged);
    EXPECT_EQ(read.Sequence, 3u);
    EXPECT_EQ(read.AcknowledgedBytes, writer.Bytes.size());
    ASSERT_EQ(read.Entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) ExpectSame(read.Entries[i], entries[i]);
    EXPECT_TRUE(JournalCommitted(read.Entries));
    EXPECT_EQ(JournalRunOf(read.Entries), TJournalRun::Installation);
}

// A crash stops the program between two of its writes, or inside one: the batch written last,
// cut anywhere or whole, with its acknowledgement not yet written or torn, is ignored whole (none
// of its changes began), and everything acknowledged before it reads as it was.
TEST(JournalRecords, ACrashCutsOnlyTheBatchNotYetAcknowledged) {
    const std::vector<TJournalEntry> entries = SampleEntries();
    TJournalWriter writer;
    writer.Add(Batch(entries, 0, 1));
    writer.Add(Batch(entries, 1, 2));
    const std::string acknowledged = writer.Bytes;
    const std::string last = Batch(entries, 3, 2);
    for (size_t cut = 0; cut <= last.size(); ++cut) {
        const TJournalContents read = DecodeJournal(acknowledged + last.substr(0, cut));
        ASSERT_FALSE(read.Damaged) << cut << ": " << read.Damage;
        EXPECT_EQ(read.Entries.size(), 3u) << cut;
        EXPECT_EQ(read.Unacknowledged, cut > 0) << cut;
        EXPECT_FALSE(JournalCommitted(read.Entries)) << "the commit point counts once acknowledged";
    }
    // The acknowledgement torn: its slot's bytes half new, half old.
    writer.Bytes += last;
    const std::string before = writer.Bytes;
    writer.Acknowledge();
    std::string torn = writer.Bytes;
    const size_t slot = JournalSlotOffset(writer.Sequence);
    torn.replace(slot + 6, 6, before.substr(slot + 6, 6));
    const TJournalContents read = DecodeJournal(torn);
    ASSERT_FALSE(read.Damaged) << read.Damage;
    EXPECT_EQ(read.Entries.size(), 3u);
    EXPECT_TRUE(read.Unacknowledged);
}

// Nothing a crash can do cuts what was acknowledged: a journal shorter than its acknowledgement,
// or one that has lost its start, is damaged, never read as the entries left in it.
TEST(JournalRecords, EveryCutOfWhatWasAcknowledgedIsDamage) {
    const std::string bytes = SampleJournal().Bytes;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const TJournalContents read = DecodeJournal(bytes.substr(0, cut));
        EXPECT_TRUE(read.Damaged) << "cut to " << cut << " bytes";
        EXPECT_TRUE(read.Entries.empty()) << cut;
        EXPECT_FALSE(read.Damage.empty()) << cut;
    }
}

// A changed byte anywhere in the acknowledged part (the start, an entry early or late, a length,
// a checksum) is damage; in the slot not in force it changes nothing.
TEST(JournalRecords, AChangedByteInWhatWasAcknowledgedIsDamage) {
    const std::vector<TJournalEntry> entries = SampleEntries();
    const std::string bytes = SampleJournal().Bytes;
    const size_t second = JournalHeaderSize + EncodeJournalEntry(entries[0]).size();
    struct Case {
        const char* what;
        size_t at;
        bool damaged;
    } cases[] = {
        {"the magic", 3, true},
        {"the first entry's payload", JournalHeaderSize + 6, true},
        {"an early entry's length", second, true},
        {"an early entry's payload", second + 10, true},
        {"the last entry's checksum", bytes.size() - 1, true},
        {"the last entry's payload", bytes.size() - 6, true},
        {"the slot not in force", JournalSlotOffset(2) + 1, false},
    };
    for (const Case& c : cases) {
        std::string changed = bytes;
        changed[c.at] = static_cast<char>(changed[c.at] ^ 0x10);
        const TJournalContents read = DecodeJournal(changed);
        EXPECT_EQ(read.Damaged, c.damaged) << c.what;
        if (!c.damaged) {
            EXPECT_EQ(read.Entries.size(), entries.size()) << c.what;
        }
    }
    // Both slots spoilt, or an acknowledgement beyond the file's end.
    std::string noSlot = bytes;
    noSlot[JournalSlotOffset(0)] ^= 1;
    noSlot[JournalSlotOffset(1)] ^= 1;
    EXPECT_TRUE(DecodeJournal(noSlot).Damaged);
    std::string beyond = bytes;
    beyond.replace(JournalSlotOffset(4), JournalSlotSize, EncodeJournalSlot(4, uint32_t(bytes.size() + 1)));
    EXPECT_TRUE(DecodeJournal(beyond).Damaged);
    // Entries that do not begin with a run's start.
    TJournalWriter headless;
    headless.Add(Batch(entries, 1, 2));
    EXPECT_TRUE(DecodeJournal(headless.Bytes).Damaged);
    // Garbage after the unacknowledged batch is that batch's business: ignored.
    EXPECT_FALSE(DecodeJournal(bytes + std::string(5000, '\xA5')).Damaged);
}

TEST(JournalRecords, ARemovalIsKnownByItsFirstEntry) {
    TJournalEntry begun;
    begun.Kind = TJournalEntryKind::Begun;
    begun.Flags = uint32_t(TJournalRun::Removal);
    TJournalWriter writer;
    writer.Add(EncodeJournalEntry(begun));
    EXPECT_EQ(JournalRunOf(DecodeJournal(writer.Bytes).Entries), TJournalRun::Removal);
    EXPECT_EQ(JournalRunOf({}), TJournalRun::Installation);
}

}  // namespace
