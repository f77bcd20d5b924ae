#include "CContractListCommand.h"

#include "CListPage.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"

void CContractListCommand::add(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    run(page, dm, parent, true);
}

void CContractListCommand::edit(CListPage &page, TDMDefault &dm, QWidget *parent)
{
    run(page, dm, parent, false);
}

void CContractListCommand::run(CListPage &page, TDMDefault &dm, QWidget *parent, bool isNew)
{
    QVariant locate;
    if (auto edit = page.synchronizer().beginEdit(ListKind::Zmluva)) {
        QString zmlId = QStringLiteral("-1");
        QString najomnikId = QStringLiteral("-1");
        bool open = isNew;
        if (!isNew) {
            // The row is read after the first poll, which may have moved or removed it.
            const int row = page.currentRow();
            CListCopy *list = page.list();
            if (row >= 0 && list) {
                const QVariantList values = list->rows(row, 1).value(0);
                zmlId = values.value(list->columnOf(QStringLiteral("ID"))).toString();
                najomnikId = values.value(list->columnOf(QStringLiteral("NajomnikID"))).toString();
                locate = zmlId;
                open = !zmlId.isEmpty();
            }
        }
        if (open) {
            TFErrorMsg::runGuarded(isNew ? QStringLiteral("TFKolvary.addZmluva") : QStringLiteral("TFKolvary.editZmluva"), [&] {
                TFZmluva w(dm, parent);
                w.openDB(zmlId, najomnikId, QString(), isNew ? 1 : 2);
                // A refused lock was shown by the editor; it closes without being shown.
                if (!w.selfClose())
                    w.exec();
                if (w.savedContractId() > 0)
                    locate = w.savedContractId();
            }, parent);
        }
        edit.finish();
    }
    // The list as the poll left it, read again also when the list was busy.
    emit page.synchronizer().listChanged(ListKind::Zmluva);
    if (locate.isValid())
        page.locateId(locate);
    page.focusGrid();
}
