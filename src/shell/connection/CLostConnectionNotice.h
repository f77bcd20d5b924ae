#pragma once

#include <QObject>
#include <QPointer>

class CConnectionWatch;
class QWidget;
class TFConnectionLost;

// Keeps the notice of a lost connection in front of the clerk while the connection is lost: over the
// window the clerk works in (an open editor included, whose modality would otherwise hide it and keep
// its button from being pressed), back again when it was closed while the server is still away, and
// gone when the connection is back. A message shown meanwhile opens over it (TFErrorMsg's message
// owner) and stays in front of it; the notice goes only after that message is closed. A question or
// message an open window asks meanwhile stays in front of it too, the notice under it until it is
// answered. Its button asks the server once at once. It may outlive the watch: from then on it follows
// nothing.
class CLostConnectionNotice : public QObject {
    Q_OBJECT
public:
    CLostConnectionNotice(CConnectionWatch &watch, QWidget *mainWindow);
    ~CLostConnectionNotice() override;

    // The notice while it is shown, else nullptr.
    TFConnectionLost *shown() const;
    // Shows the notice in front of the active window (a clerk's action failed on the lost connection).
    void bringToFront();
    void hide();

private:
    void onAttemptFailed(const QString &reason);
    // The watch is there and the connection is lost.
    bool isLost() const;
    // Makes the notice, owned by owner, its button asking the watch.
    void makeNotice(QWidget *owner);

    QPointer<CConnectionWatch> m_watch;
    QPointer<QWidget> m_mainWindow;
    QPointer<TFConnectionLost> m_notice;
};
