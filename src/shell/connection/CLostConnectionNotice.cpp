#include "CLostConnectionNotice.h"

#include "CConnectionWatch.h"
#include "CQuestionDialog.h"
#include "TFConnectionLost.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTime>
#include <QWidget>

CLostConnectionNotice::CLostConnectionNotice(CConnectionWatch &watch, QWidget *mainWindow)
    : QObject(mainWindow), m_watch(&watch), m_mainWindow(mainWindow)
{
    connect(&watch, &CConnectionWatch::lost, this, [this] {
        if (m_notice)
            m_notice->setAttemptError(QString());
        bringToFront();
    });
    connect(&watch, &CConnectionWatch::reconnected, this, &CLostConnectionNotice::hide);
    connect(&watch, &CConnectionWatch::attemptFailed, this, &CLostConnectionNotice::onAttemptFailed);
    // A window opened or activated meanwhile (an editor) must not cover it.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (isLost() && m_notice && m_notice->isVisible())
            bringToFront();
    });
}

CLostConnectionNotice::~CLostConnectionNotice()
{
    // The notice's own going moves the focus: nothing of this half-gone object may answer that.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
    delete m_notice;
}

bool CLostConnectionNotice::isLost() const
{
    return m_watch && m_watch->isLost();
}

void CLostConnectionNotice::makeNotice(QWidget *owner)
{
    m_notice = new TFConnectionLost(CConnectionWatch::lostText(), owner);
    if (m_watch)
        connect(m_notice, &TFConnectionLost::reconnectRequested, m_watch, &CConnectionWatch::requestAttempt);
}

TFConnectionLost *CLostConnectionNotice::shown() const
{
    return m_notice && m_notice->isVisible() ? m_notice.data() : nullptr;
}

namespace {
// The window opened over the notice (a message shown while the connection is lost), else nullptr.
QWidget *windowOver(QWidget *notice)
{
    if (!notice)
        return nullptr;
    for (QWidget *w : notice->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow() && w->isVisible())
            return w;
    }
    return nullptr;
}

// A question or a message: the clerk answers it, so it stands above the notice, seen before its keys
// are pressed.
bool isMessage(const QWidget *w)
{
    return qobject_cast<const CQuestionDialog *>(w) || qobject_cast<const TFErrorMsg *>(w) || qobject_cast<const QMessageBox *>(w);
}
} // namespace

void CLostConnectionNotice::bringToFront()
{
    if (!m_mainWindow)
        return;
    // Owned by the window in front: a modal editor blocks every window but its own children.
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = m_mainWindow;
    // A message over the notice stays in front of it until the clerk closes it.
    if (m_notice && (front == m_notice || front->parentWidget() == m_notice))
        return;
    // A question or message opened meanwhile (an editor's "Skutočne zmeniť údaje?") stays in front: the
    // notice is shown under it (a window manager may keep the question's own window between them), and
    // comes in front again once the question is answered.
    if (isMessage(front)) {
        QWidget *owner = front->parentWidget() ? front->parentWidget()->window() : m_mainWindow.data();
        if (!m_notice) {
            makeNotice(owner);
        } else if (m_notice->isVisible()) {
            return;
        } else if (m_notice->parentWidget() != owner) {
            m_notice->setParent(owner, m_notice->windowFlags());
        }
        m_notice->show();
        front->raise();
        front->activateWindow();
        return;
    }
    if (!m_notice) {
        makeNotice(front);
    } else if (m_notice->parentWidget() != front) {
        m_notice->hide();
        m_notice->setParent(front, m_notice->windowFlags());
    }
    m_notice->show();
    m_notice->raise();
}

void CLostConnectionNotice::hide()
{
    if (!m_notice)
        return;
    // A message over the notice is the clerk's to close; the notice goes after it, unless the
    // connection is lost again by then.
    if (QWidget *over = windowOver(m_notice)) {
        connect(over, &QObject::destroyed, this, [this] {
            if (!isLost())
                hide();
        }, Qt::QueuedConnection);
        return;
    }
    m_notice->hide();
    // Back with the main window, so that a closing editor does not take it along.
    if (m_mainWindow && m_notice->parentWidget() != m_mainWindow)
        m_notice->setParent(m_mainWindow, m_notice->windowFlags());
}

void CLostConnectionNotice::onAttemptFailed(const QString &)
{
    if (!isLost())
        return;
    // Closed while the server is still away: it comes back with the next failed attempt.
    bringToFront();
    m_notice->setAttemptError(QStringLiteral("server zatiaľ neodpovedá (%1).").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}
