#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QLabel;
class QPushButton;
struct CFieldCheck;

// The one error window: a text, "Kód riešenia:" and a solution code, with an OK button.
// The code "???" marks an unexpected error, which is also appended to the error log.
class TFErrorMsg : public QDialog {
    Q_OBJECT
public:
    static const QString UnexpectedCode; // "???"

    explicit TFErrorMsg(QWidget *parent = nullptr);

    // Shows msg + "Kód riešenia:" + msgCode (nothing in between). With the code "???" the message
    // is first written to the error log; when that fails the window still shows, and says so. A cause
    // (what a fixed text stands in for) is never shown: it goes to the log with the message, whatever
    // the code.
    void setLabelErrorMsg(const QString &msg, const QString &msgCode, const QString &cause = {});
    // The log line's text: the message, and the cause when there is one.
    static QString logText(const QString &msg, const QString &cause);
    // Adds the note that the error could not be logged, with the reason.
    void addLogFailure(const QString &reason);
    QString labelText() const;
    QPushButton *okButton() const { return m_ok; }

    // Creates the window, sets the text, shows it modally. From another thread it runs on the main
    // thread and returns when the window has been closed.
    static void showMessage(const QString &msg, const QString &msgCode, QWidget *parent = nullptr,
                            const QString &cause = {});
    // A top-level handler's end of the trail: marker + ">> " + class + " - " + message, code "???";
    // the exception's hidden cause goes to the log.
    static void showException(const std::exception &e, const QString &marker, QWidget *parent = nullptr);
    // Shows a refusal (CRefusal: nothing was changed) in its numbered form, without logging it, and
    // answers true; false, showing nothing, for any other failure. For handlers that show their own trail.
    static bool showRefusal(const std::exception &e, QWidget *parent = nullptr);

    // Shows a failed check of a typed value (its numbered message and code) and marks the field, when
    // given, red through its window's field highlighter and gives it the focus. Whether the check passed;
    // nothing is shown then.
    static bool showCheck(const CFieldCheck &check, QWidget *field = nullptr, QWidget *parent = nullptr);

    // The top-level handler of a window event, timer or command: runs work; an exception that
    // escapes it is shown with showException (a CSilentAbort silently). False when work failed.
    static bool runGuarded(const QString &marker, const std::function<void()> &work, QWidget *parent = nullptr);

    // The handler of a clerk's save, delete or termination: as runGuarded, but a failure while the
    // database connection is lost is told as the refusal of a save the outage stopped (message 54),
    // whichever step it stopped: nothing was written and the typed values stay in the window. The
    // failure itself goes to the error log.
    static bool runGuardedSave(const QString &marker, const std::function<void()> &work, QWidget *parent = nullptr);
    // Shows a save's failure as runGuardedSave does (a CSilentAbort silently).
    static void showSaveFailure(const std::exception &e, const QString &marker, QWidget *parent = nullptr);
    // The refusals of showSaveFailure alone: a refusal, or message 54 for a failure while the connection
    // is lost; true when one was shown, false, showing nothing, for any other failure.
    static bool showSaveRefusal(const std::exception &e, const QString &marker, QWidget *parent = nullptr);

    // Asked before an unexpected failure ("???") is shown: true when the failure is accounted for
    // otherwise (the database connection was lost, which its own notice tells once), so no window is
    // shown; the failure is still written to the error log. One filter for the program (the main
    // window's); empty by default.
    using FailureFilter = std::function<bool(const std::exception &)>;
    static void setFailureFilter(FailureFilter filter);
    // Asked for the window a message opens over instead of its own parent: the lost connection's
    // notice while the connection is lost, so the message is seen in front of it and not beneath it
    // (nullptr: the message's own parent). One for the program (the main window's); empty by default.
    using MessageOwner = std::function<QWidget *()>;
    static void setMessageOwner(MessageOwner owner);

private:
    void fitLabel();
    QLabel *m_label;
    QLabel *m_image;
    QPushButton *m_ok;
};
