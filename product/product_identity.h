/* Who makes the product and which version it is: read by the version resources of the setup
   program, the product and its uninstaller, so the three always agree. Plain C preprocessor
   definitions, so the resource compiler can read them too. */
#ifndef GLYPHWORK_PRODUCT_IDENTITY_H
#define GLYPHWORK_PRODUCT_IDENTITY_H

#define GLYPHWORK_PRODUCT_NAME "Glyphwork"
#define GLYPHWORK_PUBLISHER "Tallowbeck Type Foundry"
#define GLYPHWORK_COPYRIGHT "(c) 2026 Tallowbeck Type Foundry"

/* The version as the resource compiler's four numbers and as text. */
#define GLYPHWORK_VERSION_NUMBERS 1, 0, 0, 0
#define GLYPHWORK_VERSION_TEXT "1.0.0.0"

#endif
