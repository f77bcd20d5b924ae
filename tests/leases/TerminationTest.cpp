#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CSqlCatalogueBase.h"
#include "CUsersConsolWindowText.h"
#include "CVypovedSession.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFVypoved.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using Reason = CVypovedSession::Reason;

namespace {

// Contract 1 (tenant 1, from 01.03.2010) holds two grave places at cemetery 7: place 10 with two deceased
// and place 11 with one, the second carrying a picture. Contract 2 has no grave place. Contract 3 is
// terminated already (notice 5, cancellation of the places). The main window holds the locks on the
// contract and tenant it opens the window for; the fixture takes them for contract 1.
class Termination : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Prvý'), (2, 'Druhý'), (3, 'Tretí')"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (1, '1/2010', 1, ?), (2, '2/2011', 2, ?)"_s,
             {QDate(2010, 3, 1), QDate(2011, 5, 2)});
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd, ZmlDo) VALUES (3, '3/2012', 3, ?, ?)"_s,
             {QDate(2012, 1, 1), QDate(2020, 1, 1)});
        exec(u"INSERT INTO Vypoved (ID, ZmlID, Dovod, DovodInt) VALUES (5, 3, 'Zrušené', 0)"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, Poznamka, PocetPochov, "
             "ZmluvaID, LehotaID) VALUES (10, 7, 'A', '1', 4, 'H1', 'pri bráne', 2, 1, 40), (11, 7, 'A', '1', 5, 'H2', NULL, 1, 1, 40), "
             "(12, 7, 'B', '2', 1, 'H1', NULL, 1, 3, NULL)"_s);
        exec(u"UPDATE HroboveMiesta SET hrobPicture = ? WHERE ID = 11"_s, {QByteArray("\x89PNG\0pic", 8)});
        exec(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, DatumUmrtia, HroboveMiestoID) VALUES "
             "(20, 'Ján', 'Novák', ?, 10), (21, 'Mária', 'Nováková', ?, 10), (22, 'Peter', 'Kráľ', ?, 11)"_s,
             {QDate(1990, 1, 2), QDate(1995, 6, 7), QDate(2001, 8, 9)});
        ASSERT_TRUE(dm->lockRecords(1, u"Zmluva"_s));
        ASSERT_TRUE(dm->lockRecords(1, u"Najomnik"_s));
    }
    qint64 count(const QString &sql, const QVariantList &values = {}) { return scalar(sql, values).toLongLong(); }
    QString zmlDo(int id)
    {
        const QVariant v = scalar(u"SELECT ZmlDo FROM Zmluva WHERE ID = ?"_s, {id});
        return v.isNull() ? QString() : CSqlCatalogueBase::parseDate(v.toString()).toString(u"dd.MM.yyyy"_s);
    }
    // Every place without a contract with its deceased, as "cemetery/section/row/number type: names".
    QStringList copies()
    {
        QStringList out;
        QSqlQuery q = SqlStatement(u"SELECT ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, Poznamka, PocetPochov "
                                   "FROM HroboveMiesta WHERE ZmluvaID IS NULL ORDER BY ID"_s).exec(db, false);
        while (q.next()) {
            QStringList names;
            QSqlQuery d = SqlStatement(u"SELECT Meno, Priezvisko, DatumUmrtia FROM Zosnuly WHERE HroboveMiestoID = ? ORDER BY ID"_s,
                                       {q.value(0)}).exec(db, false);
            while (d.next())
                names << d.value(0).toString() + u" "_s + d.value(1).toString() + u" "_s
                             + CSqlCatalogueBase::parseDate(d.value(2).toString()).toString(u"yyyy"_s);
            out << u"%1/%2/%3/%4 %5 %6 %7: %8"_s.arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                                                    q.value(7).toString(), names.join(u", "_s));
        }
        return out;
    }
};

} // namespace

TEST(TerminationIds, NonIntegerTextStandsForNoContract)
{
    EXPECT_EQ(CVypovedSession::normalisedId(u" 42 "_s), u"42"_s);
    EXPECT_EQ(CVypovedSession::normalisedId(u"4a"_s), u"-1"_s);
    EXPECT_EQ(CVypovedSession::normalisedId(QString()), u"-1"_s);
}

