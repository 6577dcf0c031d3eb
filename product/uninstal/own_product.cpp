/*
 * Reads the running file and looks for an appended product description. A found description
 * replaces the built-in names, a missing one keeps them, and an unreadable file or damaged
 * description returns a message.
 */
#include "own_product.h"

#include <windows.h>

#include <vector>

#include "catalog/product_description.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"

std::string TakeOwnProduct() {
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadModuleFile();
    } catch (const Exception& error) {
        return "its own file cannot be read: " + error.Message();
    }
    const TProductBlockSearch found = FindProductBlock(bytes.data(), bytes.size());
    if (found.Kind == TProductBlockSearch::TKind::Damaged) return found.Problem;
    if (found.Kind == TProductBlockSearch::TKind::Found) UseProductNames(NamesOf(found.Product));
    return {};
}
