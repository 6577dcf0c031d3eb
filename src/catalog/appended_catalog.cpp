#include "catalog/appended_catalog.h"

#include "catalog/catalog_layout.h"
#include "catalog/pe_image_end.h"
#include "rtl/exception.h"

namespace {

// Pack puts fewer than 8 zero bytes between the image and what it appends, so that the file
// (and so the trailer's end) lies on an 8-byte boundary: see catalog/trailer_end.h.
bool AlignmentPadding(const uint8_t* File, size_t From, size_t To) {
    if (To - From >= CertificateTableAlignment) return false;
    for (size_t i = From; i < To; ++i)
        if (File[i] != 0) return false;
    return true;
}

}  // namespace

TAppendedCatalog ReadAppendedCatalog(const uint8_t* File, const TTrailerEnd& End) {
    TAppendedCatalog appended;
    appended.Trailer = End;
    const size_t end = size_t(End.End);
    appended.Catalog = DecodeCatalogTrailer(File, end);
    appended.TrailerStart = CatalogTrailerStart(appended.Catalog, end);
    appended.Checksums = FindChecksumBlock(File, appended.TrailerStart);
    // Only a distribution with a checksum block can carry a description.
    if (appended.Checksums.Kind == TChecksumBlockSearch::TKind::Found)
        appended.Product = FindProductBlock(File, appended.ChecksumsStart());
    return appended;
}

std::string ImageEndProblem(const uint8_t* File, size_t Length, size_t AppendedStart) {
    try {
        const size_t imageEnd = PeImageEnd(File, Length);
        if (AppendedStart < imageEnd) {
            return "the catalogue would start at byte " + std::to_string(AppendedStart) +
                   ", inside the executable image, which ends at " + std::to_string(imageEnd);
        }
        if (AppendedStart > imageEnd && !AlignmentPadding(File, imageEnd, AppendedStart)) {
            // pack puts its blocks right after the image; a gap means a damaged count byte.
            return std::to_string(AppendedStart - imageEnd) +
                   " bytes lie between the executable image and the catalogue; its count byte may be damaged";
        }
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

std::vector<std::string> AppendedCatalogProblems(const uint8_t* File, size_t Length, const TAppendedCatalog& Appended) {
    std::vector<std::string> problems;
    const std::string imageEnd = ImageEndProblem(File, Length, Appended.AppendedStart());
    if (!imageEnd.empty()) problems.push_back(imageEnd);
    if (Appended.Product.Kind == TProductBlockSearch::TKind::Damaged) problems.push_back(Appended.Product.Problem);
    if (Appended.Checksums.Kind == TChecksumBlockSearch::TKind::Damaged) problems.push_back(Appended.Checksums.Problem);
    for (const std::string& problem : CatalogLayoutProblems(Appended.Catalog)) problems.push_back(problem);
    if (Appended.Checksums.Kind == TChecksumBlockSearch::TKind::Found) {
        const std::string problem = CatalogChecksumProblem(Appended.Checksums.Checksums, File + Appended.TrailerStart,
                                                           size_t(Appended.Trailer.End) - Appended.TrailerStart);
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}
