/*
 * Picks the print output by the page's list kind: contracts and two of the lists go to
 * TFTlacoveMenu with the pop-up position, while grave places pass one ready request straight to
 * TFTlacoveZostavy.
 */
#include "CListPrintCommand.h"

#include "CGlobalVar.h"
#include "CListPage.h"
#include "CTlacovePoziadavky.h"
#include "TFTlacoveMenu.h"
#include "TFTlacoveZostavy.h"

void CListPrintCommand::run(const CListPage &page, const QSqlDatabase &db, QWidget *parent, bool oznPredUkonObd,
                            const QPoint &pos)
{
    switch (page.kind()) {
    case ListKind::Zmluva: {
        const QVariant id = page.currentId();
        // A contract menu is built for one record, so without a valid current ID nothing pops up.
        if (!id.isValid())
            return;
        const QDateTime clock = CGlobalVar::instance().GerverTime();
        // When GerverTime gives no valid time, the local clock stands in, so the menu gets a date
        // either way.
        TFTlacoveMenu::zmluvy(db, parent, id.toLongLong(), oznPredUkonObd,
                              clock.isValid() ? clock : QDateTime::currentDateTime(), pos);
        return;
    }
    case ListKind::HrobMiesta: {
        const CTlacovaPoziadavka r = CTlacovePoziadavky::hroboveMiesta();
        TFTlacoveZostavy::tlac(db, parent, r.indicator, r.caption, r.zoznamValues());
        return;
    }
    case ListKind::Zosnuly: TFTlacoveMenu::zoznam(db, parent, CTlacovePoziadavky::menuZosnulych(), pos); return;
    case ListKind::PlatobneUdaje: TFTlacoveMenu::zoznam(db, parent, CTlacovePoziadavky::menuPlatieb(), pos); return;
    case ListKind::Najomnik: return; // the tenant list has no print
    }
}
