#include "CBackgroundRelease.h"
#include "CReportLayout.h"
#include "CReportProgress.h"
#include "CRtfWriter.h"
#include "ModalAnswer.h"
#include "PdfText.h"
#include "TFReportPreview.h"

#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A list of many rows over many pages, as the list reports of a large town have, and a window to show
// it from; its progress window shows at once.
class ReportProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        kept = CReportProgress::showAfterMs();
        CReportProgress::setShowAfterMs(0);
        t = CReportTemplate::parse(R"({
          "bands": [
            {"type": "pageHeader", "height": 7, "cells": [{"w": 30, "text": "Číslo"}, {"x": 30, "w": 60, "text": "Meno"}]},
            {"type": "data", "height": 5, "cells": [{"w": 30, "field": "n"}, {"x": 30, "w": 60, "field": "meno"}]},
            {"type": "pageFooter", "height": 6, "cells": [{"x": 150, "w": 40, "text": "Strana [page] z [pages]"}]}
          ]})");
        data = std::make_shared<CReportData>();
        data->dataset(1) = CReportDataset({u"n"_s, u"meno"_s});
        for (int i = 1; i <= kRows; ++i)
            data->dataset(1).appendRow({i, u"Meno %1"_s.arg(i)});
        window.resize(400, 300);
        window.show();
        // Counts the timer's ticks while the work runs.
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start(0);
    }
    void TearDown() override { CReportProgress::setShowAfterMs(kept); }

    // Clicks "Zrušiť" of the progress window once it shows the pages done; the label it showed.
    std::unique_ptr<ModalAnswer<QProgressDialog>> stopWhenShown(QString &label)
    {
        return std::make_unique<ModalAnswer<QProgressDialog>>([&label](QProgressDialog *d) {
            label = d->labelText();
            QPushButton *zrusit = d->findChild<QPushButton *>();
            ASSERT_NE(zrusit, nullptr);
            EXPECT_EQ(zrusit->text(), u"Zrušiť"_s);
            QTest::mouseClick(zrusit, Qt::LeftButton);
        });
    }

    static constexpr int kRows = 20000;
    int kept = 0;
    CReportTemplate t;
    std::shared_ptr<CReportData> data;
    QWidget window;
    QTimer ticker;
    int ticks = 0;
};

} // namespace

namespace {

// A report value that tells the thread it was freed on (its copies tell theirs before it).
struct FreedOn {
    std::shared_ptr<std::atomic<QThread *>> where;
    ~FreedOn()
    {
        if (where)
            *where = QThread::currentThread();
    }
    bool operator==(const FreedOn &) const { return true; }
};

} // namespace

Q_DECLARE_METATYPE(FreedOn)

