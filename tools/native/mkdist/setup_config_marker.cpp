/*
 * Finds the setup program's configuration block in an executable image and returns its disk count,
 * total bytes and offset.
 */
#include "setup_config_marker.h"

#include "catalog/setup_config_block.h"

std::optional<TSetupConfig> FindSetupConfig(const uint8_t* File, size_t Length) {
    const std::optional<size_t> at = FindSetupConfigBlock(File, Length);
    if (!at) return std::nullopt;
    const std::optional<TSetupConfigValues> values = ParseSetupConfigText(reinterpret_cast<const char*>(File + *at));
    return TSetupConfig{values->DiskCount, values->AssemblyTotalBytes, *at};
}