TEST(TerminationChecks, EndDateIsCompletedAndNotBeforeTheStart)
{
    const QDate today(2026, 12, 13);
    const QDate start(2010, 3, 1);
    const QString bad = u"Zmluva do  "_s + CErrorText::instance().getErrorMsg(6) + u"13.12.2026 "_s;
    struct Case {
        QString typed;
        QString completed;
        QString code; // empty: passes
    } cases[] = {
        {u"5"_s, u"5.12.2026"_s, {}},
        {u"5.3"_s, u"5.3.2026"_s, {}},
        {u"1,2,2020"_s, u"1.2.2020"_s, {}},
        {u"28.02.2010"_s, u"28.02.2010"_s, u"22"_s},
        {u"01.03.2010"_s, u"01.03.2010"_s, {}},
        {u"31.02.2020"_s, u"31.02.2020"_s, u"06"_s},
        {QString(), QString(), u"06"_s},
    };
    for (const Case &c : cases) {
        QString text = c.typed;
        const CFieldCheck r = CVypovedSession::checkEndDate(text, start, today);
        EXPECT_EQ(text, c.completed) << c.typed.toStdString();
        EXPECT_EQ(r.passed, c.code.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(r.code, c.code) << c.typed.toStdString();
        if (c.code == u"06"_s) {
            EXPECT_EQ(r.text(), bad);
        }
        if (c.code == u"22"_s) {
            EXPECT_EQ(r.text(), CErrorText::instance().getErrorMsg(22));
        }
    }
    const CFieldCheck reason = CVypovedSession::checkReason(QString());
    EXPECT_EQ(reason.code, u"05"_s);
    EXPECT_EQ(reason.text(), u"Dôvod "_s + CErrorText::instance().getErrorMsg(5));
    EXPECT_TRUE(CVypovedSession::checkReason(u"x"_s).passed);
}

// A new notice reserves an ID-only row, locked; closing without a save removes it and frees the lock.
TEST_P(Termination, UnusedNewNoticeLeavesNothing)
{
    auto other = newUser();
    {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(1), CVypovedSession::Opened::Ok);
        EXPECT_TRUE(s.isNewNotice());
        EXPECT_EQ(s.contract().cislo, u"1/2010"_s);
        EXPECT_EQ(s.contract().zmlOd, QDate(2010, 3, 1));
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved WHERE ID = ? AND ZmlID IS NULL AND Dovod IS NULL"_s, {s.noticeId()}), 1);
        EXPECT_TRUE(other->isLockedRecord(s.noticeId(), u"Vypoved"_s));
        EXPECT_FALSE(s.canDelete());
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved"_s), 1);
    EXPECT_FALSE(other->isLockedRecord(6, u"Vypoved"_s));
}

// A contract without grave places loads as itself, not as an empty row under another ID.
TEST_P(Termination, ContractWithoutPlacesLoadsAsItself)
{
    ASSERT_TRUE(dm->lockRecords(2, u"Zmluva"_s));
    CVypovedSession s(*dm);
    ASSERT_EQ(s.open(2), CVypovedSession::Opened::Ok);
    EXPECT_EQ(s.contract().id, 2);
    EXPECT_EQ(s.contract().cislo, u"2/2011"_s);
    EXPECT_EQ(s.contract().zmlOd, QDate(2011, 5, 2));
    s.save(true, QDate(2024, 4, 30), true, u"Odsťahovanie"_s, Reason::Other);
    EXPECT_EQ(zmlDo(2), u"30.04.2024"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID IS NULL"_s), 0);

    CVypovedSession missing(*dm);
    EXPECT_EQ(missing.open(99), CVypovedSession::Opened::Missing);
    EXPECT_EQ(missing.open(-1), CVypovedSession::Opened::Missing);
}

// "Iné" with two places makes two place rows without a contract at the same positions, each with copies
// of its own deceased; the originals stay with the ended contract. "Zrušenie hrob.miest" copies nothing.
TEST_P(Termination, OtherReasonCopiesPlacesWithTheirDeceased)
{
    struct Case {
        Reason reason;
        qint64 dovodInt;
        QStringList copies;
    } cases[] = {
        {Reason::Other, 1,
         {u"7/A/1/4 H1 pri bráne 2: Ján Novák 1990, Mária Nováková 1995"_s, u"7/A/1/5 H2  1: Peter Kráľ 2001"_s}},
        {Reason::Cancellation, 0, {}},
    };
    for (const Case &c : cases) {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(1), CVypovedSession::Opened::Ok);
        const qint64 notice = s.noticeId();
        s.save(true, QDate(2024, 5, 1), true, u"Dôvod výpovede"_s, c.reason);
        EXPECT_EQ(zmlDo(1), u"01.05.2024"_s);
        EXPECT_EQ(scalar(u"SELECT DovodInt FROM Vypoved WHERE ID = ? AND ZmlID = 1"_s, {notice}).toLongLong(), c.dovodInt);
        EXPECT_EQ(copies(), c.copies);
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = 1"_s), 2);
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID IN (10, 11)"_s), 3);
        if (c.reason == Reason::Other) {
            EXPECT_EQ(scalar(u"SELECT hrobPicture FROM HroboveMiesta WHERE ZmluvaID IS NULL AND HrobCislo = 5"_s).toByteArray(),
                      QByteArray("\x89PNG\0pic", 8));
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID IS NULL AND LehotaID IS NOT NULL"_s), 0);
        }
        s.close();
        // Back to an open contract without notice for the next case.
        exec(u"DELETE FROM Zosnuly WHERE HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID IS NULL)"_s);
        exec(u"DELETE FROM HroboveMiesta WHERE ZmluvaID IS NULL"_s);
        exec(u"DELETE FROM Vypoved WHERE ZmlID = 1"_s);
        exec(u"UPDATE Zmluva SET ZmlDo = NULL WHERE ID = 1"_s);
    }
}

// The notice, the copies and the end date go together: a save that cannot write the contract (its lock
// is not held) leaves neither the notice's text nor any copy behind.
TEST_P(Termination, FailedSaveWritesNothing)
{
    ASSERT_TRUE(dm->unlockRecords(1, u"Zmluva"_s));
    CVypovedSession s(*dm);
    ASSERT_EQ(s.open(1), CVypovedSession::Opened::Ok);
    EXPECT_THROW(s.save(true, QDate(2024, 5, 1), true, u"Dôvod"_s, Reason::Other), CKolvaryException);
    EXPECT_TRUE(zmlDo(1).isEmpty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved WHERE Dovod IS NOT NULL AND ZmlID = 1"_s), 0);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zosnuly"_s), 3);
}

