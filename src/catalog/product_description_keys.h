// The keys of a product description, shared by its two readers: the publisher's file
// (product_description_file.cpp, which only mkdist links) and the block (product_description.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "catalog/product_description.h"

// The description's keys, in the order the block stores them, and the field each sets. Files
// are given by path in the description and carried by content in the block.
enum class TDescriptionValueKind { Text, Color, Licence, Logo };
struct TDescriptionKey {
    const char* Name;
    TDescriptionValueKind Kind;
    bool Required;
    std::string TProductDescription::*Text = nullptr;  // Text and Licence
    uint32_t TProductDescription::*Color = nullptr;    // Color
};
extern const TDescriptionKey DescriptionKeys[15];

// The key of that name, or null.
const TDescriptionKey* FindDescriptionKey(const std::string& Name);

// Sets one field from its value (a file's content for the licence and the logo). Raises for a
// colour that is not #RRGGBB; every other judgement is DescriptionProblems'.
void SetDescriptionField(TProductDescription& Product, const TDescriptionKey& Key, std::string Value);

// The optional names default to the product's own.
void FillDescriptionDefaults(TProductDescription& Product);
