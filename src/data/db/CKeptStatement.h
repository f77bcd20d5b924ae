#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

// A prepared statement kept for many runs on one connection, bound to the server session it was
// prepared in. Qt's PostgreSQL driver frees a prepared statement by its name when the last copy of its
// query goes, on whatever session the connection object has then: after a lost session that fails on
// the dead connection, or names a statement the new session never had, and either writes to standard
// error (and the server's log). So a statement whose session is over is never freed: it is kept,
// unused, until the connection object itself goes, and then goes without a word. A statement of the
// live session is freed as usual, except while the session's transaction has failed (a statement of it
// failed): the server frees nothing then, so it waits until the transaction has ended and is freed as
// the connection next runs a statement (freeWaiting()). Copies share one statement; the last one lets
// it go.
//
// What a lost session leaves behind is small (the statements its holders kept: the data module keeps
// at most a few hundred) and goes with the connection object.
//
// The owner of a connection that reopens it on a new session (TDMDefault) marks each session with
// markSession() and ends the mark with endSession() once it knows the session is over (a cut socket may
// not look broken yet); a connection without marks counts its session as over once it is closed or
// broken. The marks are the module's own, read from any thread without touching the connection: a thread
// the connection is lent to for a sign-in again marks its new session while the owner's thread asks.
class CKeptStatement {
public:
    CKeptStatement() = default;
    // Takes a statement prepared on db just now.
    CKeptStatement(QSqlQuery prepared, const QSqlDatabase &db);

    bool isNull() const { return !m_kept; }
    // The statement, to bind, run and read. On the connection's owning thread, while the connection is
    // lent to another thread for a piece of work, once it is back (see CConnectionOwner): the client
    // library serves one thread at a time, and a statement run beside the borrower's takes its answer.
    QSqlQuery &query();
    // True while the statement's session is the connection's live one (looked at, as query(), once the
    // connection is back on its owner's thread).
    bool isLive() const;
    // Lets this copy go (see above).
    void reset() { m_kept.reset(); }

    // Frees the statements that waited for the end of db's failed transaction, once it has ended. The
    // shared statement runners call it before they run one.
    static void freeWaiting(const QSqlDatabase &db);

    static void markSession(const QSqlDatabase &db);
    static void endSession(const QSqlDatabase &db);
    // The mark of db's session (0 when it has none, or it has ended).
    static quint64 sessionMark(const QSqlDatabase &db);

private:
    struct Kept {
        Kept(QSqlQuery q, quint64 s, QString c) : query(std::move(q)), session(s), connection(std::move(c)) {}
        ~Kept();
        Kept(const Kept &) = delete;
        Kept &operator=(const Kept &) = delete;
        QSqlQuery query;
        quint64 session = 0;
        QString connection;
    };
    std::shared_ptr<Kept> m_kept;
};
