/*
 * Builds the pop-up menus behind the print buttons and turns a chosen item into a call of the
 * print window. For a contract, the items its state does not allow are hidden, and a click first
 * reads the values that the request's source needs. For the other lists the request carries its
 * own values, so nothing is read from the database here. No state is kept between calls: each
 * action holds its own copy of the request.
 */
#include "TFTlacoveMenu.h"

#include "CExceptionTrail.h"
#include "CKolvaryException.h"
#include "CTlacoveParametre.h"
#include "TFErrorMsg.h"
#include "TFTlacoveZostavy.h"

#include <QMenu>

using namespace Qt::StringLiterals;
using Z = CTlacovaPoziadavka::Zdroj;

namespace {

// The trail each contract print leaves when it fails.
QString marker(const QString &indicator)
{
    if (indicator == u"NajomnaZmluva"_s)
        return u"TFKolvary.tlacNajomnaZmluva"_s;
    if (indicator == u"NajomnaZmluvaSoZosnulych"_s)
        return u"TFKolvary.tlacNajomnaZmluvaSoZosnulym"_s;
    if (indicator == u"Vypoved"_s)
        return u"TFKolvary.tlacVypoved"_s;
    // The notices and the arrears letter all end here, so their failures carry the same trail.
    return u"TFKolvary.tlacOznamenieUplinutieObdobie"_s;
}

} // namespace

// The values are read before the print window exists, so a failed read is shown under the
// indicator's trail and no window opens. Of the sources, only ZmluvaBlok also brings a dataset,
// the lease periods.
void TFTlacoveMenu::tlacZmluvy(const QSqlDatabase &db, QWidget *parent, const CTlacovaPoziadavka &request, qint64 zmluvaId)
{
    QStringList values;
    std::optional<CReportDataset> dataset;
    try {
        switch (request.zdroj) {
        case Z::ZmluvaBlok:
            values = CTlacoveParametre::zmluvaBlok(db, zmluvaId);
            dataset = CTlacoveParametre::lehotyZmluvy(db, zmluvaId);
            break;
        case Z::VypovedBlok:
            values = CTlacoveParametre::vypovedBlok(db, zmluvaId);
            break;
        case Z::NedoplatokBlok:
            values = CTlacoveParametre::nedoplatokBlok(db, zmluvaId);
            break;
        case Z::Zoznam:
            values = request.zoznamValues();
            break;
        case Z::Hromadna:
            return; // the bulk printing window
        }
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, marker(request.indicator), parent);
        return;
    }
    TFTlacoveZostavy::tlac(db, parent, request.indicator, request.caption, values, std::move(dataset), zmluvaId);
}

std::unique_ptr<QMenu> TFTlacoveMenu::menuZmluvy(const QSqlDatabase &db, QWidget *parent, qint64 zmluvaId,
                                                 bool oznPredUkonObd, const QDateTime &now)
{
    // Read before the menu is built: a failure leaves through this call, and zmluvy() reports it.
    const CTlacoveParametre::MenuZmluvy shown = CTlacoveParametre::menuZmluvy(db, zmluvaId, oznPredUkonObd, now);
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(u"PM_TlacZmluva"_s);
    for (const auto &[text, request] : CTlacovePoziadavky::menuZmluvy()) {
        const QString &i = request.indicator;
        // The contract itself is offered for each contract. An indicator matched by none of these
        // tests stays hidden, so a new request in the list needs its own condition here.
        const bool visible = i == u"NajomnaZmluva"_s || (i == u"Vypoved"_s && shown.vypoved)
            || (i == u"NajomnaZmluvaSoZosnulych"_s && shown.soZosnulym)
            || (i == u"OznamenieUplynutieObdobie"_s && shown.oznamenie)
            || (i == u"upozornenieUplinutieObdobie"_s && shown.upozornenie)
            || (i == u"OznamenieONedoplatku"_s && shown.nedoplatok);
        QAction *a = menu->addAction(text);
        a->setVisible(visible);
        // The request is copied because the click comes after the loop has ended. With parent as
        // the context, the connection goes away if that widget is destroyed.
        QObject::connect(a, &QAction::triggered, parent, [db, parent, r = request, zmluvaId] { tlacZmluvy(db, parent, r, zmluvaId); });
    }
    return menu;
}

void TFTlacoveMenu::zmluvy(const QSqlDatabase &db, QWidget *parent, qint64 zmluvaId, bool oznPredUkonObd,
                           const QDateTime &now, const QPoint &pos)
{
    std::unique_ptr<QMenu> menu;
    try {
        menu = menuZmluvy(db, parent, zmluvaId, oznPredUkonObd, now);
    } catch (const std::exception &e) {
        const CKolvaryException trail = CExceptionTrail::wrapDashBeforeMarker(e, u"TFKolvary.SpeedButton_ZmluvaTlacClick"_s);
        TFErrorMsg::showMessage(trail.message(), TFErrorMsg::UnexpectedCode, parent, trail.cause());
        return;
    }
    menu->exec(pos);
}

std::unique_ptr<QMenu> TFTlacoveMenu::menuZoznamu(const QSqlDatabase &db, QWidget *parent,
                                                  const QList<std::pair<QString, CTlacovaPoziadavka>> &items)
{
    auto menu = std::make_unique<QMenu>(parent);
    for (const auto &[text, request] : items)
        QObject::connect(menu->addAction(text), &QAction::triggered, parent, [db, parent, r = request] {
            TFTlacoveZostavy::tlac(db, parent, r.indicator, r.caption, r.zoznamValues());
        });
    return menu;
}

void TFTlacoveMenu::zoznam(const QSqlDatabase &db, QWidget *parent, const QList<std::pair<QString, CTlacovaPoziadavka>> &items,
                           const QPoint &pos)
{
    // The temporary pointer lives until this statement ends, so the menu exists for as long as
    // exec() runs and is deleted right after.
    menuZoznamu(db, parent, items)->exec(pos);
}
