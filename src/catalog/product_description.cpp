/*
 * Checks, encodes and decodes a product description. DescriptionKeys ties each key name to a value
 * kind and to a TProductDescription member through member pointers. SetDescriptionField,
 * DescriptionFields and FindProductBlock all walk that table, so its order is the block's field
 * order. The *Problem helpers return an empty string when a value fits and one message when it
 * does not, and DescriptionProblems gathers those messages. EncodeProductBlock frames
 * DescriptionFields' pairs with a CRC-32 and a trailing length. FindProductBlock reads that frame
 * back from its end, fills a description and refuses it while DescriptionProblems reports
 * anything.
 */
#include "catalog/product_description.h"

#include "catalog/catalog_checks.h"
#include "catalog/product_description_keys.h"
#include "checksums/crc32.h"
#include "rtl/ascii_case.h"
#include "rtl/exception.h"
#include "rtl/little_endian.h"
#include "rtl/number_text.h"
#include "rtl/path_text.h"

namespace {

using P = TProductDescription;

// Accepts exactly "#" followed by six hex digits in either case; Color is written only when all
// six are digits.
bool ParseColor(const std::string& Text, uint32_t& Color) {
    if (Text.size() != 7 || Text[0] != '#') return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = UpperCaseAscii(Text[i]);
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        rgb = rgb << 4 | uint32_t(digit);
    }
    // #RRGGBB to the Windows 0x00BBGGRR.
    Color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// A character of code page 1252 that prints (0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned).
bool Printable(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return false;
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Bytes that Printable refuses are written as \x followed by HexText's digits, so a message
// quoting a value stays on one printable line.
std::string Quoted(const std::string& Text) {
    std::string out = "\"";
    for (const char c : Text)
        out += Printable(static_cast<unsigned char>(c)) ? std::string(1, c) : "\\x" + HexText(uint8_t(c), 2);
    return out + "\"";
}

// A one-line text of 1 to Max printable characters.
std::string LineProblem(const char* Key, const std::string& Value, size_t Max) {
    // The checks run in this order and the first failure is the message: empty, too long, then a
    // byte that does not print.
    if (Value.empty()) return std::string(Key) + " is empty";
    if (Value.size() > Max) {
        return std::string(Key) + " " + Quoted(Value) + " is " + std::to_string(Value.size()) +
               " characters long; at most " + std::to_string(Max) + " fit";
    }
    for (const char c : Value)
        if (!Printable(static_cast<unsigned char>(c)))
            return std::string(Key) + " " + Quoted(Value) +
                   " holds a character that is not printable in code page 1252";
    return {};
}

// A text that also names a file, a folder or a registry key.
std::string NameProblem(const char* Key, const std::string& Value, size_t Max) {
    std::string problem = LineProblem(Key, Value, Max);
    // "." and ".." pass LineProblem but name folders, so they are refused before the file-name
    // rules run.
    if (problem.empty() && (Value == "." || Value == ".."))
        problem = std::string(Key) + " " + Quoted(Value) + " names a folder";
    if (problem.empty()) {
        const std::string file = FileNameProblem(Value);
        if (!file.empty()) problem = std::string(Key) + " " + Quoted(Value) + " " + file;
    }
    return problem;
}

// 1 to 4 numbers of 0..65535, separated by dots: what a version resource holds.
std::string VersionProblem(const std::string& Version) {
    const std::string bad = "Version " + Quoted(Version) + " is not 1 to 4 numbers of 0 to 65535 separated by dots";
    int parts = 0;
    size_t at = 0;
    while (true) {
        const size_t dot = Version.find('.', at);
        const std::string part = Version.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        uint32_t number = 0;
        for (const char c : part) number = number * 10 + uint32_t(c - '0');
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos ||
            number > 65535 || ++parts > 4)
            return bad;
        if (dot == std::string::npos) return {};
        at = dot + 1;
    }
}

// The 8.3 base a volume name keeps: 1 to 8 letters, digits or _ - (volumes lie on any disk).
std::string VolumeBaseProblem(const std::string& Base) {
    // Example: "setup" gives the volumes setup.001, setup.002 and so on, each one an 8.3 name.
    if (Base.empty() || Base.size() > 8) {
        return "VolumeBase " + Quoted(Base) + " must be 1 to 8 characters: the volumes' names are 8.3 names (" + Base +
               ".001)";
    }
    for (const char c : Base) {
        const char u = UpperCaseAscii(c);
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            return "VolumeBase " + Quoted(Base) + " may hold only letters, digits, _ and -";
    }
    // A base that passes the character rules is also put to the general file-name rules, and their
    // message is prefixed with the key and the value.
    const std::string file = FileNameProblem(Base);
    return file.empty() ? file : "VolumeBase " + Quoted(Base) + " " + file;
}

std::string MainExeProblem(const std::string& Name) {
    const std::string problem = CatalogNameProblem(Name);
    if (!problem.empty()) return "MainExe: " + problem;
    // At least 5 characters are needed so that a name comes before ".exe". The suffix is compared
    // without case, so "App.EXE" passes.
    if (Name.size() < 5 || UpperCaseAscii(Name.substr(Name.size() - 4)) != ".EXE")
        return "MainExe " + Quoted(Name) + " must end in .exe: the setup program starts it";
    // Compared in upper case, so "Uninstal.exe" is refused too.
    if (UpperCaseAscii(Name) == "UNINSTAL.EXE") return "MainExe " + Quoted(Name) + " is the uninstaller's name";
    return {};
}

std::string LicenceProblem(const std::string& Licence) {
    if (Licence.empty()) return "Licence: the licence text is empty";
    // The limit is on the bytes as stored, with each CR LF pair counting two.
    if (Licence.size() > LicenceMaxBytes) {
        return "Licence: the text is " + std::to_string(Licence.size()) +
               " bytes with CR LF line ends; the licence box holds " + std::to_string(LicenceMaxBytes);
    }
    for (const char c : Licence) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Besides printable bytes, only CR, LF and tab may appear.
        if (!Printable(u) && u != '\r' && u != '\n' && u != '\t')
            return "Licence: the text holds the byte 0x" + HexText(u, 2) + ", which the licence box cannot show";
    }
    return {};
}

