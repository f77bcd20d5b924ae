/*
 * Puts windows behind two of the connection's hooks: a busy window while a server is being asked,
 * and a retry question when it cannot be reached. install() binds both hooks to this object, so it
 * has to live as long as they may be called.
 */
#include "CServerWait.h"

#include "CQuestionDialog.h"

#include <QAbstractButton>
#include <QProgressDialog>

CServerWait::CServerWait(QWidget *parent) : m_parent(parent) {}

CServerWait::~CServerWait()
{
    delete m_waiting;
}

QString CServerWait::connectingText(const QString &server)
{
    return QStringLiteral("Pripája sa k databázovému serveru %1 …").arg(server);
}

void CServerWait::install(COrganizaciaConnection::Hooks &hooks)
{
    hooks.connecting = [this](const QString &server, bool waiting) { setWaiting(server, waiting); };
    hooks.serverUnreachable = [this](const QString &message) { return askRetry(message, m_parent); };
}

void CServerWait::setWaiting(const QString &server, bool waiting)
{
    // At most one window exists: an earlier one goes first, and the QPointer is already null if
    // the parent has deleted it.
    delete m_waiting;
    if (!waiting)
        return;
    // Minimum and maximum both 0 make the bar a busy indicator without a percentage.
    m_waiting = new QProgressDialog(connectingText(server), QString(), 0, 0, m_parent);
    m_waiting->setObjectName(QStringLiteral("CServerWait"));
    m_waiting->setWindowTitle(QStringLiteral("Pripojenie k databáze"));
    m_waiting->setWindowModality(Qt::ApplicationModal);
    m_waiting->setCancelButton(nullptr);
    m_waiting->setMinimumDuration(0);
    m_waiting->show();
}

bool CServerWait::askRetry(const QString &message, QWidget *parent)
{
    CQuestionDialog question(message, CQuestionDialog::Buttons::YesNo, CQuestionDialog::Kind::Error, parent);
    question.setObjectName(QStringLiteral("CServerUnreachable"));
    question.button(CQuestionDialog::Answer::Yes)->setText(QStringLiteral("Skúsiť znova"));
    question.button(CQuestionDialog::Answer::No)->setText(QStringLiteral("Ukončiť"));
    question.exec();
    return question.answer() == CQuestionDialog::Answer::Yes;
}
