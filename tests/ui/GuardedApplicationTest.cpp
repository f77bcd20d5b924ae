#include "CGuardedApplication.h"
#include "CKolvaryException.h"
#include "CSilentAbort.h"
#include "HomeFolderFixture.h"
#include "ModalAnswer.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace {
// A window whose key handler fails as a list does when its database connection is gone (a plain
// QWidget to the meta-object system, so the marker names QWidget).
class FailingWindow : public QWidget {
public:
    std::function<void()> onKey;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        ++keys;
        if (onKey)
            onKey();
    }
};

bool pressKey(FailingWindow &w)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    return CGuardedApplication::deliver(&w, [&] { return QApplication::sendEvent(&w, &key); });
}
} // namespace

class GuardedApplication : public HomeFolderTest {};

TEST_F(GuardedApplication, AnExceptionFromAnEventIsShownAndTheProgramGoesOn)
{
    FailingWindow w;
    w.onKey = [] { throw CKolvaryException(QStringLiteral("Spojenie s databázou sa prerušilo")); };
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *msg) {
        shown = msg->labelText();
        msg->okButton()->click();
    });
    EXPECT_FALSE(pressKey(w));
    EXPECT_TRUE(shown.contains(QStringLiteral("Spojenie s databázou sa prerušilo"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("QWidget.event"))) << shown.toStdString();
    EXPECT_TRUE(QString::fromUtf8(read(QStringLiteral("ErrorLogFile.log"))).contains(QStringLiteral("Spojenie s databázou")));

    // The next event reaches the window as before.
    w.onKey = nullptr;
    EXPECT_TRUE(pressKey(w));
    EXPECT_EQ(w.keys, 2);
}

TEST_F(GuardedApplication, AnAbortEndsTheEventSilently)
{
    FailingWindow w;
    w.onKey = [] { throw CSilentAbort(); };
    // Any window shown (the failure is shown while the event is delivered) is noted and closed.
    ModalDriver none;
    none.then("nothing expected", [](QWidget *) {});
    EXPECT_FALSE(pressKey(w));
    QApplication::processEvents();
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(read(QStringLiteral("ErrorLogFile.log")).isEmpty());
}