// Deleting a notice: refused with message 1 while a position of the contract carries a copy or is leased
// under a contract without notice; otherwise the contract is open again and the notice gone.
TEST_P(Termination, DeleteFollowsThePositionRule)
{
    {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(1), CVypovedSession::Opened::Ok);
        s.save(true, QDate(2024, 5, 1), true, u"Dôvod"_s, Reason::Other);
    }
    {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(1), CVypovedSession::Opened::Ok);
        EXPECT_FALSE(s.isNewNotice());
        EXPECT_EQ(s.dovodInt(), 1);
        EXPECT_TRUE(s.canDelete());
        const CEditCheck r = s.prepareDelete();
        EXPECT_FALSE(r.passed);
        EXPECT_EQ(r.code, u"01"_s);
        EXPECT_EQ(r.text, CErrorText::instance().getErrorMsg(1));
        EXPECT_FALSE(s.deleteNotice().passed);
        EXPECT_EQ(zmlDo(1), u"01.05.2024"_s);
    }

    // Contract 3 ended by cancellation: its place is free to reopen until another open contract takes it.
    ASSERT_TRUE(dm->lockRecords(3, u"Zmluva"_s));
    exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID) VALUES (4, '4/2021', 2)"_s);
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES (50, 7, 'B', '2', 1, 4)"_s);
    {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(3), CVypovedSession::Opened::Ok);
        EXPECT_EQ(s.prepareDelete().code, u"01"_s);
    }
    exec(u"DELETE FROM HroboveMiesta WHERE ID = 50"_s);
    {
        CVypovedSession s(*dm);
        ASSERT_EQ(s.open(3), CVypovedSession::Opened::Ok);
        EXPECT_TRUE(s.prepareDelete().passed);
        EXPECT_TRUE(s.deleteNotice().passed);
    }
    EXPECT_TRUE(zmlDo(3).isEmpty());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved WHERE ID = 5"_s), 0);
    EXPECT_FALSE(scalar(u"SELECT ModifyDate FROM HroboveMiesta WHERE ID = 12"_s).isNull());
}

