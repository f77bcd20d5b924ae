#include "../ClerkBehindProxy.h"
#include "CFormulare.h"
#include "CKolvaryException.h"
#include "CListy.h"
#include "CRtfReader.h"
#include "CTagFiller.h"
#include "CTlacoveParametre.h"
#include "EventWait.h"
#include "ModalDriver.h"
#include "../ServerHold.h"
#include "OrganisationDbTest.h"
#include "QtPrinters.h"
#include "TFTlacoveZostavy.h"

#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Contracts whose current lease periods end around the clock of 15.06.2024 10:00, with a lead time of
// 4 months.
class Notices : public OrganisationDbTest {
protected:
    const QDateTime now{QDate(2024, 6, 15), QTime(10, 0)};

    void fillOrganisation() override
    {
        insert("tbOrganizacia", {{"ID", 1}, {"Obec", u"Kolváry"_s}, {"Ulica", u"Hlavná"_s}, {"SupisneCislo", 1}, {"PSC", "90001"}});
        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", u"Sever"_s}});
        insert("Cintorin", {{"ID", 2}, {"Cislo", 2}, {"Nazov", u"Juh"_s}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "J"}, {"Popis", "Jednohrob"}});
        insert("TypHrobov", {{"ID", 2}, {"Typ", "D"}, {"Popis", "Dvojhrob"}});
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", u"Ján Novák"_s}, {"Titul", u"Ing."_s}, {"Ulica", u"Dlhá"_s},
                            {"SupisneCislo", 5}, {"PSC", "94901"}, {"Obec", "Nitra"}});
        const QDate today = now.date();
        const struct {
            const char *cislo;
            QDate end;
        } contracts[] = {
            {"vcera", today.addDays(-1)},          {"dnes", today},
            {"pred-mesiacom", today.addMonths(-1)}, {"o-4-mesiace", today.addMonths(4)},
            {"o-4-mesiace-a-den", today.addMonths(4).addDays(1)},
        };
        int id = 0;
        for (const auto &c : contracts) {
            ++id;
            contract(id, c.cislo, 1, 100 + id, QDate(2000, 1, 1));
            period(100 + id, id, QDate(2000, 1, 1), c.end, QDate(2000, 1, 1), 10, 100, std::nullopt, 100);
            place(id, 1, "A", "1", id, "J", id);
        }
        // Ended last year, two places of different types: a letter per row of the statement.
        contract(9, "dve-miesta", 1, 109, QDate(2000, 1, 1));
        period(109, 9, QDate(2000, 1, 1), QDate(2023, 3, 1), QDate(2000, 1, 1), 10, 100, std::nullopt, 100);
        place(10, 1, "B", "1", 1, "J", 9);
        place(11, 1, "B", "1", 2, "D", 9);
        // An ended contract is never noticed.
        contract(12, "ukoncena", 1, 112, QDate(2000, 1, 1), QDate(2020, 1, 1));
        period(112, 12, QDate(2000, 1, 1), today.addDays(-1), QDate(2000, 1, 1), 10, 100, std::nullopt, 100);
        place(12, 2, "C", "1", 1, "J", 12);
        const QString tpl = u"{\\rtf1 #cisloZmluvy#|#menoNajomca#|#adresaNajom#|#prenajateDo#|#hroboveMiesta#|#adresaOrganizacia#}"_s;
        SqlStatement(u"UPDATE tbEditedFormular SET rtf = ? WHERE groupf IN (2, 3) AND selected = ?"_s, {tpl, true}).exec(db);
    }

    QStringList letters(const QString &indicator)
    {
        const CListy::Vysledok r = CListy::priprav(db, indicator, 0, QStringList(20), std::nullopt, now);
        EXPECT_FALSE(r.odmietnuty()) << qPrintable(r.odmietnutie);
        QStringList out;
        for (qsizetype i = 0; i < r.data.dataset(1).rowCount(); ++i) {
            QTextDocument doc;
            CRtfReader::read(r.data.dataset(1).value(i, 0).toString(), doc);
            out << doc.toPlainText();
        }
        return out;
    }
    static QStringList numbers(const QStringList &letters)
    {
        QStringList out;
        for (const QString &l : letters)
            out << l.section(u'|', 0, 0);
        return out;
    }
};

