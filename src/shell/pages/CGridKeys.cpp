/*
 * Maps a pressed key to the action a list page offers, from the page and the key alone and with no
 * state kept.
 */
#include "CGridKeys.h"

#include <Qt>

std::optional<GridAction> CGridKeys::actionFor(ListPageId page, int key)
{
    const bool contracts = page == ListPageId::Zmluva;
    const bool places = page == ListPageId::HrobMiesto;
    switch (key) {
    case Qt::Key_E:
        return GridAction::Edit;
    case Qt::Key_P:
        if (contracts || places)
            return GridAction::Add;
        break;
    case Qt::Key_V:
        // On the other pages the break leads to the empty result, so V does nothing there.
        if (contracts)
            return GridAction::Terminate;
        break;
    case Qt::Key_Delete:
        return GridAction::Delete;
    case Qt::Key_T:
        return GridAction::ChooseSort;
    case Qt::Key_H:
        return GridAction::ShowSearch;
    case Qt::Key_L:
        if (page != ListPageId::Najomnik)
            return GridAction::Print;
        break;
    default:
        break;
    }
    return std::nullopt;
}