uint32_t Load16(const uint8_t* Bytes) { return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8; }

}  // namespace

// Text and Licence entries point at a std::string member and Color entries at a uint32_t member.
// Logo has neither; SetDescriptionField fills Product.Logo by its kind.
const TDescriptionKey DescriptionKeys[15] = {
    {"Name", TDescriptionValueKind::Text, true, &P::Name},
    {"Publisher", TDescriptionValueKind::Text, true, &P::Publisher},
    {"PublisherKey", TDescriptionValueKind::Text, false, &P::PublisherKey},
    {"Version", TDescriptionValueKind::Text, true, &P::Version},
    {"MainExe", TDescriptionValueKind::Text, true, &P::MainExe},
    {"Shortcut", TDescriptionValueKind::Text, false, &P::Shortcut},
    {"Folder", TDescriptionValueKind::Text, false, &P::Folder},
    {"VolumeBase", TDescriptionValueKind::Text, true, &P::VolumeBase},
    {"Title", TDescriptionValueKind::Text, false, &P::Title},
    {"Notice", TDescriptionValueKind::Text, false, &P::Notice},
    {"GradientFrom", TDescriptionValueKind::Color, false, nullptr, &P::GradientFrom},
    {"GradientTo", TDescriptionValueKind::Color, false, nullptr, &P::GradientTo},
    {"TitleColor", TDescriptionValueKind::Color, false, nullptr, &P::TitleColor},
    {"Licence", TDescriptionValueKind::Licence, true, &P::Licence},
    {"Logo", TDescriptionValueKind::Logo, false},
};

