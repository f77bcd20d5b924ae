#pragma once

#include "CDbSchema.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>

// An organisation database on either engine with the program's data module connected to it, a home
// folder holding the message texts, one cemetery and two grave types.
class RecordsFixture : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("KOLVARY_HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("CSV"));
        QFile::copy(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"),
                    home.filePath(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        CDbSchema::createOrganisationDatabase(db);
        dm = connect();
        exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 7, 'Mestský cintorín', 'Hlavná 1')");
        exec("INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaEUR) VALUES (1, 'J', 'Jednohrob', '10.000')");
        exec("INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaEUR) VALUES (2, 'D', 'Dvojhrob', '20.000')");
    }
    void TearDown() override
    {
        others.clear();
        dm.reset();
        EngineTest::TearDown();
    }

    // One more data module on the same database: another user.
    std::unique_ptr<TDMDefault> connect()
    {
        const bool local = GetParam() == DbEngine::SQLite;
        const QString target = local ? testDb->databaseName()
                                     : QStringLiteral("%1:%2/%3")
                                           .arg(TestDatabase::pgHost())
                                           .arg(TestDatabase::pgPort())
                                           .arg(testDb->databaseName());
        auto m = std::make_unique<TDMDefault>();
        m->setConnectToDefDB(target, local ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote,
                             TestDatabase::pgUser(), QString());
        return m;
    }
    TDMDefault &otherUser()
    {
        others.push_back(connect());
        return *others.back();
    }

    void exec(const QString &sql, const QVariantList &values = {}) { SqlStatement(sql, values).exec(db); }
    qint64 count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(db, false);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    QSqlRecord row(const QString &table, qint64 id)
    {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id}).exec(db, false);
        return q.next() ? q.record() : QSqlRecord();
    }
    void place(qint64 id, const QString &sekcia, const QString &rad, qint64 cislo, const QVariant &zmluvaId = {},
               const QString &typ = QStringLiteral("J"))
    {
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID)"
             " VALUES (?, 7, ?, ?, ?, ?, ?)",
             {id, sekcia, rad, cislo, typ.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(typ),
              zmluvaId.isValid() ? zmluvaId : QVariant(QMetaType::fromType<qint64>())});
    }
    void deceased(qint64 id, qint64 placeId, const QString &priezvisko, const QString &meno)
    {
        exec("INSERT INTO Zosnuly (ID, Priezvisko, Meno, NarodRok, PSC, Obec, UmrtRok, UlozenRok, HroboveMiestoID)"
             " VALUES (?, ?, ?, '1920', '90301', 'Senec', '1990', '1990', ?)",
             {id, priezvisko, meno, placeId});
    }

    // Grave place 10 (cemetery 7, A/1/5) with its two recorded deceased, 100 and 101.
    void placeWithTwoDeceased()
    {
        place(10, "A", "1", 5);
        deceased(100, 10, "Nováková", "Mária");
        deceased(101, 10, "Novák", "Ján");
    }

    QTemporaryDir home;
    std::unique_ptr<TDMDefault> dm;
    std::vector<std::unique_ptr<TDMDefault>> others;
};
