#include "CThreadWorkingUpdate.h"

#include "CKolvaryException.h"
#include "COrganizacie.h"

#include <QDir>
#include <QFileInfo>

CThreadWorkingUpdate::CThreadWorkingUpdate(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
}

void CThreadWorkingUpdate::run()
{
    try {
        CUpdateSettings settings(m_programFolder);
        CUpdateRun::Events events;
        events.caption = [this](const QString &t) { emit caption(t); };
        events.listed = [this](const QString &n) { emit listed(n); };
        events.updated = [this](const QString &n) { emit updated(n); };
        events.uncheckAll = [this] { emit uncheckAll(); };
        events.connection = [this](bool c, const QString &p) { emit connection(c, p); };
        events.wait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
        // The other program's share of the organisation goes when it closes; there is no signal of that
        // to wait for, so the lock is tried again a few times a second.
        events.stillWaiting = [this] {
            if (m_stopWaiting)
                return false;
            QThread::msleep(200);
            return !m_stopWaiting.load();
        };
        CUpdateRun run(settings, events);
        std::optional<QList<COrganizacie::Organizacia>> list;
        const QString install = settings.getInstallPath();
        const QString csv = QDir(install).filePath(QStringLiteral("INI/Organizacie.csv"));
        if (!install.isEmpty() && QFileInfo(csv).isFile())
            list = COrganizacie::load(csv);
        m_result = run.run(list);
    } catch (const std::exception &e) {
        m_result.success = false;
        m_result.failures << CKolvaryException::messageOf(e);
    }
}