TEST_P(Notices, EndedAndEndingPeriodsAreClassifiedByTheClock)
{
    const struct {
        const char *cislo;
        bool notice, reminder;
    } table[] = {
        {"vcera", true, false},       {"dnes", true, false},           {"pred-mesiacom", true, false},
        {"o-4-mesiace", false, true}, {"o-4-mesiace-a-den", false, false},
    };
    const QStringList notices = numbers(letters(u"allOznamenieUplynutieObdobie"_s));
    const QStringList reminders = numbers(letters(u"allUpozornenieUplinutieObdobie"_s));
    for (const auto &row : table) {
        EXPECT_EQ(notices.contains(QString::fromLatin1(row.cislo)), row.notice) << row.cislo;
        EXPECT_EQ(reminders.contains(QString::fromLatin1(row.cislo)), row.reminder) << row.cislo;
    }
    EXPECT_FALSE(notices.contains(u"ukoncena"_s));
    // Two places of different types: two notices in the run for all, one when printed alone.
    EXPECT_EQ(notices.count(u"dve-miesta"_s), 2);
    QStringList p(20);
    p[0] = u"dve-miesta"_s;
    p[8] = u"Ján Novák"_s;
    EXPECT_EQ(CListy::priprav(db, u"OznamenieUplynutieObdobie"_s, 9, p, std::nullopt, now).data.dataset(1).rowCount(), 1);
    // A letter printed alone whether or not its period has ended.
    p[0] = u"o-4-mesiace-a-den"_s;
    const qint64 id = scalar(u"SELECT ID FROM Zmluva WHERE Cislo = ?"_s, {p[0]}).toLongLong();
    const CListy::Vysledok alone = CListy::priprav(db, u"OznamenieUplynutieObdobie"_s, id, p, std::nullopt, now);
    ASSERT_EQ(alone.data.dataset(1).rowCount(), 1);
}

TEST_P(Notices, LetterOfARowOfTheRunForAll)
{
    const QStringList all = letters(u"allOznamenieUplynutieObdobie"_s);
    const auto it = std::find_if(all.begin(), all.end(), [](const QString &l) { return l.startsWith(u"vcera|"_s); });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(*it, u"vcera|Ing. Ján Novák|Dlhá č. 5, 94901 Nitra|14.06.2024|Sever/A/1/1,|Kolváry, Kolváry Hlavná č. 1, 90001 Kolváry"_s) << it->toStdString();
}

TEST_P(Notices, NothingToSendGivesTheMessage)
{
    SqlStatement(u"UPDATE Zmluva SET ZmlDo = ?"_s, {QDate(2020, 1, 1)}).exec(db);
    const CListy::Vysledok n = CListy::priprav(db, u"allOznamenieUplynutieObdobie"_s, 0, QStringList(20), std::nullopt, now);
    EXPECT_EQ(n.odmietnutie, u"Nenašli sa údaje!"_s);
    const CListy::Vysledok r = CListy::priprav(db, u"allUpozornenieUplinutieObdobie"_s, 0, QStringList(20), std::nullopt, now);
    EXPECT_EQ(r.odmietnutie, u"Nenašli sa uplynuté lehoty!"_s);
    EXPECT_EQ(r.data.dataset(1).rowCount(), 0);
}

// With a progress, the run for all reads its statement on a thread of its own and tells each letter made:
// the letters are the same; a progress that says stop, while the statement is read or at a letter,
// leaves nothing made.
TEST_P(Notices, TheRunForAllTellsItsProgressAndStopsWhenItSaysSo)
{
    const auto run = [&](const CReportDocument::Progress &progress) {
        return CListy::priprav(db, u"allOznamenieUplynutieObdobie"_s, 0, QStringList(20), std::nullopt, now, progress);
    };
    const CListy::Vysledok plain = run({});
    const qsizetype n = plain.data.dataset(1).rowCount();
    ASSERT_GT(n, 2);
    QList<int> told;
    const CListy::Vysledok kept = run([&](int made) {
        told << made;
        return true;
    });
    EXPECT_FALSE(kept.zastavene);
    ASSERT_EQ(kept.data.dataset(1).rowCount(), n);
    for (qsizetype i = 0; i < n; ++i)
        EXPECT_EQ(kept.data.dataset(1).value(i, 0), plain.data.dataset(1).value(i, 0)) << i;
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), n - 1);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));

    for (const int stopAt : {0, 2}) {
        const CListy::Vysledok stopped = run([&](int made) { return made < stopAt; });
        EXPECT_TRUE(stopped.zastavene) << stopAt;
        EXPECT_FALSE(stopped.odmietnuty()) << stopAt;
        EXPECT_EQ(stopped.data.dataset(1).rowCount(), 0) << stopAt;
    }
}

// The run for all reads its template once and fills each letter in a copy of it: every stored template,
// filled with lines, a table and a first-only value, gives the very RTF of the template read for the letter.
TEST_P(Notices, ALetterFilledInACopyOfTheTemplateIsTheLetterOfTheTemplateRead)
{
    QSqlQuery forms = run(u"SELECT formularMeno, rtf FROM tbEditedFormular ORDER BY ID"_s);
    int compared = 0;
    while (forms.next()) {
        const QString name = forms.value(0).toString(), rtf = forms.value(1).toString();
        if (rtf.isEmpty())
            continue;
        SCOPED_TRACE(name.toStdString());
        QTextDocument form;
        CRtfReader::loadText(rtf, form);
        CTagFiller::Values values;
        static const QRegularExpression tag(u"#(\\w+)#"_s);
        int n = 0;
        for (auto it = tag.globalMatch(form.toPlainText()); it.hasNext();) {
            const QString t = it.next().captured(1);
            CTagFiller::Value v = CTagFiller::plain(u"%1 – riadok\nďalší riadok"_s.arg(t));
            if (++n % 3 == 0)
                v.table = CTagFiller::Table{{60, 120}, {{u"A/1/1"_s, u"Jednohrob"_s}, {u"spolu"_s}}};
            v.firstOnly = n % 4 == 0;
            values.insert(t, v);
        }
        EXPECT_EQ(CListy::vypln(form, values), CListy::vypln(rtf, values));
        // A second letter from the same template: the first left it as it was.
        EXPECT_EQ(CListy::vypln(form, values), CListy::vypln(rtf, values));
        ++compared;
    }
    EXPECT_GT(compared, 3);
}

