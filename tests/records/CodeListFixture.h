#pragma once

#include "CDbSchema.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

// An organisation database on either engine with the data module connected to it, as the code-list
// windows use it. The home folder (message texts, script log) is set up once for the test program.
class CodeListTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString &sql, const QVariantList &values = {}) { SqlStatement(sql, values).exec(db); }
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }
    // Inserting a rate of this euro text fails (a fault in the middle of a save); allowed again by
    // allowRates().
    void failRatesOf(const QString &eur);
    void allowRates();
    // A second data module on the same database: another user.
    std::unique_ptr<TDMDefault> connectOther();

    std::unique_ptr<TDMDefault> dm;

private:
    std::unique_ptr<TDMDefault> connect();
};

// Readable QStrings in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The message text of the catalogue shipped with the program.
QString message(int n);
