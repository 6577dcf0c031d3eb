// A distribution packed with a product description: its names and texts replace the built-in
// ones in the configuration and the distribution's names before anything uses them.
#pragma once

// Reads the description in front of the running file's checksum block, if there is one, and
// applies it. A damaged one is left alone here: the catalogue's check refuses it in its own words
// before anything is installed.
void ApplyPackedProduct();
