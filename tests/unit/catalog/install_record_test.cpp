// The install record the setup program writes and the uninstaller reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checksums/crc32.h"
#include "records/install_record.h"
#include "rtl/exception.h"

namespace {

// A valid record used by the round-trip, tamper and bad-path tests. Its three files cover a CRC of
// all ones, a zero-length file with CRC zero, and paths that contain spaces, and the record also
// has a shortcut.
TInstallRecord Sample() {
    TInstallRecord record;
    record.Folder = "C:\\Program Files\\Glyphwork";
    record.Files = {{"C:\\Program Files\\Glyphwork\\Glyphwork.Exe", 185856, 0x0123ABCDu},
                    {"C:\\windows\\Help\\GLYPHWRK.HLP", 310000, 0xFFFFFFFFu},
                    {"C:\\Program Files\\Glyphwork\\EMPTY", 0, 0u}};
    record.Shortcut = "C:\\users\\me\\Start Menu\\Programs\\Glyph Tools.LNK";
    return record;
}

// The check line as the writer computes it, for hand-made records.
std::string WithCheck(const std::string& body) {
    // Nine bytes hold the eight hex digits plus the zero that snprintf writes. "%08X" pads with
    // zeros and uses upper case, so 0xABCDEF becomes "00ABCDEF". The CRC covers only the body, not
    // the check line itself.
    char check[9];
    std::snprintf(check, sizeof check, "%08X",
                  static_cast<unsigned>(Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size())));
    return body + "check=" + check + "\r\n";
}

// The ASSERT on the file count stops the test before the loop could index past the shorter list.
void ExpectSame(const TInstallRecord& a, const TInstallRecord& b) {
    EXPECT_EQ(a.Folder, b.Folder);
    EXPECT_EQ(a.Shortcut, b.Shortcut);
    ASSERT_EQ(a.Files.size(), b.Files.size());
    for (size_t i = 0; i < a.Files.size(); ++i) {
        EXPECT_EQ(a.Files[i].Path, b.Files[i].Path) << i;
        EXPECT_EQ(a.Files[i].Size, b.Files[i].Size) << i;
        EXPECT_EQ(a.Files[i].Crc, b.Files[i].Crc) << i;
    }
}

// The expected text shows the whole layout. It has a header line with format number 1 and a folder
// line. Each file line holds the size in decimal, the CRC as eight upper-case hex digits, then the
// path (here with a space), all separated by single spaces. Every line ends in CRLF. An empty
// Shortcut writes no line at all.
TEST(InstallRecord, WritesTheDocumentedLines) {
    TInstallRecord record;
    record.Folder = "D:\\";
    record.Files = {{"D:\\A B.TXT", 12, 0x00ABCDEFu}};
    const std::string body = "Glyphwork install record 1\r\nfolder=D:\\\r\nfile=12 00ABCDEF D:\\A B.TXT\r\n";
    EXPECT_EQ(EncodeInstallRecord(record), WithCheck(body));
}

// An empty string from DecodeInstallRecord means success, and any other text names the problem.
// The loop covers a record with and without a shortcut line, and the last part covers a record
// with no files.
TEST(InstallRecord, ReadsBackWhatWasWritten) {
    for (bool shortcut : {true, false}) {
        TInstallRecord record = Sample();
        if (!shortcut) record.Shortcut.clear();
        TInstallRecord read;
        EXPECT_EQ(DecodeInstallRecord(EncodeInstallRecord(record), read), "");
        ExpectSame(read, record);
    }
    TInstallRecord empty;
    empty.Folder = "C:\\G";
    TInstallRecord read;
    EXPECT_EQ(DecodeInstallRecord(EncodeInstallRecord(empty), read), "");
    ExpectSame(read, empty);
}

