/*
 * Turns a list page's action into a modal editing window for its current row. run() matches the
 * page's kind with the action and hands over to one helper per list, or to terminate() for
 * contracts. Each of these first asks the page's synchronizer for an edit, takes the row's key,
 * obtains any locks needed here and then runs the window. The edit ends before the grid gets the
 * focus back, and the locks live in a local object that outlasts the window.
 */
#include "CListEditCommand.h"

#include "CListActionLocks.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"
#include "TFAddHroboveMiesto.h"
#include "TFErrorMsg.h"
#include "TFNajomnikEdit.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFVypoved.h"
#include "TFZosnuly.h"

#include <QSqlQuery>

namespace {

// Returns 0 when there is no current row or no model, and also when the field is null or not a
// number, so callers test for an ID above 0.
qint64 currentValue(const CListPage &page, const char *field)
{
    const int row = page.currentRow();
    return row >= 0 && page.model() ? page.model()->value(row, QString::fromLatin1(field)).toLongLong() : 0;
}

// Hands back the check's result, so a caller can ask for a lock, report its refusal and decide
// whether to go on in a single condition.
bool showRefusal(const CEditCheck &check, QWidget *parent)
{
    if (!check.passed)
        TFErrorMsg::showMessage(check.text, check.code, parent);
    return check.passed;
}

// The contract editor writes back the grave places and deceased it loaded when it saves, so a place on
// a contract, or a deceased in such a place, is edited from a list only while this clerk holds the
// contract too: not while another clerk has it open, and it cannot be opened meanwhile.
CEditCheck lockContractOfPlace(CListActionLocks &locks, TDMDefault &dm, qint64 placeId)
{
    qint64 zmluvaId = 0;
    {
        // The inner block destroys the query before the lock is requested. With no row found,
        // zmluvaId stays 0.
        QSqlQuery q = dm.getDataSet(CSQLCommand::getZmluvaIDByHroboveMiestoID(placeId));
        if (q.next())
            zmluvaId = q.value(0).toLongLong();
    }
    // A place without a contract has nothing to lock, which counts as passed.
    if (zmluvaId <= 0)
        return CEditCheck::ok();
    return locks.lock(zmluvaId, QStringLiteral("Zmluva"), QStringLiteral("Zmluva-%1-").arg(zmluvaId));
}

// Adding (no current row needed) or editing the current grave place; the deceased list pauses too,
// since the window edits the place's deceased as well.
void gravePlace(CListPage &page, TDMDefault &dm, QWidget *parent, bool add)
{
    if (auto edit = page.synchronizer().beginEdit(ListKind::HrobMiesta, {ListKind::Zosnuly}, add)) {
        // Read after beginEdit, unlike in terminate(), so this is the row that is current once the
        // edit has begun.
        const qint64 id = add ? -1 : currentValue(page, "ID");
        // Declared outside the guarded call, so that a lock taken inside it is still held while
        // the window runs.
        CListActionLocks locks(dm);
        bool free = true;
        if (!add && id > 0)
            TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.editHroboveMiesto"), [&] {
                free = showRefusal(lockContractOfPlace(locks, dm, id), parent);
            }, parent);
        if (free && (add || id > 0)) {
            TFAddHroboveMiesto window(dm, parent);
            window.setFormKeyPreview();
            window.setHroboveMiestoID(add ? QString() : QString::number(id), !add);
            window.openDB(QStringLiteral("Order by CintorinCislo"), false);
            window.exec();
        }
    }
    page.focusGrid();
}

void deceased(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    auto edit = page.synchronizer().beginEdit(ListKind::Zosnuly);
    if (!edit)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.editZosnuly"), [&] {
        const qint64 id = currentValue(page, "ID");
        // This leaves just the lambda; finish() and the return of focus below still happen.
        if (id <= 0)
            return;
        CListActionLocks locks(dm);
        // The lock goes by the row's grave place, not by the ID of the deceased.
        if (!showRefusal(lockContractOfPlace(locks, dm, currentValue(page, "HroboveMiestoID")), parent))
            return;
        TFZosnuly window(dm, parent);
        window.setFormKeyPreview();
        window.setHroboveMiestoID(QString::number(currentValue(page, "HroboveMiestoID")), 1);
        window.setZosnID(QString::number(id));
        window.exec();
    }, parent);
    // Called explicitly because the edit object would otherwise live until the function returns,
    // after the grid has been focused.
    edit.finish();
    page.focusGrid();
}

