#include "CErrorLog.h"
#include "CErrorText.h"
#include "CFieldHighlighter.h"
#include "CFieldValidators.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CSilentAbort.h"
#include "CWorkerError.h"
#include "HomeFolderFixture.h"
#include "ModalAnswer.h"
#include "TFErrorMsg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

namespace {
// Log lines of the error log without their time stamps; every line must carry one.
QStringList logTexts(const QByteArray &log)
{
    QStringList texts;
    const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d - "));
    for (const QString &line : QString::fromUtf8(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const auto m = stamp.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        texts << line.mid(m.capturedLength());
    }
    return texts;
}
} // namespace

class ErrorWindow : public HomeFolderTest {
protected:
    QStringList logged() const { return logTexts(read(QStringLiteral("ErrorLogFile.log"))); }
};

TEST_F(ErrorWindow, OnlyTheUnexpectedCodeIsLogged)
{
    const struct { const char *code; bool logged; } cases[] = {
        {"???", true}, {"03", false}, {"053", false}, {" ???", false}, {"????", false}, {"??? ", false}, {"", false}};
    int expectedLines = 0;
    for (const auto &c : cases) {
        TFErrorMsg window;
        const QString msg = QStringLiteral("Správa %1 ").arg(QString::fromLatin1(c.code));
        window.setLabelErrorMsg(msg, QString::fromLatin1(c.code));
        EXPECT_EQ(window.labelText(), msg + QStringLiteral("Kód riešenia:") + QString::fromLatin1(c.code));
        if (c.logged)
            ++expectedLines;
        EXPECT_EQ(logged().size(), expectedLines) << c.code;
    }
    EXPECT_EQ(logged(), QStringList{QStringLiteral("Správa ??? ")});
}

TEST_F(ErrorWindow, LabelIsTheMessageFollowedDirectlyByTheCode)
{
    TFErrorMsg window;
    window.setLabelErrorMsg(QStringLiteral("Rodné číslo musí byť vyplnené"), QStringLiteral("03"));
    EXPECT_EQ(window.labelText(), QStringLiteral("Rodné číslo musí byť vyplnenéKód riešenia:03"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("Label_ErrorMsg"))->text(), window.labelText());
    EXPECT_EQ(window.size(), QSize(418, 145));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ErrorWindow, IsShownAndClosedWithOk)
{
    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    TFErrorMsg::showMessage(QStringLiteral("Chyba "), QStringLiteral("???"));
    EXPECT_EQ(seen, QStringLiteral("Chyba Kód riešenia:???"));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("Chyba ")});
}

TEST_F(ErrorWindow, FailedCheckIsShownWithItsCodeAndMarksTheField)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    CFieldHighlighter *h = CFieldHighlighter::install(&window);
    const QPalette before = field->palette();

    // A passing check shows nothing (a window would block this test) and leaves the field alone.
    EXPECT_TRUE(TFErrorMsg::showCheck(CFieldValidators::controlSadzba(QStringLiteral("12.5")), field));
    EXPECT_FALSE(h->hasError(field));

    const CFieldCheck failed = CFieldValidators::controlSadzba(QString());
    ASSERT_FALSE(failed.passed);
    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    EXPECT_FALSE(TFErrorMsg::showCheck(failed, field));
    EXPECT_EQ(seen, failed.text() + QStringLiteral("Kód riešenia:") + failed.code);
    EXPECT_TRUE(h->hasError(field));
    EXPECT_NE(field->palette().color(QPalette::Base), before.color(QPalette::Base));
}

TEST_F(ErrorWindow, ShowsTheTrailOfAnException)
{
    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    TFErrorMsg::showException(CKolvaryException(QStringLiteral("disk full")), QStringLiteral("TFKolvary.FormClose"));
    EXPECT_EQ(seen, QStringLiteral("TFKolvary.FormClose>> Exception - disk fullKód riešenia:???"));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("TFKolvary.FormClose>> Exception - disk full")});
}

// A step that replaces the driver's message by its own fixed text keeps the message as the cause: the
// window shows the fixed text with the trail the callers add, the log has the cause beside it.
TEST_F(ErrorWindow, ACauseReplacedByAFixedTextIsLoggedButNotShown)
{
    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    EXPECT_FALSE(TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.Timer_ZmluvaTimer"), [] {
        try {
            try {
                throw CKolvaryException(QStringLiteral("no such table: tbDataZmluva"));
            } catch (const std::exception &driver) {
                throw CKolvaryException(QStringLiteral("CControlFields.setAdsTableZmluvaEV ")).replacing(driver);
            }
        } catch (const std::exception &e) {
            // A caller's trail made by hand, as most callers do.
            throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - TDBServer.createAdsTableZmluva2>> "));
        }
    }));
    EXPECT_EQ(seen, QStringLiteral("TFKolvary.Timer_ZmluvaTimer>> Exception - CControlFields.setAdsTableZmluvaEV  - "
                                   "TDBServer.createAdsTableZmluva2>> Kód riešenia:???"));
    EXPECT_FALSE(seen.contains(QStringLiteral("no such table")));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("TFKolvary.Timer_ZmluvaTimer>> Exception - CControlFields.setAdsTableZmluvaEV  - "
                                                   "TDBServer.createAdsTableZmluva2>>  [príčina: no such table: tbDataZmluva - "
                                                   "Exception]")});

    // A numbered message shown in place of a failure is not logged by its code, but its cause is.
    ModalAnswer<TFErrorMsg> numbered([](TFErrorMsg *w) { w->okButton()->click(); });
    TFErrorMsg::showMessage(QStringLiteral("Zmazanie nebolo úspešné!!"), QStringLiteral("11"), nullptr,
                            QStringLiteral("database is locked - Exception"));
    EXPECT_EQ(logged().size(), 2);
    EXPECT_EQ(logged().last(), QStringLiteral("Zmazanie nebolo úspešné!! [príčina: database is locked - Exception]"));
}

