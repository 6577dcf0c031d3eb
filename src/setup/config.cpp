#include "setup/config.h"

#include "catalog/setup_config_block.h"
#include "common/config.h"

// The defaults of the patchable block below; mkdist pack writes each distribution's own values
// into the copy of the setup program it makes.
#ifndef GLYPHWORK_DISK_COUNT
#define GLYPHWORK_DISK_COUNT 2
#endif
#ifndef GLYPHWORK_ASSEMBLY_TOTAL_BYTES
#define GLYPHWORK_ASSEMBLY_TOTAL_BYTES 2795000
#endif
// Test builds change the gradient's end colour (equal colours paint one flat fill) and the
// title's colour (a dark one gets a white shadow).
#ifndef GLYPHWORK_GRADIENT_TO
#define GLYPHWORK_GRADIENT_TO 0x00000000
#endif
#ifndef GLYPHWORK_TITLE_COLOR
#define GLYPHWORK_TITLE_COLOR 0x0000FFFF
#endif

static_assert(GLYPHWORK_ASSEMBLY_TOTAL_BYTES > 0, "the copy bar divides by AssemblyTotalBytes");

// Found and rewritten by the packager in the executable's file. Not const, so the compiler
// cannot fold the build-time values into the code that reads them.
extern "C" {
__attribute__((used)) TSetupConfigText GlyphworkConfigMarker =
    MakeSetupConfigText(GLYPHWORK_DISK_COUNT, GLYPHWORK_ASSEMBLY_TOTAL_BYTES);
}

namespace {

// The values of the block as the file holds them. A block the packager damaged (never written
// by this project's mkdist) or a total the bar cannot divide by gives the build's defaults.
TSetupConfigValues PackedValues() {
    const std::optional<TSetupConfigValues> packed = ParseSetupConfigText(GlyphworkConfigMarker.Text);
    if (!packed || packed->AssemblyTotalBytes <= 0) return {GLYPHWORK_DISK_COUNT, GLYPHWORK_ASSEMBLY_TOTAL_BYTES};
    return *packed;
}

}  // namespace

void SetBuiltInConfig() {
    const TSetupConfigValues packed = PackedValues();
    Config.GradientTo = GLYPHWORK_GRADIENT_TO;
    Config.TitleColor = GLYPHWORK_TITLE_COLOR;
    Config.DiskCount = packed.DiskCount;
    Config.AssemblyTotalBytes = packed.AssemblyTotalBytes;
}
