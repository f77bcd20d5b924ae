/*
 * Deletes the current row of a list in a fixed order: begin the list's edit, read the row,
 * prepare, ask, delete, finish the edit, then move the cursor. The preparation either refuses with
 * a text and a code or supplies the question to ask, so a refused row is never asked about. The
 * list's kind picks the matching pair of prepare and delete calls, which take their ids from the
 * row read at the start.
 */
#include "CListDeleteCommand.h"

#include "CListDeletion.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

namespace {

QString markerOf(ListKind kind)
{
    switch (kind) {
    case ListKind::Zmluva: return QStringLiteral("TFKolvary.deleteFromZmluva");
    case ListKind::HrobMiesta: return QStringLiteral("TFKolvary.deleteFromHrobMiesto");
    case ListKind::Zosnuly: return QStringLiteral("TFKolvary.deleteFromZosnuly");
    case ListKind::PlatobneUdaje: return QStringLiteral("TFKolvary.deleteFromPlatUdaje");
    case ListKind::Najomnik: return QStringLiteral("TFKolvary.deleteFromNajomnik");
    }
    return QStringLiteral("TFKolvary.delete");
}

} // namespace

void CListDeleteCommand::run(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    const ListKind kind = page.kind();
    auto edit = page.synchronizer().beginEdit(kind, kind == ListKind::HrobMiesta ? std::initializer_list<ListKind>{ListKind::Zosnuly}
                                                                                 : std::initializer_list<ListKind>{});
    if (!edit)
        return;
    // Read only after the edit has begun, because the poll that comes with it may move or remove
    // rows.
    const int row = page.currentRow();
    CListCopy *list = page.list();
    if (row < 0 || !list) {
        page.focusGrid();
        return;
    }
    QVariant neighbour;
    // Reading the row is the delete's first step: the lost connection may stop it there too.
    TFErrorMsg::runGuardedSave(markerOf(kind), [&] {
        const QVariantList values = list->rows(row, 1).value(0);
        auto field = [&](const char *name) {
            const int col = list->columnOf(QString::fromLatin1(name));
            // A column the list does not have gives 0, as does an empty value.
            return col >= 0 ? values.value(col).toLongLong() : 0;
        };
        const qint64 id = field("ID");
        CListDeletion del(dm);
        CListDeletion::Prepared prepared;
        switch (kind) {
        case ListKind::Zmluva: prepared = del.prepareZmluva(id); break;
        case ListKind::HrobMiesta: prepared = del.prepareHrobMiesto(id); break;
        case ListKind::Zosnuly: prepared = del.prepareZosnuly(); break;
        case ListKind::PlatobneUdaje: prepared = del.preparePlatUdaje(field("LehotaID")); break;
        case ListKind::Najomnik: prepared = del.prepareNajomnik(id); break;
        }
        if (!prepared.refusal.passed) {
            TFErrorMsg::showMessage(prepared.refusal.text, prepared.refusal.code, parent);
            return;
        }
        if (!CQuestionDialog::askYes(prepared.question, CQuestionDialog::Kind::Confirmation, parent))
            return;
        // The neighbour is chosen before the delete and the cursor only moves once it succeeded.
        const int count = page.listRowCount();
        int next = row;
        // With 5 rows and the cursor on row 2, the tenants go on to row 3 and the other lists back
        // to row 1. At the edge the other side is taken: from row 4 to 3 for tenants, from row 0
        // to 1 elsewhere.
        if (count > 1)
            next = kind == ListKind::Najomnik ? (row + 1 < count ? row + 1 : row - 1) : (row > 0 ? row - 1 : row + 1);
        // The id is kept, not the row number, since rows shift once one is deleted.
        const QVariant nextId = list->rows(next, 1).value(0).value(list->columnOf(QStringLiteral("ID")));
        CEditCheck done;
        switch (kind) {
        case ListKind::Zmluva: done = del.deleteZmluva(id, field("NajomnikID")); break;
        case ListKind::HrobMiesta: done = del.deleteHrobMiesto(id); break;
        case ListKind::Zosnuly: done = del.deleteZosnuly(id, field("HroboveMiestoID")); break;
        case ListKind::PlatobneUdaje: done = del.deletePlatUdaje(id, field("LehotaID")); break;
        case ListKind::Najomnik: done = del.deleteNajomnik(id); break;
        }
        if (!done.passed) {
            TFErrorMsg::showMessage(done.text, done.code, parent);
            return;
        }
        neighbour = nextId;
    }, parent);
    // A refusal or a No leaves only the lambda, so the edit is finished and the grid focused then
    // too; the neighbour stays invalid and the cursor where it was.
    edit.finish();
    page.focusGrid();
    if (neighbour.isValid())
        page.locateId(neighbour);
}
