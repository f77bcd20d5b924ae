#pragma once

#include "IListPage.h"

#include <optional>

// The keys of the list grids: the key alone decides (Shift, Ctrl and Alt are ignored), and only
// the actions a page offers have a key there (no "P" on the deceased list, no "L" on the tenants).
class CGridKeys {
public:
    // The action of a key on a page's grid, none for keys the grid leaves alone.
    static std::optional<GridAction> actionFor(ListPageId page, int key);
};
