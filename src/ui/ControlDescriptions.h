// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

namespace pendrel::ui {

// What a control is for, as a person reads it rather than by its designed name.
enum class ControlRole {
    Input,   // something the user sets
    Result,  // a figure the page computes: selectable, copyable, announced when it changes
    Display, // shown but neither set nor computed (the pan sweep)
};

// One control of a page, found by its objectName.
struct ControlDescription {
    std::string_view name = {};   // the control's objectName
    std::string_view label = {};  // its line's label in a copied page: "Half note"
    std::string_view unit = {};   // appended to the text in a copied page, unless the text ends with it
    std::string_view spoken = {}; // its accessible name: "Half note delay, milliseconds"
    ControlRole role = ControlRole::Input;
    bool copied = true; // a line of its own in a copied page (a tempo's spin button and track
                        // bar repeat its edit, so only the edit is copied)
    // A label on the same page whose text is the unit, where the unit follows a setting.
    std::string_view unitFrom = {};
    // A longer explanation, read after the name.
    std::string_view description = {};
};

// One page's inputs and results, in the order a copied page lists them.
struct PageDescription {
    std::string_view sheet; // the page's objectName
    std::span<const ControlDescription> controls;
};

// Every page with inputs or results.
std::span<const PageDescription> pageDescriptions();

const PageDescription* describePage(std::string_view sheet);
const ControlDescription* describeControl(const PageDescription& page, std::string_view name);

} // namespace pendrel::ui
