#pragma once

// Where each placeholder page sits in the menu. The real libraries decide this themselves;
// for the placeholders it is kept in this one table.

namespace PageKit {

struct PageEntry {
    const char *className;
    const char *area;   // "CoreArea", "MonitorArea" or "SettingArea"
    const char *group;  // source text of the home group; empty for a top-level page
    const char *title;  // source text of the page title
};

// The entry of a class, or null when the class is not in the table.
const PageEntry *pageEntry(const char *className);

// Every entry, in the order the registry creates the pages.
const PageEntry *pageEntries(int *count);

} // namespace PageKit
