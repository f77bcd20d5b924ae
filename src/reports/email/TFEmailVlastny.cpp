/*
 * Builds the mail window from the stored settings, lets the user pick an attachment and change the
 * subject and text, and hands it all to m_sender in a blocking call. Password, result and file
 * dialogs go through function members that the constructor fills with real dialogs. A successful
 * send closes the window through accept() and the Koniec button through reject(); both end in
 * done(), which saves the fields and forgets the password. Between these steps globCestaStr holds
 * the attachment's path and m_password the typed password.
 */
#include "TFEmailVlastny.h"

#include "CCodePage.h"
#include "CFieldHighlighter.h"
#include "CHomeFolder.h"
#include "CIniFile.h"
#include "CKolvaryException.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function and not a constant like the key below, so the home folder is asked for at each use
// and not while statics are initialised.
QString dialogDirIni() { return CHomeFolder::filePath(QStringLiteral("INI/DialogInitialDir.ini")); }
const QString kLastAttachment = QStringLiteral("lastdirKontEmailAttachment");

// True only for a non-empty password confirmed with OK. *password is overwritten on cancel too, so
// the caller must go by the result.
bool askPassword(QWidget *parent, const QString &account, const QString &host, QString *password)
{
    bool ok = false;
    *password = QInputDialog::getText(parent, QStringLiteral("Email"),
                                      QStringLiteral("Heslo účtu %1 na serveri %2:").arg(account, host),
                                      QLineEdit::Password, QString(), &ok);
    return ok && !password->isEmpty();
}

} // namespace

// The settings are loaded before the widgets because the edits take their first texts from them.
// Host and recipient are for display only; subject and body can be edited.
TFEmailVlastny::TFEmailVlastny(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FEmailVlastny"));
    setWindowTitle(QStringLiteral("Email"));
    m_settings = CEmailSettings::load();
    m_prompt = [this](const QString &account, const QString &host, QString *password) {
        return askPassword(this, account, host, password);
    };
    m_notice = [](QWidget *p, const QString &text) { QMessageBox::information(p, QStringLiteral("Email"), text); };
    m_warning = [](QWidget *p, const QString &text) { QMessageBox::warning(p, QStringLiteral("Email"), text); };
    m_askAttachment = [](QWidget *p, const QString &startFolder) {
        // Must equal one of the filters below letter for letter: it makes the dialog start with
        // Rar files although Zip is listed first.
        QString selected = QStringLiteral("Rar files (*.rar)");
        return QFileDialog::getOpenFileName(p, QStringLiteral("Príloha"), startFolder,
                                            QStringLiteral("Zip files (*.zip);;Rar files (*.rar)"), &selected);
    };

    // Holds everything but BitBtn_Cancel, so send() can lock the whole form by disabling this one
    // widget.
    Panel_Email = new QWidget(this);
    auto *group = new QGroupBox(Panel_Email);
    auto *hostRow = new QFormLayout(group);
    Edit_Host = new QLineEdit(m_settings.host, group);
    Edit_Host->setEnabled(false);
    hostRow->addRow(QStringLiteral("Host:"), Edit_Host);

    Edit_To = new QLineEdit(m_settings.to, Panel_Email);
    Edit_To->setReadOnly(true);
    Edit_Subject = new QLineEdit(m_settings.subject, Panel_Email);
    Edit_Attachment = new QLineEdit(Panel_Email);
    Edit_Attachment->setReadOnly(true);
    auto *BitBtn_Attachment = new QPushButton(QStringLiteral("..."), Panel_Email);
    Memo_Body = new QPlainTextEdit(Panel_Email);
    QFile body(CEmailSettings::bodyPath());
    // An older installation kept the text in Windows-1250; it is written back as UTF-8 on close.
    if (body.open(QIODevice::ReadOnly))
        Memo_Body->setPlainText(CCodePage::decodeUtf8Or(body.readAll(), "WINDOWS-1250"));
    BitBtn_Send = new QPushButton(QStringLiteral("Odoslať"), Panel_Email);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Koniec"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Komu:"), Edit_To);
    form->addRow(QStringLiteral("Predmet:"), Edit_Subject);
    auto *attachRow = new QHBoxLayout;
    attachRow->addWidget(Edit_Attachment, 1);
    attachRow->addWidget(BitBtn_Attachment);
    form->addRow(QStringLiteral("Príloha:"), attachRow);
    auto *panel = new QVBoxLayout(Panel_Email);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(group);
    panel->addLayout(form);
    panel->addWidget(Memo_Body, 1);
    panel->addWidget(BitBtn_Send, 0, Qt::AlignRight);
    auto *root = new QVBoxLayout(this);
    root->addWidget(Panel_Email, 1);
    root->addWidget(BitBtn_Cancel, 0, Qt::AlignRight);
    resize(520, 420);

    // Enter/Down and Up move between the edit fields, as in every editing window.
    CFieldHighlighter::install(this);

    connect(BitBtn_Attachment, &QPushButton::clicked, this, &TFEmailVlastny::chooseAttachment);
    // A failed send leaves the window open with its fields as they were, ready for another try.
    connect(BitBtn_Send, &QPushButton::clicked, this, [this] {
        if (send())
            accept();
    });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The edit shows only a shortened text, so the path must be read from globCestaStr and never from