TEST(ExceptionCause, TravelsThroughEveryTrailAndNests)
{
    const CKolvaryException driver(QStringLiteral("disk I/O error"), QStringLiteral("EADSDatabaseError"));
    CKolvaryException replaced(QStringLiteral("CControlFields.setAdsTableZosnulyEV "));
    replaced.replacing(driver);
    EXPECT_EQ(replaced.cause(), QStringLiteral("disk I/O error - EADSDatabaseError"));
    EXPECT_EQ(replaced.message(), QStringLiteral("CControlFields.setAdsTableZosnulyEV "));
    // A second replacement keeps the first one's cause inside its own.
    CKolvaryException again(QStringLiteral("Zmazanie nebolo úspešne!!"));
    again.replacing(replaced);
    EXPECT_EQ(again.cause(), QStringLiteral("CControlFields.setAdsTableZosnulyEV - Exception (disk I/O error - EADSDatabaseError)"));
    // Made outside a handler, an exception has no cause of its own.
    EXPECT_TRUE(CKolvaryException(QStringLiteral("x")).cause().isEmpty());
    EXPECT_TRUE(CKolvaryException::causeOf(std::runtime_error("y")).isEmpty());
    try {
        throw replaced;
    } catch (const std::exception &e) {
        EXPECT_EQ(CKolvaryException::wrap(e, QStringLiteral("TFKolvary.a")).cause(), replaced.cause());
    }
}

TEST_F(ErrorWindow, GuardedHandlerShowsWhatEscapes)
{
    EXPECT_TRUE(TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.UpdateTimer"), [] {}));
    EXPECT_FALSE(TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.UpdateTimer"), [] { throw CSilentAbort(); }));
    EXPECT_TRUE(logged().isEmpty());

    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    EXPECT_FALSE(TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.UpdateTimer"),
                                        [] { throw std::runtime_error("stamp missing"); }));
    EXPECT_EQ(seen, QStringLiteral("TFKolvary.UpdateTimer>> std::runtime_error - stamp missingKód riešenia:???"));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("TFKolvary.UpdateTimer>> std::runtime_error - stamp missing")});
}

TEST_F(ErrorWindow, IsShownEvenWhenTheLogCannotBeWritten)
{
    QDir().mkpath(CErrorLog::fileName()); // a folder in the log file's place
    QString seen;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        seen = w->labelText();
        w->okButton()->click();
    });
    TFErrorMsg::showMessage(QStringLiteral("Chyba "), QStringLiteral("???"));
    EXPECT_TRUE(seen.startsWith(QStringLiteral("Chyba Kód riešenia:???\n\nChybu sa nepodarilo zapísať do ErrorLogFile.log: "
                                               "CService.WriteFile EInOutError - ")))
        << seen.toStdString();
}

class WorkerFailure : public ErrorWindow {
protected:
    void SetUp() override
    {
        ErrorWindow::SetUp();
        write(QStringLiteral("CSV/ErroTextRiesenie.csv"), "Kod;Text\n8;Chyba pri spracovaní: \n");
    }
    // Runs report() on a worker thread while this thread keeps its event loop going.
    QStringList runWorker(std::exception_ptr error, CWorkerError::Form form, bool *closed)
    {
        QStringList shown;
        QTimer answering; // lives only as long as this run
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<TFErrorMsg *>(QApplication::activeModalWidget()); w && w->isVisible()) {
                shown << w->labelText();
                w->okButton()->click();
            }
        });
        answering.start();
        QThread *thread = QThread::create([&] {
            CWorkerError::report(error, form, [&] {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                *closed = true;
            });
        });
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
        thread->wait();
        delete thread;
        return shown;
    }
};

TEST_F(WorkerFailure, Message8IsLoggedByTheHandlerAndShownWithCode008)
{
    bool closed = false;
    const QStringList shown = runWorker(std::make_exception_ptr(std::runtime_error("súbor chýba")),
                                        CWorkerError::Form::Message8, &closed);
    // The worker's own message text is read from the home folder's catalogue at first use, so
    // this test only relies on the prefix being message 8 of whatever catalogue is loaded.
    const QString text8 = CErrorText::instance().getErrorMsg(8);
    EXPECT_EQ(shown, QStringList{text8 + QStringLiteral("súbor chýba Kód riešenia:008")});
    EXPECT_EQ(logged(), QStringList{text8 + QStringLiteral("súbor chýba")});
    EXPECT_TRUE(closed);
}