// Matches the key's name exactly, case included; returns nullptr for a name the table lacks.
const TDescriptionKey* FindDescriptionKey(const std::string& Name) {
    for (const TDescriptionKey& key : DescriptionKeys)
        if (Name == key.Name) return &key;
    return nullptr;
}

// Sets one field from its value (a file's content for the licence and the logo). Raises for a
// colour that is not #RRGGBB; every other judgement is DescriptionProblems'.
void SetDescriptionField(TProductDescription& Product, const TDescriptionKey& Key, std::string Value) {
    switch (Key.Kind) {
    case TDescriptionValueKind::Text:
    case TDescriptionValueKind::Licence:
        Product.*Key.Text = std::move(Value);
        break;
    case TDescriptionValueKind::Color:
        // ParseColor leaves the field as it was when it fails, so a bad colour only raises.
        if (!ParseColor(Value, Product.*Key.Color))
            throw Exception(std::string(Key.Name) + " \"" + Value + "\" is no colour; write it as #RRGGBB");
        break;
    case TDescriptionValueKind::Logo:
        Product.Logo.assign(Value.begin(), Value.end());
        break;
    }
}

// The optional names default to the product's own.
void FillDescriptionDefaults(TProductDescription& Product) {
    // The defaults derive from Name and Publisher. Title adds 13 characters, so a Name longer than
    // 27 characters gives a default Title over the 40 that DescriptionProblems allows.
    if (Product.PublisherKey.empty()) Product.PublisherKey = Product.Publisher;
    if (Product.Shortcut.empty()) Product.Shortcut = Product.Name;
    if (Product.Folder.empty()) Product.Folder = Product.Name;
    if (Product.Title.empty()) Product.Title = Product.Name + " Installation";
    if (Product.Notice.empty()) Product.Notice = Product.Publisher;
}

