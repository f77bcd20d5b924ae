#include "CGravePlacePicker.h"

#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

QList<CGravePlacePicker::Place> CGravePlacePicker::freePlaces(TDMDefault &dm, const QList<qint64> &excludedIds)
{
    try {
        QList<Place> out;
        QSqlQuery q = dm.getDataSet(CSQLCommand::selectHroboveMiestaByWithOutZmluva(excludedIds));
        while (q.next())
            out << Place{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString()};
        return out;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFHroboveMiestaAll.openDB"));
    }
}

int CGravePlacePicker::freeCount(TDMDefault &dm, const QList<qint64> &excludedIds)
{
    return static_cast<int>(freePlaces(dm, excludedIds).size());
}

int CGravePlacePicker::search(const QList<Place> &places, const QString &cintorin, const QString &sekcia,
                              const QString &rad, const QString &cislo)
{
    const qint64 number = cislo.trimmed().toLongLong();
    for (int i = 0; i < places.size(); ++i) {
        const Place &p = places.at(i);
        if (p.cintorinCislo == cintorin.trimmed() && p.hrobSekcia.startsWith(sekcia, Qt::CaseInsensitive)
            && p.hrobRad.startsWith(rad, Qt::CaseInsensitive) && p.hrobCislo.toLongLong() == number)
            return i;
    }
    return -1;
}
