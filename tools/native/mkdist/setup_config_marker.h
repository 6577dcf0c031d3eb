// The setup program's patchable configuration block (catalog/setup_config_block.h), as the
// packager finds it in an executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct TSetupConfig {
    int64_t DiskCount = 0;
    int64_t AssemblyTotalBytes = 0;
    size_t At = 0;  // where the block begins in the file
};

// The first well-formed block in File[0..Length), if any.
std::optional<TSetupConfig> FindSetupConfig(const uint8_t* File, size_t Length);
