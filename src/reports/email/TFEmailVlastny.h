#pragma once

#include "CEmailSettings.h"
#include "CSendCustomEmail.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The "Email" window: one message with at most one attached archive to the recipient of the
// installation's e-mail settings. The send runs on the main thread and the window waits for it.
class TFEmailVlastny : public QDialog {
    Q_OBJECT
public:
    explicit TFEmailVlastny(QWidget *parent = nullptr);

    // Asks for the account's password when the server refused the login without one (none in
    // ~/.netrc); returns false when the user cancels. Replaceable for tests.
    using PasswordPrompt = std::function<bool(const QString &account, const QString &host, QString *password)>;
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // Replaceable for tests: shows the result of a send.
    using ResultNotice = std::function<void(QWidget *parent, const QString &text)>;
    void setResultNotice(ResultNotice notice) { m_notice = std::move(notice); }
    // Replaceable for tests: says why the remembered attachment folder could not be read or kept.
    void setWarningNotice(ResultNotice notice) { m_warning = std::move(notice); }
    // Replaceable for tests: the attachment's file dialog; returns the chosen file or nothing.
    using AttachmentAsk = std::function<QString(QWidget *parent, const QString &startFolder)>;
    void setAttachmentAsk(AttachmentAsk ask) { m_askAttachment = std::move(ask); }

    void setAttachment(const QString &path); // what the attachment dialog does with its choice
    QString attachment() const { return globCestaStr; }
    // "Odoslať": sends and returns whether the mail went out.
    bool send();

protected:
    void done(int result) override;

private:
    void chooseAttachment(); // the "..." button
    void saveFields();

    CEmailSettings m_settings;
    CSendCustomEmail m_sender;
    QString globCestaStr;
    QString m_password; // kept in memory for this window only
    PasswordPrompt m_prompt;
    ResultNotice m_notice;
    ResultNotice m_warning;
    AttachmentAsk m_askAttachment;
    QWidget *Panel_Email = nullptr;
    QLineEdit *Edit_Host = nullptr;
    QLineEdit *Edit_To = nullptr;
    QLineEdit *Edit_Subject = nullptr;
    QLineEdit *Edit_Attachment = nullptr;
    QPlainTextEdit *Memo_Body = nullptr;
    QPushButton *BitBtn_Send = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;
};
