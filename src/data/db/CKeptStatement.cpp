#include "CKeptStatement.h"

#include "CSqlDialect.h"

#include <QAtomicInteger>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDriver>
#include <QVariant>

namespace {

constexpr char kSessionProperty[] = "kolvarySession";

quint64 sessionOf(const QSqlDriver *driver)
{
    return driver ? driver->property(kSessionProperty).toULongLong() : 0;
}

// True while the session marked `session` is the driver's open and sound one.
bool isLiveOn(const QSqlDriver *driver, quint64 session)
{
    return driver && driver->isOpen() && !driver->isOpenError() && sessionOf(driver) == session
           && !CSqlDialect::isDriverBroken(driver);
}

// Statements of ended sessions, per connection object, until it goes. Never destroyed itself: what is
// left at the program's end is not freed on any session.
struct Graveyard {
    QMutex mutex;
    QHash<const QSqlDriver *, QList<QSqlQuery>> kept;

    void keep(QSqlQuery query)
    {
        const QSqlDriver *driver = query.driver();
        if (!driver)
            return; // the connection object is gone already: nothing is sent
        QMutexLocker lock(&mutex);
        auto it = kept.find(driver);
        if (it == kept.end()) {
            it = kept.insert(driver, {});
            // Sent as the driver is destroyed, once its queries no longer reach it.
            QObject::connect(driver, &QObject::destroyed, [this, driver] {
                const QList<QSqlQuery> gone = [&] {
                    QMutexLocker lock(&mutex);
                    return kept.take(driver);
                }();
            });
        }
        it->append(std::move(query));
    }
};

Graveyard &graveyard()
{
    static auto *g = new Graveyard;
    return *g;
}

} // namespace

CKeptStatement::CKeptStatement(QSqlQuery prepared, const QSqlDatabase &db)
    : m_kept(std::make_shared<Kept>(std::move(prepared), sessionOf(db.driver())))
{
}

bool CKeptStatement::isLive() const
{
    return m_kept && isLiveOn(m_kept->query.driver(), m_kept->session);
}

CKeptStatement::Kept::~Kept()
{
    if (isLiveOn(query.driver(), session))
        return; // freed with the query, on its own session
    query.finish(); // its rows, if any, are of no use any more
    graveyard().keep(std::move(query));
}

void CKeptStatement::markSession(const QSqlDatabase &db)
{
    static QAtomicInteger<quint64> counter;
    if (QSqlDriver *driver = db.driver())
        driver->setProperty(kSessionProperty, counter.fetchAndAddRelaxed(1) + 1);
}

void CKeptStatement::endSession(const QSqlDatabase &db)
{
    if (QSqlDriver *driver = db.driver())
        driver->setProperty(kSessionProperty, QVariant());
}
