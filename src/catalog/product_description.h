// A publisher's product description: what makes the stock setup program and uninstaller one
// product's. The publisher writes it as a text file of `Key = value` lines; mkdist pack checks
// every value, then appends it as a block to the setup program (in front of the checksum block)
// and to the uninstaller it packs, so both read it from their own signed, checksummed file.
// Portable: no Windows header.
//
// The block ("GWPROD01"), all integers unsigned little-endian:
//
//   magic "GWPROD01" (8), field count (2), then per field: key length (1), key, value length (4),
//   value; then the CRC-32 of every byte before it (4) and the whole block's length (4).
//
// Its last four bytes give its length and so its start, as the checksum block's do. The values
// are the description's texts as written, the licence's text and the logo's bytes; the reader
// checks them by the same rules as pack, so a setup program never takes a value pack would refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/distribution_format.h"  // TProductNames

constexpr char ProductBlockMagic[8] = {'G', 'W', 'P', 'R', 'O', 'D', '0', '1'};
// The smallest block: magic, count, CRC, length.
constexpr size_t ProductBlockMinSize = 8 + 2 + 4 + 4;
// Licence and logo fit well inside this; a longer "block" is a misread length.
constexpr size_t ProductBlockMaxSize = 1u << 20;

// The licence box and the backdrop take at most this much.
constexpr size_t LicenceMaxBytes = 30000;
constexpr int LogoMaxWidth = 400;
constexpr int LogoMaxHeight = 120;

struct TProductDescription {
    std::string Name;                    // the product: captions, texts, uninstall entry's key and DisplayName
    std::string Publisher;               // the uninstall entry's Publisher
    std::string PublisherKey;            // HKCU\Software\<PublisherKey>: the maker's key
    std::string Version;                 // the uninstall entry's DisplayVersion
    std::string MainExe;                 // the main executable's name as installed
    std::string Shortcut;                // the shortcut's proposed name
    std::string Folder;                  // the folder proposed under Program Files
    std::string VolumeBase;              // volumes are VolumeBase.001, .002, ...
    std::string Title;                   // the backdrop's title
    std::string Notice;                  // the backdrop's notice, bottom right
    uint32_t GradientFrom = 0x00FF0000;  // Windows colours, 0x00BBGGRR
    uint32_t GradientTo = 0;
    uint32_t TitleColor = 0x0000FFFF;
    std::string Licence;        // the licence text, lines ended by CR LF
    std::vector<uint8_t> Logo;  // a BMP file's bytes; empty: the setup program's own logo
};

// Reads the description file at Path (files it names are relative to its folder). Raises
// Exception naming the file and the line for a malformed line, an unknown or repeated key, a
// missing required key, a file that cannot be read, or the values DescriptionProblems refuses
// (all of them, one after the other).
TProductDescription ReadProductDescription(const std::string& Path);

// Every value that does not fit where it goes, one message each; empty when all fit.
std::vector<std::string> DescriptionProblems(const TProductDescription& Product);

// Why Bytes is no bitmap the backdrop can draw (an uncompressed BMP of 1, 4, 8 or 24 bits a pixel,
// at most LogoMaxWidth x LogoMaxHeight); empty when it is one.
std::string LogoProblem(const std::vector<uint8_t>& Bytes);

// Every key with its value as the block carries it, in the block's order: the texts, the colours
// as "#RRGGBB", the licence's text and the logo's bytes.
std::vector<std::pair<std::string, std::string>> DescriptionFields(const TProductDescription& Product);

std::vector<uint8_t> EncodeProductBlock(const TProductDescription& Product);

// The outcome of looking for a block that ends at a given place.
struct TProductBlockSearch {
    enum class TKind { Absent, Found, Damaged };
    TKind Kind = TKind::Absent;
    TProductDescription Product;  // when Found
    size_t Start = 0;             // where the block begins, when Found or Damaged
    std::string Problem;          // when Damaged
};

// Looks for the block that ends at End in File: Absent when the bytes there are no block (a
// distribution packed without a description); Damaged when they carry the magic but the block
// does not decode or a value breaks the rules.
TProductBlockSearch FindProductBlock(const uint8_t* File, size_t End);

// The names of the distribution's files and keys that the description gives.
TProductNames NamesOf(const TProductDescription& Product);

// "#RRGGBB" for a Windows colour.
std::string ColorText(uint32_t Color);
