/*
 * Tests the product description at each stage. The checker must report exactly one problem per bad
 * value. The description must survive being encoded into a block inside a file and found again,
 * and the Key = value text reader must fill defaults and refuse bad lines with file and line
 * numbers. Inkling() is the valid baseline that each test changes one thing in. Bmp() builds just
 * enough of a BMP for the logo rules to act on. The DescriptionFile fixture gives each test its
 * own temporary folder for the description and the files it names.
 */
#include "catalog/product_description.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rtl/exception.h"
#include "rtl/little_endian.h"

namespace {

// A 24-bit bottom-up BMP of Width x Height pixels.
std::vector<uint8_t> Bmp(int32_t Width, int32_t Height, uint16_t Bits = 24, uint32_t Compression = 0) {
    // Rows are padded to a multiple of four bytes. At 24 bits, width 120 gives (2880+31)/32*4 =
    // 360 bytes. At 8 bits, width 33 gives (264+31)/32*4 = 36 bytes.
    const uint32_t row = (uint32_t(Width) * Bits + 31) / 32 * 4;
    // Below 24 bits a palette of 2^Bits entries of four bytes each follows the header, so 8 bits
    // adds 1024 bytes. At 24 and 32 bits there is no palette.
    const uint32_t palette = Bits < 24 ? (1u << Bits) * 4 : 0;
    // 54 is the 14-byte file header plus the 40-byte info header. A negative Height allocates no
    // pixel rows.
    std::vector<uint8_t> bytes(54 + palette + row * uint32_t(Height > 0 ? Height : 0), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // These are the standard header offsets: file size at 2, pixel offset at 10, header size 40 at
    // 14, width at 18, height at 22, planes at 26, bits at 28 and compression at 30.
    StoreUint32Le(bytes.data() + 2, uint32_t(bytes.size()));
    StoreUint32Le(bytes.data() + 10, 54 + palette);
    StoreUint32Le(bytes.data() + 14, 40);
    StoreInt32Le(bytes.data() + 18, Width);
    StoreInt32Le(bytes.data() + 22, Height);
    bytes[26] = 1;
    bytes[28] = uint8_t(Bits);
    StoreUint32Le(bytes.data() + 30, Compression);
    return bytes;
}

// Every field is within its limits, and PublisherKey differs from Publisher. GradientTo and
// TitleColor keep their defaults.
TProductDescription Inkling() {
    TProductDescription product;
    product.Name = "Inkling";
    product.Publisher = "Quillmark Software";
    product.PublisherKey = "Quillmark";
    product.Version = "2.1";
    product.MainExe = "Inkling.exe";
    product.Shortcut = "Inkling";
    product.Folder = "Inkling";
    product.VolumeBase = "INKDISK";
    product.Title = "Inkling 2.1 Setup";
    product.Notice = "(c) 2026 Quillmark Software";
    product.GradientFrom = 0x00204000;
    product.Licence = "INKLING LICENCE\r\nUse it well.\r\n";
    product.Logo = Bmp(120, 40);
    return product;
}

TEST(ProductDescription, TheSampleFitsEverywhere) { EXPECT_TRUE(DescriptionProblems(Inkling()).empty()); }

// One bad value at a time, and the words pack says about it.
TEST(ProductDescription, EachBadValueIsRefusedWithItsReason) {
    // Break changes one field, and Says is text that the single reported problem must contain.
    struct TCase {
        const char* What;
        void (*Break)(TProductDescription&);
        const char* Says;
    };
    const TCase cases[] = {
        {"empty name", [](TProductDescription& p) { p.Name.clear(); }, "Name is empty"},
        {"long name", [](TProductDescription& p) { p.Name = std::string(41, 'N'); }, "at most 40 fit"},
        {"name with a colon", [](TProductDescription& p) { p.Name = "Ink:ling"; }, "Name \"Ink:ling\""},
        {"name of a device", [](TProductDescription& p) { p.Name = "CON"; }, "device"},
        {"name with a control", [](TProductDescription& p) { p.Name = "Ink\tling"; }, "not printable"},
        {"key with a backslash", [](TProductDescription& p) { p.PublisherKey = "Quill\\mark"; }, "PublisherKey"},
        {"long publisher", [](TProductDescription& p) { p.Publisher = std::string(61, 'P'); }, "Publisher"},
        {"version of words", [](TProductDescription& p) { p.Version = "two"; }, "Version \"two\" is not"},
        {"version too big", [](TProductDescription& p) { p.Version = "1.65536"; }, "0 to 65535"},
        {"version of five parts", [](TProductDescription& p) { p.Version = "1.2.3.4.5"; }, "1 to 4 numbers"},
        {"main program not .exe", [](TProductDescription& p) { p.MainExe = "Inkling.dll"; }, "must end in .exe"},
        {"main program too long", [](TProductDescription& p) { p.MainExe = "InklingTheGreatest.exe"; }, "MainExe"},
        {"main program is the uninstaller", [](TProductDescription& p) { p.MainExe = "uninstal.exe"; },
         "uninstaller's name"},
        {"shortcut with a slash", [](TProductDescription& p) { p.Shortcut = "Ink/ling"; }, "Shortcut"},
        {"folder ..", [](TProductDescription& p) { p.Folder = ".."; }, "names a folder"},
        {"folder ending in a dot", [](TProductDescription& p) { p.Folder = "Inkling."; }, "Folder"},
        {"volume base of 9", [](TProductDescription& p) { p.VolumeBase = "INKDISKS1"; }, "1 to 8 characters"},
        {"volume base with a blank", [](TProductDescription& p) { p.VolumeBase = "INK DISK"; }, "only letters"},
        {"volume base of a device", [](TProductDescription& p) { p.VolumeBase = "LPT1"; }, "device"},
        {"long title", [](TProductDescription& p) { p.Title = std::string(41, 'T'); }, "Title"},
        {"long notice", [](TProductDescription& p) { p.Notice = std::string(41, 'c'); }, "Notice"},
        {"empty licence", [](TProductDescription& p) { p.Licence.clear(); }, "licence text is empty"},
        {"licence too long", [](TProductDescription& p) { p.Licence = std::string(LicenceMaxBytes + 1, 'x'); },
         "the licence box holds"},
        {"licence with a zero byte", [](TProductDescription& p) { p.Licence = std::string("a\0b", 3); }, "0x00"},
        {"logo not a BMP",
         [](TProductDescription& p) {
             // Three bytes that do not begin with "BM".
             p.Logo = {'P', 'N', 'G'};
         },
         "not a BMP file"},
        {"logo too wide", [](TProductDescription& p) { p.Logo = Bmp(401, 10); }, "401 x 10 pixels"},
        {"logo upside down", [](TProductDescription& p) { p.Logo = Bmp(10, -10); }, "bottom-up"},
        {"logo of 32 bits", [](TProductDescription& p) { p.Logo = Bmp(10, 10, 32); }, "32 bits a pixel"},
        {"logo compressed", [](TProductDescription& p) { p.Logo = Bmp(10, 10, 8, 1); }, "compressed"},
        {"logo cut short", [](TProductDescription& p) { p.Logo.resize(p.Logo.size() - 1); }, "shorter than"},
    };
    for (const TCase& c : cases) {
        TProductDescription product = Inkling();
        c.Break(product);
        const std::vector<std::string> problems = DescriptionProblems(product);
        // Exactly one problem is required, so one bad field must not also trip other rules.
        ASSERT_EQ(problems.size(), 1u) << c.What;
        EXPECT_NE(problems.front().find(c.Says), std::string::npos) << c.What << ": " << problems.front();
    }
}

// An 8-bit logo with a full palette, whose 33-pixel rows need padding, is accepted.
TEST(ProductDescription, AnIndexedLogoFits) {
    TProductDescription product = Inkling();
    product.Logo = Bmp(33, 7, 8);
    EXPECT_TRUE(DescriptionProblems(product).empty());
}

TEST(ProductBlock, ReadsBackWhatWasWritten) {
    std::vector<uint8_t> file = {'M', 'Z', 1, 2, 3};
    const std::vector<uint8_t> block = EncodeProductBlock(Inkling());
    file.insert(file.end(), block.begin(), block.end());
    // The block follows five unrelated bytes. Start reports where the block begins in the buffer,
    // not where the file begins.
    const TProductBlockSearch found = FindProductBlock(file.data(), file.size());
    ASSERT_EQ(found.Kind, TProductBlockSearch::TKind::Found) << found.Problem;
    EXPECT_EQ(found.Start, 5u);
    const TProductDescription& read = found.Product;
    const TProductDescription want = Inkling();
    EXPECT_EQ(read.Name, want.Name);
    EXPECT_EQ(read.Publisher, want.Publisher);
    EXPECT_EQ(read.PublisherKey, want.PublisherKey);
    EXPECT_EQ(read.Version, want.Version);
    EXPECT_EQ(read.MainExe, want.MainExe);
    EXPECT_EQ(read.VolumeBase, want.VolumeBase);
    EXPECT_EQ(read.Title, want.Title);
    EXPECT_EQ(read.Notice, want.Notice);
    EXPECT_EQ(read.GradientFrom, want.GradientFrom);
    EXPECT_EQ(read.GradientTo, want.GradientTo);
    EXPECT_EQ(read.TitleColor, want.TitleColor);
    EXPECT_EQ(read.Licence, want.Licence);
    EXPECT_EQ(read.Logo, want.Logo);
    // MakerKeyWord comes out equal to PublisherKey, not Publisher.
    const TProductNames names = NamesOf(read);
    EXPECT_EQ(names.VolumeBase, "INKDISK");
    EXPECT_EQ(names.MakerKeyWord, "Quillmark");
}

TEST(ProductBlock, AFileWithoutOneHasNone) {
    const std::vector<uint8_t> file(300, 0x41);
    EXPECT_EQ(FindProductBlock(file.data(), file.size()).Kind, TProductBlockSearch::TKind::Absent);
    // Neither a file of 300 'A' bytes nor one of only 3 bytes is reported as damaged, since both
    // have no block at all.
    EXPECT_EQ(FindProductBlock(file.data(), 3).Kind, TProductBlockSearch::TKind::Absent);
}

TEST(ProductBlock, EveryChangedByteIsDamage) {
    const std::vector<uint8_t> block = EncodeProductBlock(Inkling());
    // Every byte but the length (a changed length reads as no block at all, or as damage).
    for (size_t at = 0; at + 4 < block.size(); at += 7) {
        std::vector<uint8_t> changed = block;
        changed[at] ^= 0x20;
        const TProductBlockSearch found = FindProductBlock(changed.data(), changed.size());
        EXPECT_NE(found.Kind, TProductBlockSearch::TKind::Found) << "byte " << at;
    }
}

// A forged block with a right checksum still has to pass the rules pack applies.
TEST(ProductBlock, AForgedValueWithAFixedChecksumIsRefused) {
    TProductDescription forged = Inkling();
    forged.Name = "..";
    // EncodeProductBlock writes ".." with a valid checksum. The Damaged result shows that
    // FindProductBlock also applies the description rules.
    const std::vector<uint8_t> block = EncodeProductBlock(forged);
    const TProductBlockSearch found = FindProductBlock(block.data(), block.size());
    ASSERT_EQ(found.Kind, TProductBlockSearch::TKind::Damaged);
    EXPECT_NE(found.Problem.find("breaks the rules"), std::string::npos) << found.Problem;
}

class DescriptionFile : public ::testing::Test {
protected:
    // A folder of each test's own: the tests run side by side, and so may two test runs.
    void SetUp() override {
        // The folder name joins the test name and the process id, so parallel tests and parallel
        // runs get separate folders.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = (std::filesystem::path(::testing::TempDir()) /
                   ("product_description_" + std::string(test->name()) + "_" + std::to_string(::getpid())))
                      .string() +
                  "/";
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_ + name;
        // The temporary ofstream closes at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Returns the Exception's message, or an empty string if the description was read without
    // error.
    std::string Problem(const std::string& text) {
        try {
            ReadProductDescription(Write("product.txt", text));
        } catch (const Exception& error) {
            return error.Message();
        }
        return {};
    }
    // Seven LF-ended lines, the first a comment. PublisherKey, Shortcut, Folder and Title are
    // omitted so their defaults can be checked.
    const std::string Lines =
        "# Inkling\nName = Inkling\nPublisher = Quillmark Software\nVersion = 2.1\nMainExe = Inkling.exe\n"
        "VolumeBase = INKDISK\nLicence = licence.txt\n";
};

TEST_F(DescriptionFile, ReadsTheLinesAndDefaultsTheRest) {
    Write("licence.txt", "Line one\nLine two\n");
    // PublisherKey defaults to Publisher, Shortcut and Folder default to Name, and Title defaults
    // to Name plus " Installation". Licence LFs become CRLFs. "#FF8000" is stored with red in the
    // low byte as 0x000080FF, and ColorText turns it back.
    const TProductDescription product = ReadProductDescription(Write("product.txt", Lines + "TitleColor = #FF8000\n"));
    EXPECT_EQ(product.Name, "Inkling");
    EXPECT_EQ(product.PublisherKey, "Quillmark Software");
    EXPECT_EQ(product.Shortcut, "Inkling");
    EXPECT_EQ(product.Folder, "Inkling");
    EXPECT_EQ(product.Title, "Inkling Installation");
    EXPECT_EQ(product.Licence, "Line one\r\nLine two\r\n");
    EXPECT_EQ(product.TitleColor, 0x000080FFu);
    EXPECT_EQ(ColorText(product.TitleColor), "#FF8000");
}

TEST_F(DescriptionFile, RefusesWhatItCannotRead) {
    Write("licence.txt", "Text\n");
    const std::pair<std::string, std::string> cases[] = {
        {Lines + "Colour = red\n", "product.txt:8: unknown key \"Colour\""},
        {Lines + "Name = Again\n", "product.txt:8: Name is given twice"},
        {Lines + "just words\n", "product.txt:8: expected Key = value"},
        {Lines + "GradientFrom = blue\n", "GradientFrom \"blue\" is no colour"},
        {Lines + "Logo = missing.bmp\n", "missing.bmp: cannot be read"},
        {"Name = Inkling\n", "Publisher is missing"},
        {Lines + "Folder = a|b\n", "Folder \"a|b\""},
    };
    for (const auto& [text, says] : cases) {
        const std::string problem = Problem(text);
        EXPECT_NE(problem.find(says), std::string::npos) << says << " / " << problem;
    }
}

}  // namespace