TEST_F(WorkerFailure, TrailIsShownWithTheUnexpectedCode)
{
    bool closed = false;
    const QStringList shown = runWorker(std::make_exception_ptr(CKolvaryException(QStringLiteral("x - Exception >>TLoader.Execute"))),
                                        CWorkerError::Form::Trail, &closed);
    EXPECT_EQ(shown, QStringList{QStringLiteral("x - Exception >>TLoader.ExecuteKód riešenia:???")});
    EXPECT_EQ(logged(), QStringList{QStringLiteral("x - Exception >>TLoader.Execute")});
    EXPECT_TRUE(closed);
}

TEST_F(WorkerFailure, SilentAbortShowsNothingButStillCloses)
{
    bool closed = false;
    const QStringList shown = runWorker(std::make_exception_ptr(CSilentAbort()), CWorkerError::Form::Trail, &closed);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(logged().isEmpty());
    EXPECT_TRUE(closed);
}

namespace {
// The program's failure filter and message owner while the database connection counts as lost.
class Outage {
public:
    explicit Outage(QWidget *notice = nullptr)
    {
        TFErrorMsg::setFailureFilter([this](const std::exception &) { return lost; });
        TFErrorMsg::setMessageOwner([this, notice]() -> QWidget * { return lost ? notice : nullptr; });
    }
    ~Outage()
    {
        TFErrorMsg::setFailureFilter({});
        TFErrorMsg::setMessageOwner({});
    }
    bool lost = true;
};
} // namespace

// While the connection is lost, an unexpected failure is kept from the window (its notice tells it)
// and still written to the error log; with the connection back it is shown and logged as always.
TEST_F(ErrorWindow, FailureKeptFromTheWindowDuringAnOutageIsStillLogged)
{
    Outage outage;
    EXPECT_FALSE(TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.UpdateTimer"),
                                        [] { throw CKolvaryException(QStringLiteral("server closed the connection")); }));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("TFKolvary.UpdateTimer>> Exception - server closed the connection")});
    outage.lost = false;
    ModalAnswer<TFErrorMsg> answer([](TFErrorMsg *w) { w->okButton()->click(); });
    TFErrorMsg::showMessage(QStringLiteral("Chyba "), QStringLiteral("???"));
    EXPECT_EQ(logged().size(), 2);
}

// A save whose step failed while the connection is lost, whichever step it was, is told as message 54
// in a window over the notice, and the failure goes to the log; a refusal stays itself, and with the
// connection there the failure is the unexpected error it is.
TEST_F(ErrorWindow, SaveStoppedByAnOutageIsToldWithMessage54OverTheNotice)
{
    QWidget notice;
    notice.show();
    Outage outage(&notice);
    QString seen;
    QWidget *over = nullptr;
    {
        ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
            seen = w->labelText();
            over = w->parentWidget();
            w->okButton()->click();
        });
        EXPECT_FALSE(TFErrorMsg::runGuardedSave(QStringLiteral("TFNajomnikEdit.post"),
                                                [] { throw CKolvaryException(QStringLiteral("no connection to the server")); }));
    }
    EXPECT_EQ(seen, CRefusal::connectionLost().message() + QStringLiteral("Kód riešenia:54"));
    EXPECT_EQ(over, &notice);
    EXPECT_EQ(logged(), QStringList{QStringLiteral("TFNajomnikEdit.post>> Exception - no connection to the server")});

    // A refusal while the connection is lost is shown as it is, over the notice too.
    {
        ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
            seen = w->labelText();
            over = w->parentWidget();
            w->okButton()->click();
        });
        EXPECT_FALSE(TFErrorMsg::runGuardedSave(QStringLiteral("TFNajomnikEdit.post"), [] { throw CRefusal(53, QStringLiteral("Obsadené ")); }));
    }
    EXPECT_EQ(seen, QStringLiteral("Obsadené Kód riešenia:53"));
    EXPECT_EQ(over, &notice);
    EXPECT_EQ(logged().size(), 1);

    outage.lost = false;
    {
        ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
            seen = w->labelText();
            over = w->parentWidget();
            w->okButton()->click();
        });
        EXPECT_FALSE(TFErrorMsg::runGuardedSave(QStringLiteral("TFNajomnikEdit.post"),
                                                [] { throw CKolvaryException(QStringLiteral("constraint failed")); }));
    }
    EXPECT_EQ(seen, QStringLiteral("TFNajomnikEdit.post>> Exception - constraint failedKód riešenia:???"));
    EXPECT_EQ(over, nullptr);
    EXPECT_FALSE(TFErrorMsg::runGuardedSave(QStringLiteral("TFNajomnikEdit.post"), [] { throw CSilentAbort(); }));
    EXPECT_EQ(logged().size(), 2);
}