namespace {

// Counts the paintings of a widget.
class PaintCount : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The layout lets the event loop run between its pages, so a list behind the print window paints its
// rows when it is uncovered meanwhile; the pages are those of a layout without progress.
TEST_F(ReportProgress, LayoutLetsTheWindowsAnswerMeanwhile)
{
    QStandardItemModel rows(50, 3);
    for (int r = 0; r < 50; ++r)
        rows.setItem(r, 0, new QStandardItem(u"%1/1995"_s.arg(r)));
    auto *list = new QTableView(&window);
    list->setModel(&rows);
    list->resize(400, 300);
    list->show();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    PaintCount painted;
    list->viewport()->installEventFilter(&painted);
    // Uncovered at every tick.
    QObject::connect(&ticker, &QTimer::timeout, list, [list] { list->viewport()->update(); });
    const std::optional<CReportDocument> doc = TFReportPreview::layOut(t, *data, &window);
    list->viewport()->removeEventFilter(&painted);
    ASSERT_TRUE(doc.has_value());
    EXPECT_GT(ticks, 0);
    EXPECT_GT(painted.count, 0);
    const CReportDocument plain = CReportLayout::layout(t, *data);
    ASSERT_EQ(doc->pageCount(), plain.pageCount());
    for (int p : {0, 1, int(plain.pageCount()) - 1})
        EXPECT_EQ(doc->pageText(p), plain.pageText(p)) << p;
}

// A click on "Zrušiť" in the window that counts the pages prepared stops the layout: no preview.
TEST_F(ReportProgress, LayoutStopsOnZrusit)
{
    QString label;
    {
        auto stop = stopWhenShown(label);
        EXPECT_FALSE(TFReportPreview::layOut(t, *data, &window).has_value());
    }
    EXPECT_TRUE(label.startsWith(u"Pripravené strany: "_s)) << label.toStdString();
    EXPECT_GT(label.mid(19).toInt(), 0) << label.toStdString();
}

// A PDF or an RTF stopped by "Zrušiť" writes nothing: an older file of the name stays as it was, and no
// new one is left as if whole. Not stopped, the file holds every page.
TEST_F(ReportProgress, ExportStoppedOnZrusitLeavesNoFile)
{
    std::optional<CReportDocument> doc = CReportLayout::layout(t, *data, {});
    ASSERT_TRUE(doc.has_value());
    const int pages = int(doc->pageCount());
    const QByteArray wholeRtf = CRtfWriter::toRtf(*doc);
    TFReportPreview preview(t, data, std::move(*doc), &window);
    struct Format {
        QString suffix, label;
        std::function<void(const QString &)> write;
        std::function<void(const QString &)> checkWhole;
    };
    const Format formats[] = {
        {u"pdf"_s, u"Strany zapísané do PDF: "_s, [&](const QString &f) { preview.exportPdf(f); },
         [&](const QString &f) { EXPECT_EQ(PdfText::pageCount(f), pages); }},
        {u"rtf"_s, u"Strany zapísané do RTF: "_s, [&](const QString &f) { preview.exportRtf(f); },
         [&](const QString &f) {
             QFile whole(f);
             ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
             EXPECT_EQ(whole.readAll(), wholeRtf);
         }},
    };
    for (const Format &format : formats) {
        SCOPED_TRACE(format.suffix.toStdString());
        QTemporaryDir dir;
        const QString fresh = dir.filePath(u"nova."_s + format.suffix), older = dir.filePath(u"stara."_s + format.suffix);
        {
            QFile f(older);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        for (const QString &file : {fresh, older}) {
            QString label;
            auto stop = stopWhenShown(label);
            format.write(file);
            EXPECT_TRUE(stop->answered());
            EXPECT_TRUE(label.startsWith(format.label)) << label.toStdString();
            EXPECT_TRUE(label.endsWith(u" z %1"_s.arg(pages))) << label.toStdString();
        }
        EXPECT_FALSE(QFile::exists(fresh));
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("older"));

        const int before = ticks;
        format.write(fresh);
        EXPECT_GT(ticks, before);
        format.checkWhole(fresh);
    }
}

// A large report's rows and pages are freed off the window's thread once its preview is closed: freeing
// a whole town's rows held the window for a few hundred milliseconds after the preview went.
TEST_F(ReportProgress, AClosedPreviewsRowsAreFreedOffTheWindowsThread)
{
    auto where = std::make_shared<std::atomic<QThread *>>(nullptr);
    data->dataset(1).appendRow({QVariant::fromValue(FreedOn{where}), u"Meno"_s});
    {
        std::optional<CReportDocument> doc = CReportLayout::layout(t, *data, {});
        ASSERT_TRUE(doc.has_value());
        TFReportPreview preview(t, std::move(data), std::move(*doc), &window);
        preview.show();
        ASSERT_TRUE(waitUntil([&] { return preview.isVisible(); }));
    }
    CBackgroundRelease::waitForDone();
    ASSERT_NE(where->load(), nullptr);
    EXPECT_NE(where->load(), QThread::currentThread());
}