// "Prehľad" of the notices of every contract, while the server holds its statement (the contracts locked
// by another clerk's transaction): the print window shows "Pripravené listy: 0" with "Zrušiť", which
// stops the run; no letter is shown, and the stopped statement leaves the server.
TEST_P(Notices, PostgresPrintWindowStopsTheRunForAllOnZrusit)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "only the server holds a reader on a lock";
    const ProgressShownAtOnce atOnce;
    TableLockedByAnotherClerk lock(*testDb, u"Zmluva"_s);
    ASSERT_TRUE(lock.held());
    const auto waitingSessions = [&] {
        QSqlQuery q = SqlStatement(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND pid <> pg_backend_pid() AND wait_event_type = 'Lock'"_s)
                          .exec(db);
        return q.next() ? q.value(0).toInt() : -1;
    };

    TFTlacoveZostavy window(db);
    window.setParametre(u"allOznamenieUplynutieObdobie"_s, u"Oznámenie"_s, QStringList(20));
    int shown = 0;
    window.showLetter = [&](TFTlacoveZostavy &, const CTlacoveZostavy::Run &) { ++shown; };
    window.showReport = [&](const CTlacoveZostavy::Run &) { ++shown; };
    window.show();
    QString label;
    {
        ModalDriver driver;
        driver.then("QProgressDialog", [&](QWidget *w) {
            auto *progress = static_cast<QProgressDialog *>(w);
            EXPECT_TRUE(waitUntil([&] { return waitingSessions() == 1; }));
            label = progress->labelText();
            QPushButton *stop = progress->findChild<QPushButton *>();
            ASSERT_NE(stop, nullptr);
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        QTest::mouseClick(window.prehladButton(), Qt::LeftButton);
        EXPECT_TRUE(driver.done()) << driver.pending().join(u' ').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(label, u"Pripravené listy: 0"_s);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(waitUntil([&] { return waitingSessions() == 0; }));
    lock.release();
}

// The notices of every contract, made with events handled between the letters, across a loss of the
// connection after the statement kept for the places of every contract was prepared: connected again
// by the next letter, the run prepares it anew on the new session and completes with the very letters
// of a run without a loss; still lost, the run ends with the failure. Neither runs a statement of the
// lost session.
TEST_P(Notices, PostgresRunForAllAcrossALostConnection)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    const CListy::Vysledok plain = CListy::priprav(db, u"allOznamenieUplynutieObdobie"_s, 0, QStringList(20), std::nullopt, now);
    ASSERT_GT(plain.data.dataset(1).rowCount(), 3);
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "connected again" : "still lost");
        ClerkBehindProxy clerk(*testDb);
        ASSERT_TRUE(clerk.connected());
        bool lost = false;
        const auto progress = [&](int made) {
            // Two letters made: the places' statement has run on the session that is now lost.
            if (made == 2 && !lost) {
                lost = true;
                EXPECT_TRUE(clerk.lose());
                if (back)
                    EXPECT_TRUE(clerk.reconnect()) << clerk.dm.lastConnectError().toStdString();
            }
            return true;
        };
        const auto run = [&] {
            return CListy::priprav(clerk.dm.getAdsConnection(), u"allOznamenieUplynutieObdobie"_s, 0, QStringList(20),
                                   std::nullopt, now, progress);
        };
        if (!back) {
            EXPECT_THROW(run(), std::exception);
            EXPECT_TRUE(lost);
            continue;
        }
        CListy::Vysledok r;
        try {
            r = run();
        } catch (const std::exception &e) {
            ADD_FAILURE() << CKolvaryException::messageOf(e).toStdString();
            continue;
        }
        EXPECT_TRUE(lost);
        EXPECT_FALSE(r.zastavene);
        ASSERT_EQ(r.data.dataset(1).rowCount(), plain.data.dataset(1).rowCount());
        for (qsizetype i = 0; i < r.data.dataset(1).rowCount(); ++i)
            EXPECT_EQ(r.data.dataset(1).value(i, 0), plain.data.dataset(1).value(i, 0)) << i;
    }
}

KOLVARY_BOTH_ENGINES(Notices);

} // namespace
