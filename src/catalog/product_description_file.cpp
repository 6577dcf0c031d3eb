// The publisher's file, apart from the block's reader: only mkdist reads it, and the setup
// program and the uninstaller link none of the streams it takes.
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalog/product_description.h"
#include "catalog/product_description_keys.h"
#include "rtl/exception.h"

namespace {

// Strips spaces and tabs from the front, and spaces, tabs and CRs from the back, so a line read
// from a CR LF file loses its CR. A line of only blanks returns empty. A lone "\r" also returns
// empty: first is 0, the last-not-of search gives npos, and npos + 1 wraps to 0, giving a
// zero-length substring.
std::string Trimmed(const std::string& Text) {
    const size_t first = Text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r") + 1 - first);
}

// Binary mode keeps every byte as stored, so CR LF is not translated here. An unopenable path
// raises an Exception naming it.
std::string ReadFileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw Exception(Path + ": cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines ended by CR LF, as the licence box shows them.
std::string WithCrLf(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        // Dropping every CR first keeps CR LF input from becoming CR CR LF. A CR that stands alone
        // is lost rather than turned into a line end. A last line without LF stays unterminated.
        if (Text[i] == '\r') continue;
        if (Text[i] == '\n') out += '\r';
        out += Text[i];
    }
    return out;
}

}  // namespace

// Parses one "Key = value" per line, rejecting unknown and repeated keys. File-valued keys are
// replaced by the file's content. Missing required keys are checked afterwards, defaults are
// filled in, and every remaining problem is raised together as a single Exception.
TProductDescription ReadProductDescription(const std::string& Path) {
    std::istringstream in(ReadFileText(Path));
    // Paths in the description are relative to its folder, spelt the Linux or the Windows way.
    const size_t slash = Path.find_last_of("/\\");
    // The folder keeps its trailing separator so that folder + value joins directly:
    // "dist/product.txt" gives "dist/". A bare file name gives an empty folder, so values resolve
    // against the current directory.
    const std::string folder = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
    // A leading slash or backslash, or a drive letter such as "C:", counts as absolute. It is
    // called only after the empty-value check, so File[0] exists.
    const auto absolute = [](const std::string& File) {
        return File[0] == '/' || File[0] == '\\' || (File.size() > 1 && File[1] == ':');
    };
    TProductDescription product;
    std::vector<std::string> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The prefix "path:number: " counts every line, blank and comment lines included, so the
        // number matches the editor's.
        const std::string at = Path + ":" + std::to_string(number) + ": ";
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        // Splitting at the first '=' lets a value itself contain '='.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) throw Exception(at + "expected Key = value");
        const std::string key = Trimmed(line.substr(0, equals));
        std::string value = Trimmed(line.substr(equals + 1));
        const TDescriptionKey* known = FindDescriptionKey(key);
        if (!known) throw Exception(at + "unknown key \"" + key + "\"");
        for (const std::string& earlier : seen)
            if (earlier == key) throw Exception(at + key + " is given twice");
        seen.push_back(key);
        // Errors raised while reading a named file or setting a field carry no line yet; the catch
        // below prefixes them.
        try {
            if (known->Kind == TDescriptionValueKind::Licence || known->Kind == TDescriptionValueKind::Logo) {
                if (value.empty()) throw Exception(key + " names no file");
                std::string text = ReadFileText(absolute(value) ? value : folder + value);
                value = known->Kind == TDescriptionValueKind::Licence ? WithCrLf(text) : text;
            }
            SetDescriptionField(product, *known, std::move(value));
        } catch (const Exception& error) {
            throw Exception(at + error.Message());
        }
    }
    // Runs after the last line, so a missing key is reported against the path alone.
    for (const TDescriptionKey& key : DescriptionKeys) {
        bool given = false;
        for (const std::string& earlier : seen) given = given || earlier == key.Name;
        if (key.Required && !given) throw Exception(Path + ": " + key.Name + " is missing");
    }
    // Defaults are filled before DescriptionProblems so that the filled-in names are judged too.
    FillDescriptionDefaults(product);
    const std::vector<std::string> problems = DescriptionProblems(product);
    if (!problems.empty()) {
        std::string all = Path + ": " + problems.front();
        for (size_t i = 1; i < problems.size(); ++i) all += "; " + problems[i];
        throw Exception(all);
    }
    return product;
}
