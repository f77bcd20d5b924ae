#pragma once

#include "OrganisationDbTest.h"

#include <QStringList>
#include <algorithm>
#include <string>

// An organisation database on either engine with the data module connected to it, in a fresh home.
class LeasesDbTest : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn = dm->getAdsConnection();
    }
    void TearDown() override
    {
        conn = QSqlDatabase();
        OrganisationDbTest::TearDown();
    }
    // Grave type A, 10 € a year.
    void typeA() { insert("TypHrobov", {{"ID", 1}, {"Typ", "A"}, {"Popis", "Hrob A"}, {"SadzbaEUR", "10.000"}}); }
    // Type A and the free grave place 1 (S/R/7, two burials) holding the deceased 1, Anna Stará.
    void freePlaceWithDeceased()
    {
        typeA();
        insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 1}, {"HrobSekcia", "S"}, {"HrobRad", "R"}, {"HrobCislo", 7},
                                 {"HrobTyp", "A"}, {"PocetPochov", 2}});
        insert("Zosnuly", {{"ID", 1}, {"Priezvisko", "Stará"}, {"Meno", "Anna"}, {"HroboveMiestoID", 1}});
    }
    // Every row of every table of the organisation's database, as text, in a fixed order.
    QStringList dump()
    {
        QStringList out;
        for (const DbTable &table : CDbSchema::organisationTables()) {
            QStringList rows;
            QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM ") + table.name).exec(db);
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                rows << table.name + QStringLiteral(": ") + cells.join(u'|');
            }
            std::sort(rows.begin(), rows.end());
            out << rows;
        }
        return out;
    }
    // The rows only one of two dumps holds, for a readable failure.
    static std::string difference(const QStringList &a, const QStringList &b)
    {
        QStringList out;
        for (const QString &r : a)
            if (!b.contains(r))
                out << QStringLiteral("- ") + r;
        for (const QString &r : b)
            if (!a.contains(r))
                out << QStringLiteral("+ ") + r;
        return out.join(u'\n').toStdString();
    }
    QVariant scalarOnConn(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(conn);
        return q.next() ? q.value(0) : QVariant();
    }

    TDMDefault *const dm = &addDataModule();
    QSqlDatabase conn;
};