// the widget. A field 300 pixels wide elides to 292; the lower bound of 80 serves a field that has
// no real width yet.
void TFEmailVlastny::setAttachment(const QString &path)
{
    globCestaStr = path;
    Edit_Attachment->setText(Edit_Attachment->fontMetrics().elidedText(path, Qt::ElideMiddle,
                                                                       qMax(80, Edit_Attachment->width() - 8)));
    Edit_Attachment->setToolTip(path);
}

void TFEmailVlastny::chooseAttachment()
{
    // The remembered folder is a convenience: a settings file that cannot be read or written is said and
    // the choice goes on (an exception must not leave this slot).
    auto warn = [this](const std::exception &e) { m_warning(this, CKolvaryException::messageOf(e)); };
    QString last;
    try {
        last = CIniFile(dialogDirIni()).readValue(kLastAttachment);
    } catch (const std::exception &e) {
        warn(e);
    }
    // The stored value is the last file, not its folder: "/data/out/a.rar" opens "/data/out". With
    // nothing stored or a failed read, the current directory is used.
    const QString path = m_askAttachment(this, last.isEmpty() ? QDir::currentPath() : QFileInfo(last).absolutePath());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Set before the path is remembered, so a failing settings file doesn't cost the user the
    // choice.
    setAttachment(path);
    try {
        CIniFile ini(dialogDirIni());
        ini.writeValue(kLastAttachment, path);
        ini.save();
    } catch (const std::exception &e) {
        warn(e);
    }
}

bool TFEmailVlastny::send()
{
    Panel_Email->setEnabled(false);
    BitBtn_Send->setText(QStringLiteral("Odoslať..."));
    // Paints the disabled form and the new caption before the send blocks this thread. User input
    // is left out so that no click is handled in the middle of the send.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Blank lines stay as empty entries: "a\n\nb" gives three.
    const QStringList lines = Memo_Body->toPlainText().split(QLatin1Char('\n'));
    // Reads m_password when called, so the second call logs in with the password typed in between.
    auto sendOnce = [&] {
        m_sender.setConnection(m_settings.port, m_settings.caFile, m_settings.timeoutSeconds);
        m_sender.setSettings(Edit_Host->text(), m_settings.from, Edit_To->text(), Edit_Subject->text(), globCestaStr,
                             m_settings.userName, m_password, lines);
    };
    sendOnce();
    // No password in ~/.netrc: ask once, keep it in memory for this window, and try again.
    if (!m_sender.getResultEmail() && m_sender.loginDenied() && m_password.isEmpty()) {
        // On cancel m_password stays empty, no second send is made, and the first attempt's error
        // is reported below.
        QString password;
        if (m_prompt && m_prompt(m_settings.userName, m_settings.host, &password)) {
            m_password = password;
            sendOnce();
        }
    }
    BitBtn_Send->setText(QStringLiteral("Odoslať"));
    Panel_Email->setEnabled(true);
    if (m_sender.getResultEmail()) {
        m_notice(this, QStringLiteral("Email bol úspešne odoslaný!"));
        return true;
    }
    // A refused password is not kept for the next try.
    if (m_sender.loginDenied())
        m_password.clear();
    m_notice(this, QStringLiteral("ERROR: ") + m_sender.getErrorMsg());
    return false;
}

// May throw; done() catches it.
void TFEmailVlastny::saveFields()
{
    m_settings.to = Edit_To->text();
    m_settings.subject = Edit_Subject->text();
    m_settings.saveRecipientAndSubject();
    CEmailSettings::saveBody(Memo_Body->toPlainText());
}

// Every way of closing passes here, so subject and text are kept even when nothing was sent. A
// failed save is reported and the window still closes.
void TFEmailVlastny::done(int result)
{
    try {
        saveFields();
    } catch (const std::exception &e) {
        QMessageBox::warning(this, QStringLiteral("Email"), CKolvaryException::messageOf(e));
    }
    m_password.clear();
    QDialog::done(result);
}
