#include "CDbFunctions.h"
#include "CListCopy.h"
#include "CService.h"
#include "CSqlDialect.h"
#include "OrganisationDbTest.h"

#include <QSet>
#include <memory>

namespace {

const char *const kSections[] = {"A", "a", "B10", "Č", "10", "2", "Urnová stena 1", "ch", "1A", "007"};
const char *const kRows[] = {"1", "2", "10", "12", "1A", "07", "ch", "Ďalší", "3", "120"};
const char *const kSurnames[] = {"Nováková", "Novák", "Čierny", "Chudý", "Cibuľa", "Šimko", "Horváth", "ábel", "Richter", "Žiak", "zeman", "Ďurica", "Hudák"};
const char *const kNames[] = {"Ján", "Jana", "Eva", "Juraj", "Čestmír", "Ľubo", "Oto", "Chrisi", "Richard"};
const char *const kTowns[] = {"Bratislava", "Banská Bystrica", "Žilina", "Čadca", "Brezno", "Chynorany"};
const double kFees[] = {100, 12.5, 125, 1.25, 0.5, 250, 10, 99.99};

// A town of a little over a thousand rows a list, so that a list is read both before and after its
// order's index exists, with values whose beginnings lie apart in the lists' orders: sections and rows
// in natural order ("2" before "10"), letters with and without accents and in either case, "ch",
// numbers whose text begins alike (1.25, 12.5, 125), dates.
class ListSearches : public OrganisationDbTest {
protected:
    static constexpr int kContracts = 1100, kPlaces = 1300, kDeceased = 1150;

    void fillTown()
    {
        exec(CSqlDialect::of(db).beginWriteTransaction());
        for (int i = 1; i <= kContracts; ++i) {
            const QString name = QString::fromUtf8(kNames[i % 9]) + QLatin1Char(' ') + QString::fromUtf8(kSurnames[i % 13]);
            const bool company = i % 10 == 0;
            insert("Najomnik", {{"ID", i},
                                {"MenoPriezvisko", company ? QStringLiteral("Kamenárstvo %1 s.r.o.").arg(i) : name},
                                {"RodCislo1", company ? QVariant() : QVariant(QStringLiteral("%1").arg(500101 + i % 300))},
                                {"RodCislo2", company ? QVariant() : QVariant(QStringLiteral("%1").arg(1000 + i))},
                                {"ICO", company ? QVariant(QStringLiteral("3612%1").arg(i, 4, 10, QLatin1Char('0'))) : QVariant()},
                                {"CisloOP", QStringLiteral("E%1").arg((i * 7919) % 1000000, 6, 10, QLatin1Char('0'))},
                                {"PSC", QStringLiteral("0%1").arg(1000 + (i * 37) % 9000)},
                                {"Obec", QString::fromUtf8(kTowns[i % 6])},
                                {"Ulica", QStringLiteral("Ulica %1").arg(i % 17)},
                                {"SupisneCislo", 1 + (i * 13) % 2500},
                                {"OrientacCislo", QString::number(1 + i % 120)}});
            const QDate from = QDate(1995, 1, 1).addDays((i * 7) % 5000);
            const QString cislo = QStringLiteral("%1/%2").arg(i).arg(1990 + i % 30);
            contract(i, cislo.toUtf8().constData(), i, i, from, i % 9 == 0 ? from.addYears(5) : QDate());
            period(i, i, from, from.addYears(10).addDays(-1), from, 10, kFees[i % 8], std::nullopt, 10.0);
            const double eur[] = {10, 12.5, 125, 1.25, 0.5, 0};
            const double skk[] = {0, 301.26, 30, 3};
            payment(i, i, from.addDays(i % 40), i % 6 == 5 ? std::nullopt : std::optional<double>(eur[i % 6]),
                    i % 4 == 0 ? std::nullopt : std::optional<double>(skk[i % 4]));
        }
        for (int i = 1; i <= kPlaces; ++i)
            place(i, 1 + i % 12, kSections[i % 10], kRows[(i / 3) % 10], 1 + i % 130, "H1",
                  i <= kContracts ? std::optional<int>(i) : std::nullopt);
        for (int i = 1; i <= kDeceased; ++i)
            insert("Zosnuly", {{"ID", i}, {"Meno", QString::fromUtf8(kNames[(i / 2) % 9])}, {"Priezvisko", QString::fromUtf8(kSurnames[i % 13])},
                               {"HroboveMiestoID", 1 + (i * 7) % kPlaces}});
        exec(QStringLiteral("COMMIT"));
    }

    // The rows that begin with the typed text, as the search column's rule reads it: a text by the field's
    // Slovak key, taken by a plain condition over the whole copy; a date by the stored value's text; a
    // number by its text as the list shows it (an amount with two decimals), whichever engine holds it.
    // Each row as the text of its values.
    QSet<QString> matching(CListCopy &l, const ListSearch &s, const QString &typed)
    {
        const DbColumnType type = l.table().field(s.field)->type;
        QString condition = QStringLiteral("1 = 1");
        QVariantList values;
        if (type == DbColumnType::Char) {
            // Taken below.
        } else if (s.test == SearchTest::Date) {
            const QString day = CService::toDate(typed).toString(QStringLiteral("yyyy-MM-dd"));
            condition = QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2) = ?").arg(s.field).arg(day.size());
            values = {day};
        }
        QSet<QString> out;
        const QStringList fields = l.fieldNames();
        const int column = l.columnOf(s.field);
        QSqlQuery q = run(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(fields.join(QStringLiteral(", ")), l.table().name(), condition), values);
        while (q.next()) {
            if (type == DbColumnType::Char) {
                const QString v = q.value(column).toString();
                // Its key begins with the typed text's (accents aside: "c" begins "Čierny"), or its first
                // letters, as many as were typed, fold alike ("Ric" begins "Richter", whose "ch" is a letter).
                const QString key = CDbFunctions::slovakSortKey(typed);
                if (q.value(column).isNull()
                    || (!CDbFunctions::slovakSortKey(v).startsWith(key) && CDbFunctions::slovakSortKey(v.left(typed.size())) != key))
                    continue;
            } else if (type == DbColumnType::Double || type == DbColumnType::Integer) {
                const QVariant v = q.value(column);
                const QString shown = type == DbColumnType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString();
                if (v.isNull() || !shown.startsWith(typed.trimmed()))
                    continue;
            }
            QStringList row;
            for (int c = 0; c < fields.size(); ++c)
                row << q.value(c).toString();
            out.insert(row.join(QLatin1Char('|')));
        }
        return out;
    }