TEST(InstallRecord, EveryChangedOrCutRecordIsRefused) {
    const std::string good = EncodeInstallRecord(Sample());
    TInstallRecord read;
    // Any single flipped bit, and any cut, is caught (by the check, or by the form of a line).
    for (size_t i = 0; i < good.size(); ++i) {
        std::string changed = good;
        // XOR 0x04 flips one bit of each byte in turn. For example, CR (0x0D) becomes 0x09.
        changed[i] = char(changed[i] ^ 0x04);
        EXPECT_NE(DecodeInstallRecord(changed, read), "") << "byte " << i;
    }
    // Every prefix is tried, from the empty string up to one that lacks only the final LF.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_NE(DecodeInstallRecord(good.substr(0, length), read), "") << "cut to " << length;
    // A well-formed line after the check line is still refused, so the check line must be the last
    // line.
    EXPECT_NE(DecodeInstallRecord(good + "file=1 00000000 C:\\X\r\n", read), "");
}

// WithCheck gives each body a correct CRC, so each refusal here must come from the line rules
// alone. The version must be 1 and the folder is required. A CRC needs exactly eight upper-case
// hex digits, and a size has no sign or leading zero. Only known keys are allowed, with at most
// one shortcut, which comes after every file line, and lines end in CRLF only.
TEST(InstallRecord, MalformedLinesAreRefusedEvenWithAMatchingCheck) {
    const std::string head = "Glyphwork install record 1\r\nfolder=C:\\G\r\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another version", "Glyphwork install record 2\r\nfolder=C:\\G\r\n"},
        {"no folder", "Glyphwork install record 1\r\n"},
        {"empty folder", "Glyphwork install record 1\r\nfolder=\r\n"},
        {"lower-case hex", head + "file=1 0000abcd C:\\G\\A\r\n"},
        {"short crc", head + "file=1 ABCD C:\\G\\A\r\n"},
        {"negative size", head + "file=-1 00000000 C:\\G\\A\r\n"},
        {"leading zero", head + "file=01 00000000 C:\\G\\A\r\n"},
        {"no path", head + "file=1 00000000 \r\n"},
        {"unknown key", head + "registry=HKLM\r\n"},
        {"two shortcuts", head + "shortcut=C:\\A.LNK\r\nshortcut=C:\\B.LNK\r\n"},
        {"file after the shortcut", head + "shortcut=C:\\A.LNK\r\nfile=1 00000000 C:\\G\\A\r\n"},
        {"bare line feed", head + "file=1 00000000 C:\\G\\A\nfile=2 00000000 C:\\G\\B\r\n"},
    };
    for (const auto& [name, body] : cases) {
        TInstallRecord read;
        EXPECT_NE(DecodeInstallRecord(WithCheck(body), read), "") << name;
    }
}

TEST(InstallRecord, PathsThatWouldBreakALineAreNotWritten) {
    // The first path would read back as an extra file line naming a system file, so encoding
    // throws Exception instead of writing it. A lone LF and an empty path are refused the same
    // way.
    for (const char* bad : {"C:\\A\r\nfile=1 00000000 C:\\Windows\\X", "C:\\A\nB", ""}) {
        TInstallRecord record = Sample();
        record.Files[1].Path = bad;
        EXPECT_THROW(EncodeInstallRecord(record), Exception) << bad;
    }
    TInstallRecord record = Sample();
    record.Shortcut = "C:\\A\rB.LNK";
    EXPECT_THROW(EncodeInstallRecord(record), Exception);
    record = Sample();
    record.Folder = "";
    EXPECT_THROW(EncodeInstallRecord(record), Exception);
}

// The setup program measures a file in the blocks it writes, the uninstaller in the blocks it
// reads: any cut of the same bytes gives the figures the record holds.
TEST(InstallRecord, MeasureIsTheWholeFilesSizeAndCrcHoweverItIsCut) {
    // 5000 bytes is not a multiple of any piece size but itself, so the last piece is short. With
    // pieces of 2048 it is 904 bytes, and with pieces of 7 it is 2 bytes.
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
    const uint32_t whole = Crc32(bytes.data(), bytes.size());
    for (const size_t piece : {size_t(1), size_t(7), size_t(2048), size_t(5000)}) {
        TRecordMeasure measure;
        for (size_t at = 0; at < bytes.size(); at += piece)
            measure.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(measure.Size(), 5000) << piece;
        EXPECT_EQ(measure.Crc(), whole) << piece;
    }
    // A fresh measure reports size 0 and the CRC of zero bytes, so an empty file matches what
    // Crc32 gives over no data.
    const TRecordMeasure empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Crc(), Crc32(bytes.data(), 0));
}

}  // namespace