std::string LogoProblem(const std::vector<uint8_t>& Bytes) {
    const std::string head = "Logo: ";
    // A 14-byte file header plus the 40-byte info header make 54 bytes, and the info header starts
    // at offset 14.
    if (Bytes.size() < 54 || Bytes[0] != 'B' || Bytes[1] != 'M') return head + "not a BMP file";
    const uint8_t* info = Bytes.data() + 14;
    const uint32_t infoSize = LoadUint32Le(info);
    if (infoSize != 40) return head + "the BMP's header is not the 40-byte Windows one";
    // In the info header, width is at 4, height at 8, planes at 12, bits a pixel at 14,
    // compression at 16 and palette size at 32. A negative height (top-down rows) fails the range
    // test below.
    const int32_t width = LoadInt32Le(info + 4);
    const int32_t height = LoadInt32Le(info + 8);
    const uint32_t bits = Load16(info + 14);
    if (Load16(info + 12) != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return head + "the BMP has " + std::to_string(bits) + " bits a pixel; use 1, 4, 8 or 24";
    if (LoadUint32Le(info + 16) != 0) return head + "the BMP is compressed; save it uncompressed";
    if (width < 1 || width > LogoMaxWidth || height < 1 || height > LogoMaxHeight) {
        return head + "the bitmap is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
               std::to_string(LogoMaxWidth) + " x " + std::to_string(LogoMaxHeight) +
               " fit the backdrop (bottom-up rows)";
    }
    uint32_t colors = LoadUint32Le(info + 32);
    // A palette size of 0 means the full 2^bits entries, and 24-bit images carry no palette.
    // Example: 8 bits with 0 gives 256 entries, so the pixels may start no earlier than 54 + 1024
    // = 1078.
    if (bits < 24 && colors == 0) colors = 1u << bits;
    if (bits == 24) colors = 0;
    if (colors > (1u << bits) && bits < 24) return head + "the BMP's palette is larger than its bits allow";
    // Rows are padded to whole 4-byte words: 101 pixels at 24 bits are 303 bytes, stored as (2424
    // + 31) / 32 × 4 = 304.
    const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t pixelsAt = LoadUint32Le(Bytes.data() + 10);
    if (pixelsAt < 54 + uint64_t(colors) * 4 || pixelsAt + row * uint64_t(height) > Bytes.size())
        return head + "the BMP is shorter than its pixels";
    return {};
}

// Every check runs and each failure adds its own message in this order, so a caller can report
// them all at once.
std::vector<std::string> DescriptionProblems(const TProductDescription& Product) {
    std::vector<std::string> problems;
    const auto add = [&problems](const std::string& problem) {
        if (!problem.empty()) problems.push_back(problem);
    };
    // The product's name also names the uninstall entry's key, the journal's folder and the
    // uninstaller's temporary copies ("NameUninstall-123-original.exe" within a short path).
    add(NameProblem("Name", Product.Name, 40));
    add(LineProblem("Publisher", Product.Publisher, 60));
    add(NameProblem("PublisherKey", Product.PublisherKey, 60));
    add(VersionProblem(Product.Version));
    add(MainExeProblem(Product.MainExe));
    add(NameProblem("Shortcut", Product.Shortcut, 40));
    add(NameProblem("Folder", Product.Folder, 40));
    add(VolumeBaseProblem(Product.VolumeBase));
    // The title is drawn in one line of large letters, the notice in a strip of 250 pixels.
    add(LineProblem("Title", Product.Title, 40));
    add(LineProblem("Notice", Product.Notice, 40));
    add(LicenceProblem(Product.Licence));
    // An empty logo means the setup program's own and is not checked.
    if (!Product.Logo.empty()) add(LogoProblem(Product.Logo));
    return problems;
}

TProductNames NamesOf(const TProductDescription& Product) {
    TProductNames names;
    names.Product = Product.Name;
    names.VolumeBase = Product.VolumeBase;
    names.MainExe = Product.MainExe;
    names.MakerKeyWord = Product.PublisherKey;
    return names;
}

std::string ColorText(uint32_t Color) {
    // Inverse of ParseColor: the red byte comes first, so 0x000080FF gives "#FF8000" in the case
    // HexText writes.
    return "#" + HexText(Color & 0xFF, 2) + HexText(Color >> 8 & 0xFF, 2) + HexText(Color >> 16 & 0xFF, 2);
}

// Logo is emitted even when empty, as a zero-length value; decoding that value sets an empty Logo
// again.
std::vector<std::pair<std::string, std::string>> DescriptionFields(const TProductDescription& Product) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TDescriptionKey& key : DescriptionKeys) {
        switch (key.Kind) {
        case TDescriptionValueKind::Text:
        case TDescriptionValueKind::Licence:
            fields.emplace_back(key.Name, Product.*key.Text);
            break;
        case TDescriptionValueKind::Color:
            fields.emplace_back(key.Name, ColorText(Product.*key.Color));
            break;
        case TDescriptionValueKind::Logo:
            fields.emplace_back(key.Name, std::string(Product.Logo.begin(), Product.Logo.end()));
            break;
        }
    }
    return fields;
}

std::vector<uint8_t> EncodeProductBlock(const TProductDescription& Product) {
    std::vector<uint8_t> block(ProductBlockMagic, ProductBlockMagic + 8);
    const auto fields = DescriptionFields(Product);
    const size_t count = fields.size();
    // The field count takes two bytes, low byte first. Each key's length takes one byte.
    block.push_back(uint8_t(count));
    block.push_back(uint8_t(count >> 8));
    uint8_t four[4];
    for (const auto& [key, value] : fields) {
        block.push_back(uint8_t(key.size()));
        block.insert(block.end(), key.begin(), key.end());
        StoreUint32Le(four, uint32_t(value.size()));
        block.insert(block.end(), four, four + 4);
        block.insert(block.end(), value.begin(), value.end());
    }
    // The CRC covers everything from the magic to the last value.
    StoreUint32Le(four, Crc32(block.data(), block.size()));
    block.insert(block.end(), four, four + 4);
    // The length counts its own four bytes, so a reader finds the start at End minus it. A block
    // with no fields is 8 + 2 + 4 + 4 = 18 bytes, which is ProductBlockMinSize.
    StoreUint32Le(four, uint32_t(block.size() + 4));
    block.insert(block.end(), four, four + 4);
    return block;
}

