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
    try {
        // Counted by the database: the places themselves are read only when the picker opens.
        SqlStatement count = CSQLCommand::selectHroboveMiestaByWithOutZmluva(excludedIds);
        count.sql = QStringLiteral("SELECT COUNT(*) FROM (") + count.sql + QStringLiteral(") f");
        QSqlQuery q = dm.getDataSet(count);
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFHroboveMiestaAll.openDB"));
    }
}

int CGravePlacePicker::search(const QList<Place> &places, const QString &cintorin, const QString &sekcia,
                              const QString &rad, const QString &cislo)
{
    // Only what is typed narrows the search: an empty field matches every place.
    const QString c = cintorin.trimmed(), s = sekcia.trimmed(), r = rad.trimmed(), n = cislo.trimmed();
    if (c.isEmpty() && s.isEmpty() && r.isEmpty() && n.isEmpty())
        return -1;
    bool numeric = false;
    const qint64 number = n.toLongLong(&numeric);
    if (!n.isEmpty() && !numeric)
        return -1;
    for (int i = 0; i < places.size(); ++i) {
        const Place &p = places.at(i);
        if ((c.isEmpty() || p.cintorinCislo.trimmed() == c) && p.hrobSekcia.startsWith(s, Qt::CaseInsensitive)
            && p.hrobRad.startsWith(r, Qt::CaseInsensitive) && (n.isEmpty() || p.hrobCislo.trimmed().toLongLong() == number))
            return i;
    }
    return -1;
}
