#include "TFErrorMsg.h"

#include "CErrorLog.h"
#include "CExceptionTrail.h"
#include "CFieldHighlighter.h"
#include "CFieldValidators.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CSilentAbort.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>

const QString TFErrorMsg::UnexpectedCode = QStringLiteral("???");

TFErrorMsg::TFErrorMsg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFErrorMsg"));
    setModal(true);
    setFixedSize(418, 145);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::red);
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label_ErrorMsg"));
    m_label->setGeometry(15, 7, 395, 65);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(88, 87, 54, 54);
    m_image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn_Vybrat"));
    m_ok->setGeometry(174, 102, 70, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - 90, area.height() / 2 - 30);
    }
}

void TFErrorMsg::setLabelErrorMsg(const QString &msg, const QString &msgCode, const QString &cause)
{
    m_label->setText(msg + QStringLiteral("Kód riešenia:") + msgCode);
    if (msgCode == UnexpectedCode || !cause.isEmpty()) {
        try {
            CErrorLog::append(logText(msg, cause));
        } catch (const std::exception &e) {
            addLogFailure(CKolvaryException::messageOf(e));
        }
    }
    fitLabel();
}

QString TFErrorMsg::logText(const QString &msg, const QString &cause)
{
    return cause.isEmpty() ? msg : msg + QStringLiteral(" [príčina: ") + cause + QLatin1Char(']');
}

void TFErrorMsg::addLogFailure(const QString &reason)
{
    m_label->setText(m_label->text() + QStringLiteral("\n\nChybu sa nepodarilo zapísať do ErrorLogFile.log: ") + reason);
    fitLabel();
}

QString TFErrorMsg::labelText() const
{
    return m_label->text();
}

// A text longer than the label's fixed height makes the window taller instead of being cut off.
void TFErrorMsg::fitLabel()
{
    const int needed = m_label->heightForWidth(m_label->width());
    const int extra = std::max(0, needed - 65);
    m_label->setFixedHeight(65 + extra);
    m_image->move(88, 87 + extra);
    m_ok->move(174, 102 + extra);
    setFixedSize(418, 145 + extra);
}

namespace {
TFErrorMsg::FailureFilter &failureFilter()
{
    static TFErrorMsg::FailureFilter filter;
    return filter;
}

TFErrorMsg::MessageOwner &messageOwner()
{
    static TFErrorMsg::MessageOwner owner;
    return owner;
}

// True when the failure filter keeps a failure of the main thread from the window.
bool keptFromWindow(const std::exception &e)
{
    return QThread::currentThread() == qApp->thread() && failureFilter() && failureFilter()(e);
}

// A failure no window shows is still written to the error log; a log that cannot be written then has
// nobody to tell.
void logKept(const QString &msg, const QString &cause)
{
    try {
        CErrorLog::append(TFErrorMsg::logText(msg, cause));
    } catch (const std::exception &) {
    }
}
} // namespace

void TFErrorMsg::showMessage(const QString &msg, const QString &msgCode, QWidget *parent, const QString &cause)
{
    // An unexpected failure of a handler that shows its own trail is, while the connection is lost,
    // the lost connection's: its notice tells it, without the trail and the driver's text.
    if (msgCode == UnexpectedCode && keptFromWindow(CKolvaryException(msg))) {
        logKept(msg, cause);
        return;
    }
    auto show = [&] {
        QWidget *owner = messageOwner() ? messageOwner()() : nullptr;
        TFErrorMsg window(owner ? owner : parent);
        window.setLabelErrorMsg(msg, msgCode, cause);
        window.exec();
    };
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
}

void TFErrorMsg::setFailureFilter(FailureFilter filter)
{
    failureFilter() = std::move(filter);
}

void TFErrorMsg::setMessageOwner(MessageOwner owner)
{
    messageOwner() = std::move(owner);
}

void TFErrorMsg::showException(const std::exception &e, const QString &marker, QWidget *parent)
{
    if (showRefusal(e, parent))
        return;
    showMessage(CExceptionTrail::shown(e, marker), UnexpectedCode, parent, CKolvaryException::causeOf(e));
}

bool TFErrorMsg::showRefusal(const std::exception &e, QWidget *parent)
{
    // A refusal changed nothing: its numbered message, not an unexpected error to log.
    const auto *refusal = dynamic_cast<const CRefusal *>(&e);
    if (!refusal)
        return false;
    showMessage(refusal->message(), refusal->code(), parent);
    return true;
}

bool TFErrorMsg::showCheck(const CFieldCheck &check, QWidget *field, QWidget *parent)
{
    if (check.passed)
        return true;
    showMessage(check.text(), check.code, parent);
    if (field) {
        // The refused field takes the focus, so the user corrects it first.
        if (field->isEnabled() && field->focusPolicy() != Qt::NoFocus)
            field->setFocus(Qt::OtherFocusReason);
        if (CFieldHighlighter *h = CFieldHighlighter::of(field))
            h->markError(field);
    }
    return false;
}

bool TFErrorMsg::runGuardedSave(const QString &marker, const std::function<void()> &work, QWidget *parent)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        showSaveFailure(e, marker, parent);
    }
    return false;
}

void TFErrorMsg::showSaveFailure(const std::exception &e, const QString &marker, QWidget *parent)
{
    if (dynamic_cast<const CSilentAbort *>(&e))
        return;
    if (!showSaveRefusal(e, marker, parent))
        showException(e, marker, parent);
}

bool TFErrorMsg::showSaveRefusal(const std::exception &e, const QString &marker, QWidget *parent)
{
    if (showRefusal(e, parent))
        return true;
    // Whichever step the lost connection stopped (a check's read, the working copy, the write), the
    // save did not happen: the clerk is told so, once, and the failure goes to the log.
    if (!keptFromWindow(e))
        return false;
    logKept(CExceptionTrail::shown(e, marker), CKolvaryException::causeOf(e));
    showRefusal(CRefusal::connectionLost(), parent);
    return true;
}

bool TFErrorMsg::runGuarded(const QString &marker, const std::function<void()> &work, QWidget *parent)
{
    try {
        work();
        return true;
    } catch (const CSilentAbort &) {
    } catch (const std::exception &e) {
        showException(e, marker, parent);
    }
    return false;
}