TProductBlockSearch FindProductBlock(const uint8_t* File, size_t End) {
    TProductBlockSearch search;
    // Up to the magic check, any mismatch means there is no block here and the result stays
    // Absent.
    if (End < ProductBlockMinSize) return search;
    const size_t length = LoadUint32Le(File + End - 4);
    // Requiring length ≤ End keeps the block's start at or after File.
    if (length < ProductBlockMinSize || length > End || length > ProductBlockMaxSize) return search;
    const uint8_t* block = File + End - length;
    for (size_t i = 0; i < 8; ++i)
        if (block[i] != uint8_t(ProductBlockMagic[i])) return search;
    // From the magic on, every failure is Damaged, and Start tells where the bad block begins.
    search.Kind = TProductBlockSearch::TKind::Damaged;
    search.Start = End - length;
    // The stored CRC sits 8 bytes before End, just in front of the length, and covers the length -
    // 8 bytes before it.
    if (Crc32(block, length - 8) != LoadUint32Le(block + length - 8)) {
        search.Problem = "the product description's checksum does not match its bytes";
        return search;
    }
    const size_t fieldsEnd = length - 8;
    // Fields start after the 8-byte magic and the 2-byte count, and run at most to fieldsEnd,
    // where the CRC begins.
    size_t at = 10;
    const size_t count = Load16(block + 8);
    TProductDescription product;
    std::vector<std::string> seen;
    try {
        for (size_t i = 0; i < count; ++i) {
            // The key-length byte, the key and the 4-byte value length must all end by fieldsEnd
            // before any of them is read.
            if (at + 1 > fieldsEnd || at + 1 + block[at] + 4 > fieldsEnd) throw Exception("a field runs past its end");
            const std::string key(reinterpret_cast<const char*>(block + at + 1), block[at]);
            at += 1 + key.size();
            const size_t size = LoadUint32Le(block + at);
            at += 4;
            // Here at ≤ fieldsEnd, so comparing against the subtraction keeps a huge size from
            // wrapping the sum.
            if (size > fieldsEnd - at) throw Exception("the field " + key + " runs past its end");
            const TDescriptionKey* known = FindDescriptionKey(key);
            if (!known) throw Exception("an unknown field " + Quoted(key));
            for (const std::string& earlier : seen)
                if (earlier == key) throw Exception("the field " + key + " is there twice");
            seen.push_back(key);
            // A colour that is not #RRGGBB raises here and is caught below like a framing error.
            SetDescriptionField(product, *known, std::string(reinterpret_cast<const char*>(block + at), size));
            at += size;
        }
        // The count must account for every byte up to the CRC.
        if (at != fieldsEnd) throw Exception("bytes follow its last field");
        for (const TDescriptionKey& key : DescriptionKeys) {
            bool given = false;
            for (const std::string& earlier : seen) given = given || earlier == key.Name;
            // Every key except Logo must be present in the block.
            if (!given && key.Name != std::string("Logo"))
                throw Exception("the field " + std::string(key.Name) + " is missing");
        }
    } catch (const Exception& error) {
        search.Problem = "the product description is malformed: " + error.Message();
        return search;
    }
    // Only the first broken rule is reported, and the result stays Damaged.
    const std::vector<std::string> problems = DescriptionProblems(product);
    if (!problems.empty()) {
        search.Problem = "the product description breaks the rules: " + problems.front();
        return search;
    }
    search.Kind = TProductBlockSearch::TKind::Found;
    search.Product = std::move(product);
    return search;
}