void payment(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    auto edit = page.synchronizer().beginEdit(ListKind::PlatobneUdaje);
    if (!edit)
        return;
    const qint64 lehotaId = currentValue(page, "LehotaID");
    const qint64 id = currentValue(page, "ID");
    // The window locks the period, and writes its paid sums before giving the lock back.
    if (id > 0)
        TFPlatobneUdajeFromDBGridKolvary::editFromList(dm, lehotaId, id, parent);
    edit.finish();
    page.focusGrid();
}

void tenant(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    auto edit = page.synchronizer().beginEdit(ListKind::Najomnik);
    if (!edit)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.editNajomnik"), [&] {
        const qint64 id = currentValue(page, "ID");
        if (id <= 0)
            return;
        // Declared before the window and therefore destroyed after it, so the tenant stays locked
        // until the window is gone.
        CListActionLocks locks(dm);
        if (!showRefusal(locks.lock(id, QStringLiteral("Najomnik"), QStringLiteral("Najomnik-%1-").arg(id)), parent))
            return;
        TFNajomnikEdit window(dm, parent);
        window.setNajomnikID(id);
        window.openDB();
        window.exec();
    }, parent);
    edit.finish();
    page.focusGrid();
}

} // namespace

void CListEditCommand::terminate(CListPage &page, TDMDefault &dm, QWidget *parent,
                                 const std::function<void(qint64)> &openWindow)
{
    // The keys are those of the row the user pressed on, read before the list is polled.
    const qint64 id = currentValue(page, "ID");
    const qint64 najomnikId = currentValue(page, "NajomnikID");
    // beginEdit runs even when id is 0; the ID is tested afterwards. The edit's scope closes
    // before focusGrid().
    if (auto edit = page.synchronizer().beginEdit(ListKind::Zmluva); edit && id > 0) {
        TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.vypovedatZmluva"), [&] {
            CListActionLocks locks(dm);
            CEditCheck held = locks.lock(id, QStringLiteral("Zmluva"));
            // The tenant is tried just when the contract's lock was granted, so held carries the
            // first refusal, and that one is shown.
            if (held.passed)
                held = locks.lock(najomnikId, QStringLiteral("Najomnik"));
            // The locks go when this lambda ends, so openWindow must not return before its work is
            // done.
            if (showRefusal(held, parent))
                openWindow(id);
        }, parent);
    }
    page.focusGrid();
}

// True means that the list has this action, not that a window opened or a record changed: a
// refused lock or a missing row gives true as well.
bool CListEditCommand::run(CListPage &page, CListPage::Action action, TDMDefault &dm, QWidget *parent)
{
    using A = CListPage::Action;
    switch (page.kind()) {
    case ListKind::HrobMiesta:
        if (action != A::Pridat && action != A::Editovat)
            return false;
        gravePlace(page, dm, parent, action == A::Pridat);
        return true;
    case ListKind::Zosnuly:
        if (action != A::Editovat)
            return false;
        deceased(page, dm, parent);
        return true;
    case ListKind::PlatobneUdaje:
        if (action != A::Editovat)
            return false;
        payment(page, dm, parent);
        return true;
    case ListKind::Najomnik:
        if (action != A::Editovat)
            return false;
        tenant(page, dm, parent);
        return true;
    case ListKind::Zmluva:
        if (action != A::Vypovedat)
            return false;
        // exec() blocks until the window closes, which keeps both locks held for as long as it is
        // open.
        terminate(page, dm, parent, [&dm, parent](qint64 id) {
            TFVypoved window(dm, parent);
            window.setZmluvaID(QString::number(id));
            window.openDB();
            window.exec();
        });
        return true;
    }
    return false;
}
