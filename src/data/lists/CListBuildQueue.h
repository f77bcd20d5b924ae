#pragma once

#include "CListCopy.h"
#include "CStatementInterrupt.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

// Makes the copies of several lists anew, one after another, each in pieces on threads the connection
// is lent to (CListCopy::buildPieceAside): after a lost connection the lists' copies are gone with the
// old session, and on a large town making them again takes the server seconds that the window's thread
// does not wait for. The connection is lent for one piece at a time and comes back to the owner's thread
// between two: a screen of a list handed over already, read there while the later ones are made, waits
// for the piece under way and runs before the next. Each copy is handed over on the owner's thread once
// it is whole, never half built. The list the clerk looks at is asked for first (the caller orders the
// requests), and a page turned to meanwhile is made next (putFirst). A list handed over is kept in step
// at once: between two pieces the connection is offered to its polls first (setBetweenPieces), so a
// change another clerk makes reaches it while the later lists are still being made.
//
// Runs on the thread that owns the connection; stop() forgets what is left and cancels the statement of a
// copy under way, and so does the queue's end.
class CListBuildQueue : public QObject {
    Q_OBJECT
public:
    struct Request {
        ListKind kind = ListKind::Zmluva;
        int order = 0;
        bool descending = false;
        CListCopy::Indexes indexes = CListCopy::Indexes::LaterWhereLarge;
    };
    // A copy made whole, for the list that asked for it.
    using Ready = std::function<void(const Request &, std::unique_ptr<CListCopy>)>;
    // A copy that could not be made: the failure, with the list's trail.
    using Failed = std::function<void(const Request &, const std::exception &)>;

    explicit CListBuildQueue(QObject *parent = nullptr);
    ~CListBuildQueue() override;

    // Whether the connection's owner has work of its own to run between two pieces: answeredAgoMs is how
    // long ago the server answered the last piece. True when it has started such work, and then calls
    // resume (on this thread) once the connection is free for the next piece; false when it has none
    // (or has done it at once), and the next piece is lent the connection straight away.
    using BetweenPieces = std::function<bool(qint64 answeredAgoMs, std::function<void()> resume)>;

    void setBetweenPieces(BetweenPieces between) { m_between = std::move(between); }
    // Starts making the copies on db in the order given; a run under way is stopped first.
    void start(const QSqlDatabase &db, const QList<Request> &requests, Ready ready, Failed failed);
    // Makes the list of that kind next, after the copy under way, when it is still waiting; false when it
    // is not (made already, under way, or never asked for).
    bool putFirst(ListKind kind);
    // The requests with the one of that kind first, the others in their order.
    static QList<Request> withFirst(QList<Request> requests, ListKind kind);
    void stop();
    bool isRunning() const { return m_current != nullptr || !m_waiting.isEmpty(); }
    // The lists not handed over yet, the one under way included.
    QList<ListKind> pending() const;

signals:
    // Every copy of the run was handed over or has failed.
    void finished();

private:
    void next();
    void nextPiece();
    void built(quint64 run);
    // Lends the connection to the owner's own work first where it has some, then goes on with step.
    void afterPiece(quint64 run, qint64 answeredAgoMs, void (CListBuildQueue::*step)());

    QSqlDatabase m_db;
    QList<Request> m_waiting;
    Request m_request;
    std::unique_ptr<CListCopy> m_current;
    std::unique_ptr<CStatementInterrupt> m_interrupt; // of the piece under way
    Ready m_ready;
    Failed m_failed;
    BetweenPieces m_between;
    quint64 m_run = 0; // moves on with each start() and stop(): a copy of an earlier run is thrown away
};
