#include "CReportLayout.h"
#include "CSampleTown.h"
#include "ModalDriver.h"
#include "ReportOrganisation.h"
#include "TFErrorMsg.h"
#include "TFTlacoveMenu.h"
#include "TFTlacoveZostavy.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// The sample village a new user tries the program on, with the shipped report templates.
class SampleVillagePrintMenu : public ReportOrganisation {
protected:
    void fillOrganisation() override
    {
        copyShippedReports();
        CSampleTown::fill(db, CSampleTown::villageSeed, CSampleTown::village(), {u"Lumenorovo"_s, u"99999999"_s, u"599999"_s});
    }
};

// A letter the print window prepared, or the refusal it showed instead.
struct Printed {
    QString what;
    CTlacoveZostavy::Run run;
    QString refusal;
};

// Chooses "Prehľad" in the print window as a user does: for a contract, on each node of its tree (the
// contract and each amendment), otherwise once. What each press prepares goes into out.
void pressPrehlad(TFTlacoveZostavy &w, const QString &item, QList<Printed> &out)
{
    auto press = [&](const QString &what) {
        Printed p{what, {}, {}};
        bool shown = false;
        const auto keep = [&](const CTlacoveZostavy::Run &r) {
            p.run = r;
            shown = true;
        };
        w.showLetter = [keep](TFTlacoveZostavy &, const CTlacoveZostavy::Run &r) { keep(r); };
        w.showReport = keep;
        ModalDriver refusal;
        refusal.then("TFErrorMsg", [&](QWidget *e) {
            p.refusal = qobject_cast<TFErrorMsg *>(e)->labelText();
            e->close();
        });
        QTest::mouseClick(w.prehladButton(), Qt::LeftButton);
        if (!shown && p.refusal.isEmpty())
            p.refusal = u"nothing shown"_s;
        out << p;
    };
    auto *tree = w.findChild<QTreeWidget *>(u"TV_Dodatky"_s);
    if (!tree || !tree->isVisible() || tree->topLevelItemCount() == 0) {
        press(item);
        return;
    }
    // "Prehľad" builds the tree again: its nodes are found by their texts before each press.
    QStringList nodes{tree->topLevelItem(0)->text(0)};
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        nodes << tree->topLevelItem(0)->child(i)->text(0);
    for (const QString &text : std::as_const(nodes)) {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.size() != 1) {
            out << Printed{item + u" / "_s + text, {}, u"no such node"_s};
            continue;
        }
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        press(item + u" / "_s + text);
    }
}

// Every letter the contract list's print menu offers for a contract of the village prints: the menu's
// item opens the print window, "Prehľad" there (on the contract and on each amendment of its tree)
// prepares the letter, and the letter report lays it out on pages that hold the contract's number. An
// ended contract offers its termination ("Výpoveď"), which prints its notice's reason.
TEST_P(SampleVillagePrintMenu, EveryLetterTheMenuOffersPrints)
{
    QWidget parent;
    const QDateTime now = QDateTime::currentDateTime();
    std::map<QString, int> printedOf;
    int refused = 0;
    QSqlQuery contracts = run(u"SELECT zm.ID, zm.Cislo, vp.Dovod FROM Zmluva zm LEFT JOIN Vypoved vp ON vp.ZmlID = zm.ID "
                              "ORDER BY zm.ID"_s);
    while (contracts.next()) {
        const qint64 id = contracts.value(0).toLongLong();
        const QString cislo = contracts.value(1).toString();
        const QString dovod = contracts.value(2).toString();
        SCOPED_TRACE(testing::Message() << "contract " << id << " " << cislo.toStdString());
        const auto menu = TFTlacoveMenu::menuZmluvy(db, &parent, id, true, now);
        for (QAction *action : menu->actions()) {
            if (!action->isVisible())
                continue;
            const QString item = action->text().trimmed();
            QList<Printed> printed;
            ModalDriver driver;
            driver.then("TFTlacoveZostavy", [&](QWidget *w) {
                pressPrehlad(*qobject_cast<TFTlacoveZostavy *>(w), item, printed);
                w->close();
            });
            action->trigger();
            EXPECT_TRUE(driver.unexpected().isEmpty()) << item.toStdString() << ": " << driver.unexpected().join(u'\n').toStdString();
            EXPECT_FALSE(printed.isEmpty()) << item.toStdString() << ": no print window";
            for (const Printed &p : std::as_const(printed)) {
                SCOPED_TRACE(p.what.toStdString());
                if (!p.refusal.isEmpty()) {
                    if (++refused <= 5)
                        ADD_FAILURE() << qPrintable(p.refusal);
                    continue;
                }
                ASSERT_EQ(p.run.kind, CTlacoveZostavy::Run::Kind::Letter);
                ASSERT_FALSE(p.run.templateFile.isEmpty());
                const CReportDocument doc = CReportLayout::layout(CReportTemplate::load(p.run.templateFile), p.run.data);
                ASSERT_GE(doc.pageCount(), 1);
                QString text;
                for (int page = 0; page < doc.pageCount(); ++page)
                    text += doc.pageText(page) + u'\n';
                EXPECT_TRUE(text.contains(cislo)) << text.left(400).toStdString();
                if (item == u"Výpoveď"_s) {
                    EXPECT_FALSE(dovod.isEmpty());
                    EXPECT_TRUE(text.contains(dovod)) << text.left(400).toStdString();
                }
                ++printedOf[p.what.section(u" / "_s, 0, 0)];
            }
        }
    }
    EXPECT_EQ(refused, 0);
    // Every item of the menu was offered and printed somewhere in the village.
    for (const auto &[text, request] : CTlacovePoziadavky::menuZmluvy())
        EXPECT_GT(printedOf[text.trimmed()], 0) << text.toStdString();
    for (const auto &[what, n] : printedOf)
        std::printf("%s: %d printed\n", qPrintable(what), n);
}

// A thousand and more letters laid out: on one engine, the letters' values are read on both by their own tests.
INSTANTIATE_TEST_SUITE_P(Engines, SampleVillagePrintMenu, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
