/*
 * Reads the running program's own file, finds the catalogue appended to it and, when that
 * catalogue holds a product description, copies the description's names, texts, colours and logo
 * into the configuration. ApplyPackedProduct must run before anything reads those fields; a read
 * or parse failure leaves the built-in values as they were.
 */
#include "setup/packed_product.h"

#include <windows.h>

#include <vector>

#include "catalog/appended_catalog.h"
#include "common/config.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"

namespace {

void Apply(const TProductDescription& Product) {
    UseProductNames(NamesOf(Product));
    Config.ProductName = Product.Name;
    Config.ShortcutName = Product.Shortcut;
    Config.MainExeName = MainExeFileName();
    Config.VolumeName = VolumeFileName(1);
    Config.ArchiveName = ArchiveFileName();
    Config.ProductFolder = Product.Folder;
    Config.ProposedDir = ProposedDirFor(Product.Folder);
    Config.NoticeText = Product.Notice;
    Config.TitleText = Product.Title;
    Config.SuccessPrefix = SuccessPrefixFor(Product.Name);
    Config.AgreementText = Product.Licence;
    Config.Publisher = Product.Publisher;
    Config.DisplayVersion = Product.Version;
    Config.GradientFrom = Product.GradientFrom;
    Config.GradientTo = Product.GradientTo;
    Config.TitleColor = Product.TitleColor;
    Config.LogoBmp.assign(Product.Logo.begin(), Product.Logo.end());
}

}  // namespace

void ApplyPackedProduct() {
    try {
        const std::vector<uint8_t> file = ReadModuleFile();
        const TTrailerEnd end = FindTrailerEnd(file.data(), file.size(), file.size());
        // Without a readable trailer end there is no appended catalogue to read, so the built-in
        // configuration stays.
        if (!end.Problem.empty()) return;
        const TAppendedCatalog appended = ReadAppendedCatalog(file.data(), end);
        // Any kind other than Found applies nothing here.
        if (appended.Product.Kind == TProductBlockSearch::TKind::Found) Apply(appended.Product.Product);
    } catch (const Exception&) {
        // Unreadable here means unreadable to the catalogue's check too, which reports it.
    }
}