// The contract is reopened only while the notice is still held: a notice whose lock went to another user
// stays, and so does the contract's end date.
TEST_P(Termination, DeleteChecksTheNoticeLockFirst)
{
    ASSERT_TRUE(dm->lockRecords(3, u"Zmluva"_s));
    CVypovedSession s(*dm);
    ASSERT_EQ(s.open(3), CVypovedSession::Opened::Ok);
    ASSERT_TRUE(s.prepareDelete().passed);
    ASSERT_TRUE(dm->unlockRecords(5, u"Vypoved"_s));
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(5, u"Vypoved"_s));
    const CEditCheck r = s.deleteNotice();
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.code, u"53"_s);
    EXPECT_EQ(zmlDo(3), u"01.01.2020"_s);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved WHERE ID = 5"_s), 1);
}

// A notice another user holds is not opened, and nothing is left held.
TEST_P(Termination, NoticeHeldByAnotherUserIsRefused)
{
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(5, u"Vypoved"_s));
    CVypovedSession s(*dm);
    EXPECT_EQ(s.open(3), CVypovedSession::Opened::NoticeLocked);
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved"_s), 1);
}

// The window: a new notice typed and saved with "Iné" ends the contract and copies its places; the stored
// notice then opens with both reason buttons disabled and "Vymazať" enabled.
TEST_P(Termination, WindowSavesNewNoticeAndShowsStoredOne)
{
    {
        TFVypoved w(*dm);
        w.setZmluvaID(u"1"_s);
        w.openDB();
        EXPECT_EQ(w.cislo()->text(), u"1/2010"_s);
        EXPECT_EQ(w.zmlOd()->text(), u"01.03.2010"_s);
        EXPECT_FALSE(w.vymazat()->isEnabled());
        EXPECT_TRUE(w.ine()->isChecked());
        EXPECT_TRUE(w.zrusenie()->isEnabled());

        w.zmlDo()->setText(u"1.4.2009"_s);
        w.dovod()->setPlainText(u"Nezáujem"_s);
        QStringList shown;
        {
            ModalDriver driver;
            driver.then("TFErrorMsg", [&](QWidget *m) {
                shown << static_cast<TFErrorMsg *>(m)->labelText();
                m->close();
            });
            EXPECT_FALSE(w.save());
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.at(0).startsWith(CErrorText::instance().getErrorMsg(22)));
        EXPECT_TRUE(zmlDo(1).isEmpty());

        w.zmlDo()->setText(u"2.4.2024"_s);
        w.resize(460, 360);
        EXPECT_TRUE(w.save());
    }
    EXPECT_EQ(zmlDo(1), u"02.04.2024"_s);
    EXPECT_EQ(copies().size(), 2);

    TFVypoved w(*dm);
    w.setZmluvaID(1);
    w.openDB();
    EXPECT_EQ(w.zmlDo()->text(), u"02.04.2024"_s);
    EXPECT_EQ(w.dovod()->toPlainText(), u"Nezáujem"_s);
    EXPECT_TRUE(w.ine()->isChecked());
    EXPECT_FALSE(w.ine()->isEnabled());
    EXPECT_FALSE(w.zrusenie()->isEnabled());
    EXPECT_TRUE(w.vymazat()->isEnabled());
}

// Closing after a change asks text 10; "No" closes without writing and gives the reserved row back.
TEST_P(Termination, WindowCloseWithoutSavingWritesNothing)
{
    {
        TFVypoved w(*dm);
        w.setZmluvaID(u"1"_s);
        w.openDB();
        w.show();
        w.dovod()->setPlainText(u"Niečo"_s);
        QString asked;
        ModalDriver driver;
        driver.then("CQuestionDialog", [&](QWidget *m) {
            auto *q = static_cast<CQuestionDialog *>(m);
            asked = q->text();
            q->button(CQuestionDialog::Answer::No)->click();
        });
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(asked, CUsersConsolWindowText::getText(10) + u"?"_s);
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Vypoved"_s), 1);
    EXPECT_TRUE(zmlDo(1).isEmpty());
}

KOLVARY_BOTH_ENGINES(Termination);