    static QString text(const QVariantList &row)
    {
        QStringList out;
        for (const QVariant &v : row)
            out << v.toString();
        return out.join(QLatin1Char('|'));
    }

    // What a clerk types into the search field of that column: beginnings of values of the list, in
    // other cases and without accents, and texts no row begins with.
    static QStringList typedFor(const ListSearch &s, const QList<QVariantList> &listing, int column)
    {
        QStringList out;
        for (const qsizetype at : {qsizetype(0), listing.size() / 3, listing.size() / 2, listing.size() - 1}) {
            const QVariant v = listing.value(at).value(column);
            if (v.isNull())
                continue;
            QString whole;
            switch (s.test) {
            case SearchTest::Date: {
                const QDate d = v.toDate().isValid() ? v.toDate() : QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
                out << d.toString(QStringLiteral("dd.MM.yyyy")) << d.toString(QStringLiteral("d.M.yyyy"));
                continue;
            }
            case SearchTest::Number: whole = QString::number(v.toDouble(), 'f', 2); break;
            default: whole = v.toString(); break;
            }
            for (qsizetype n = 1; n <= std::min<qsizetype>(4, whole.size()); ++n)
                out << whole.left(n) << whole.left(n).toUpper() << whole.left(n).toLower();
            out << whole;
        }
        switch (s.test) {
        case SearchTest::Text: out << "ch" << "CH" << "c" << "č" << "Ric" << "RIC" << "ri" << "a" << "á" << "d" << "ď" << "1" << "0" << "Urnova" << "qx"; break;
        case SearchTest::Digits: out << "1" << "0" << "00" << "12" << "120" << "3" << "99999" << "9"; break;
        case SearchTest::Number:
            out << "1" << "1.2" << "12" << "125" << "0.5" << "3" << "99" << "-1" << "7" << "0" << "0." << "0.0" << "12.50" << "12.505" << "012"
                << "10." << "301.26" << "301.3";
            break;
        case SearchTest::Date: out << "01.01.1995" << "31.12.2099"; break;
        }
        out.removeDuplicates();
        return out;
    }
};

} // namespace

// Every search column of every list, in either direction of its order, finds the first row of the
// order whose value begins with the typed text, as a plain condition over the whole copy picks them, and
// the rows from it are the order's: on
// a copy whose order has no index of its own (read by scans), and on one rebuilt with the index of every
// order (read by seeks).
TEST_P(ListSearches, EveryColumnFindsTheFirstRowThatBeginsWithTheText)
{
    fillTown();
    for (int k = 0; k < kListCount; ++k) {
        const ListDefinition &def = ListDefinition::of(ListKind(k));
        SCOPED_TRACE(ListDefinition::pageName(ListKind(k)).toStdString());
        CListCopy scanned(db, ListKind(k));
        scanned.build();
        CListCopy indexed(db, ListKind(k));
        indexed.build();
        indexed.rebuild();
        for (int steps = 0; indexed.settle(); ++steps)
            ASSERT_LT(steps, 1000);
        for (const ListSort &sort : def.sorts) {
            const ListSearch *s = def.search(sort.searchColumnType);
            if (sort.isPosition() || !s)
                continue;
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(QStringLiteral("by %1%2").arg(s->field, descending ? QStringLiteral(" reversed") : QString()).toStdString());
                ASSERT_TRUE(scanned.sortBy(sort.code, descending));
                ASSERT_TRUE(indexed.sortBy(sort.code, descending));
                EXPECT_TRUE(indexed.isOrderIndexed());
                const QList<QVariantList> listing = indexed.rows(0, indexed.rowCount());
                ASSERT_EQ(listing.size(), indexed.rowCount());
                const int column = indexed.columnOf(s->field);
                ASSERT_GE(column, 0);
                for (const QString &t : typedFor(*s, listing, column)) {
                    SCOPED_TRACE(t.toStdString());
                    int expected = -1;
                    if (passesSearchTest(s->test, t)) {
                        const QSet<QString> rows = matching(indexed, *s, t);
                        for (int r = 0; r < listing.size() && expected < 0; ++r)
                            if (rows.contains(text(listing.at(r))))
                                expected = r;
                    }
                    EXPECT_EQ(scanned.locate(s->searchColumnType, t), expected);
                    EXPECT_EQ(indexed.locate(s->searchColumnType, t), expected);
                    // The screen from the row found (read with it where the search reads the order).
                    if (expected >= 0) {
                        EXPECT_EQ(scanned.rows(expected, 40), listing.mid(expected, 40));
                        EXPECT_EQ(indexed.rows(expected, 40), listing.mid(expected, 40));
                    }
                }
                EXPECT_FALSE(scanned.isOrderIndexed() && sort.code != def.defaultSort);
            }
        }
    }
}

KOLVARY_BOTH_ENGINES(ListSearches);
