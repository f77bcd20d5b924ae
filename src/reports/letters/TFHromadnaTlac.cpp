/*
 * Runs a bulk print job from a dialog, handing one contract at a time to CHromadnaTlac so that
 * clicks and repaints get through in between. setudaje() opens the job and must come before
 * tlacClicked(), which picks the printer, has the settings checked and queues the first step().
 * Each step() queues the next one until krok() reports no more work, m_stop is set or an exception
 * is thrown. These endings all go through finish(), which accepts the dialog. The settings in m_n
 * are shared by the check boxes, the folder field and the run.
 */
#include "TFHromadnaTlac.h"

#include "CHomeFolder.h"
#include "CKolvaryException.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kPocet = u"Počet zostav:     "_s;
const QString kVytlacene = u"Vytlačené zostavy:     "_s;
} // namespace

TFHromadnaTlac::TFHromadnaTlac(const QSqlDatabase &db, QWidget *parent, QString homePath)
    : QDialog(parent, Qt::Tool), m_db(db), m_home(homePath.isEmpty() ? CHomeFolder::path() : std::move(homePath))
{
    setWindowTitle(QString());
    setObjectName(u"FHromadnaTlac"_s);
    auto *layout = new QVBoxLayout(this);
    Label_StavSpracovania = new QLabel(u"Hromadná tlač"_s, this);
    QFont big = Label_StavSpracovania->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label_StavSpracovania->setFont(big);
    Label_Subtitle = new QLabel(this);
    Label_PocetZost = new QLabel(kPocet + u'0', this);
    Label_Vytlacene = new QLabel(kVytlacene + u'0', this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    layout->addWidget(Label_StavSpracovania);
    layout->addWidget(Label_Subtitle);
    layout->addWidget(Label_PocetZost);
    layout->addWidget(Label_Vytlacene);
    layout->addWidget(ProgressBar1);

    m_options = new QGroupBox(this);
    auto *ol = new QVBoxLayout(m_options);
    CheckBox_LenSubor = new QCheckBox(u"Len uloži do súboru"_s, m_options);
    auto *folderRow = new QHBoxLayout;
    Edit_LenSubor = new QLineEdit(m_options);
    // The field shows a shortened text, so the real folder is read from m_n.priecinok and not from
    // here. Typing is blocked for the same reason.
    Edit_LenSubor->setReadOnly(true);
    Edit_LenSubor->setMinimumWidth(260);
    BitBtn_LenSubor = new QPushButton(u"..."_s, m_options);
    BitBtn_LenSubor->setToolTip(u"Uložiť údaje"_s);
    folderRow->addWidget(Edit_LenSubor, 1);
    folderRow->addWidget(BitBtn_LenSubor);
    CheckBox_Zosnulym = new QCheckBox(u"Zostnulým"_s, m_options);
    ol->addWidget(CheckBox_LenSubor);
    ol->addLayout(folderRow);
    ol->addWidget(CheckBox_Zosnulym);
    layout->addWidget(m_options);
    m_options->hide();

    auto *buttons = new QHBoxLayout;
    BitBtn_Tlac = new QPushButton(u"Tlač"_s, this);
    BitBtn_Pozastavit = new QPushButton(u"Pozastaviť"_s, this);
    BitBtn_Pozastavit->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_Tlac);
    buttons->addWidget(BitBtn_Pozastavit);
    layout->addLayout(buttons);

    // clicked fires for the user's clicks but not for setChecked(), so restoring the saved options
    // below doesn't write them straight back.
    connect(CheckBox_LenSubor, &QCheckBox::clicked, this, &TFHromadnaTlac::lenSuborClicked);
    connect(CheckBox_Zosnulym, &QCheckBox::clicked, this, &TFHromadnaTlac::zosnulymClicked);
    connect(BitBtn_LenSubor, &QPushButton::clicked, this, &TFHromadnaTlac::chooseFolder);
    connect(BitBtn_Tlac, &QPushButton::clicked, this, &TFHromadnaTlac::tlacClicked);
    connect(BitBtn_Pozastavit, &QPushButton::clicked, this, &TFHromadnaTlac::pozastavitClicked);

    // The options as the last run left them.
    TFErrorMsg::runGuarded(u"TFHromadnaTlac.FormCreate"_s, [this] {
        m_n = CHromadnaTlac::nacitajNastavenia(m_home);
        CheckBox_LenSubor->setChecked(m_n.lenDoSuboru);
        CheckBox_Zosnulym->setChecked(m_n.zosnulym);
    }, this);
    showFolder();
    if (parent)
        move(parent->geometry().center() - rect().center());
}

TFHromadnaTlac::~TFHromadnaTlac() = default;

// Without a usable m_logic the count stays 0 and "Tlač" just closes the window. That is the case
// for a key other than "NajomnaZmluva" and when opening the job fails.
void TFHromadnaTlac::setudaje(const QString &reportKey, const QString &subtitle, const QStringList &params,
                              const QString &callerName)
{
    Q_UNUSED(callerName);
    m_reportKey = reportKey;
    m_params = params;
    Label_Subtitle->setText(subtitle);
    qsizetype count = 0;
    if (reportKey == u"NajomnaZmluva"_s) {
        m_options->show();
        try {
            m_logic = std::make_unique<CHromadnaTlac>(m_db, m_home);
            m_logic->otvor();
            count = m_logic->pocet();
        } catch (const std::exception &e) {
            // otvor() may throw after the object was made. Dropping it keeps tlacClicked() from
            // running a job that was not opened.
            m_logic.reset();
            TFErrorMsg::showMessage(u"TFHromadnaTlac.FormCreate>> "_s + CKolvaryException::classNameOf(e) + u" - "_s
                                        + CKolvaryException::messageOf(e),
                                    TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
        }
    }
    Label_PocetZost->setText(kPocet + QString::number(count));
    Label_Vytlacene->setText(kVytlacene + u'0');
    updateTlac();
}

void TFHromadnaTlac::tlac(const QSqlDatabase &db, QWidget *parent)
{
    TFHromadnaTlac w(db, parent);
    w.setudaje(u"NajomnaZmluva"_s, u"Zmluva"_s, {QString()}, parent ? parent->objectName() : QString());
    w.exec();
}

void TFHromadnaTlac::showFolder()
{
    const bool on = CheckBox_LenSubor->isChecked();
    Edit_LenSubor->setVisible(on);
    BitBtn_LenSubor->setVisible(on);
    // The folder shortened to the field's width, its end kept.
    Edit_LenSubor->setText(Edit_LenSubor->fontMetrics().elidedText(m_n.priecinok, Qt::ElideMiddle, Edit_LenSubor->width() - 8));
    Edit_LenSubor->setToolTip(m_n.priecinok);
    updateTlac();
}

// In file mode "Tlač" needs a folder: with the box ticked and priecinok empty it is disabled, and
// choosing a folder or unticking the box enables it. Once a run has been started the button is
// left alone, so a later call can't enable it again.
void TFHromadnaTlac::updateTlac()
{
    if (!m_running && !m_used)
        BitBtn_Tlac->setEnabled(!CheckBox_LenSubor->isChecked() || !m_n.priecinok.isEmpty());
}

void TFHromadnaTlac::lenSuborClicked()
{
    // m_n changes before it is saved, so this window follows the new choice even if writing the
    // settings throws.
    m_n.lenDoSuboru = CheckBox_LenSubor->isChecked();
    TFErrorMsg::runGuarded(u"TFHromadnaTlac.CheckBox_LenSuborClick"_s, [this] { CHromadnaTlac::ulozNastavenia(m_home, m_n); }, this);
    showFolder();
}

void TFHromadnaTlac::zosnulymClicked()
{
    m_n.zosnulym = CheckBox_Zosnulym->isChecked();
    TFErrorMsg::runGuarded(u"TFHromadnaTlac.CheckBox_ZosnulymClick"_s, [this] { CHromadnaTlac::ulozNastavenia(m_home, m_n); }, this);
}

void TFHromadnaTlac::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, u"Uložiť údaje"_s, CHromadnaTlac::poslednyPriecinok(m_home));
    if (!folder.isEmpty())
        setFolder(folder);
}

// Takes the folder into m_n first, then stores it both as the last folder used, where the next
// chooseFolder() starts, and in the settings. showFolder() at the end also updates "Tlač", which
// may have been waiting for a folder.
void TFHromadnaTlac::setFolder(const QString &folder)
{
    m_n.priecinok = folder;
    TFErrorMsg::runGuarded(u"TFHromadnaTlac.BitBtn_LenSuborClick"_s, [&] {
        CHromadnaTlac::zapamatajPriecinok(m_home, folder);
        CHromadnaTlac::ulozNastavenia(m_home, m_n);
    }, this);
    showFolder();
}

// The order matters: the printer is chosen first, then skontroluj() may refuse the settings, and
// only after that does m_running turn on and lock the window. A refusal therefore ends through
// fail() with no step queued.
void TFHromadnaTlac::tlacClicked()
{
    if (m_running || m_used)
        return;
    m_used = true; // a window runs once
    BitBtn_Tlac->setEnabled(false);
    BitBtn_Pozastavit->setEnabled(true);
    // There is no job to run, so the window closes as after a finished run.
    if (!m_logic) {
        finish();
        return;
    }
    if (!m_n.lenDoSuboru) {
        // The printer is a member because the steps that print on it run after this method has
        // returned. In file mode it stays null.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setFromTo(1, 9999);
        bool ok = false;
        if (choosePrinter) {
            ok = choosePrinter(*m_printer);
        } else {
            QPrintDialog dialog(m_printer.get(), this);
            dialog.setWindowTitle(u"Nastavení tisku"_s);
            dialog.setMinMax(1, 9999);
            ok = dialog.exec() == QDialog::Accepted;
        }
        if (!ok) {
            BitBtn_Pozastavit->setEnabled(false);
            return;
        }
    }
    if (const auto refusal = m_logic->skontroluj(m_n)) {
        fail(*refusal);
        return;
    }
    m_running = true;
    m_stop = false;
    // step() reads m_n anew for every contract, and m_printer exists only if printing was chosen.
    // Locking the options keeps the two in agreement until the end.
    m_options->setEnabled(false);
    // A range of 0 to 0 would make Qt show a busy bar, so an empty list gets a maximum of 1.
    ProgressBar1->setRange(0, int(std::max<qsizetype>(1, m_logic->pocet())));
    ProgressBar1->setValue(0);
    Label_Vytlacene->setText(kVytlacene + u'0');
    // The zero timer returns to the event loop before the first contract, which lets the window
    // repaint and take a click on "Pozastaviť".
    QTimer::singleShot(0, this, &TFHromadnaTlac::step);
}

// Only sets a flag, which the next step() reads before it starts a contract. The contract in work
// is completed, then finish() closes the window.
void TFHromadnaTlac::pozastavitClicked()
{
    m_stop = true;
    BitBtn_Pozastavit->setEnabled(false);
}

// Makes one contract and queues itself again. An exception from krok() ends the whole run, while
// problems added to chyby() are shown and the run goes on.
void TFHromadnaTlac::step()
{
    if (m_stop) {
        finish();
        return;
    }
    // chyby() grows over the run, so the size before krok() marks where this contract's messages
    // begin. With 2 before and 3 after, only the message at index 2 is shown.
    const qsizetype errors = m_logic->chyby().size();
    bool more = false;
    try {
        // The callback dereferences m_printer, so krok() must not call it in file mode.
        more = m_logic->krok(m_n, [this](const CReportDocument &doc) { doc.print(*m_printer); });
    } catch (const std::exception &e) {
        fail(CKolvaryException::messageOf(e));
        return;
    }
    // A contract whose data could not be read: its letter is made, the reader is told.
    for (qsizetype i = errors; i < m_logic->chyby().size(); ++i)
        TFErrorMsg::showMessage(m_logic->chyby()[i], TFErrorMsg::UnexpectedCode, this);
    if (!more) {
        finish();
        return;
    }
    ProgressBar1->setValue(int(m_logic->hotovo()));
    Label_Vytlacene->setText(kVytlacene + QString::number(m_logic->hotovo()));
    // Queued last, after any error messages have been dealt with, so two steps can't overlap.
    QTimer::singleShot(0, this, &TFHromadnaTlac::step);
}

// m_running has to be cleared before accept(), because closeEvent() refuses to close while it is
// set.
void TFHromadnaTlac::finish()
{
    m_running = false;
    BitBtn_Pozastavit->setEnabled(false);
    accept();
}

// Shows the text and then ends the run. finish() comes after the message, so the window stays open
// behind it until it has been answered.
void TFHromadnaTlac::fail(const QString &text)
{
    m_running = false;
    if (showFailure)
        showFailure(text);
    else
        QMessageBox::critical(this, QApplication::applicationName(), text);
    finish();
}

void TFHromadnaTlac::closeEvent(QCloseEvent *event)
{
    // A run in progress keeps the window until it has ended.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog turns Escape into reject(), which could hide the window in the middle of a run, so the
// key is dropped here as well as the close request in closeEvent().
void TFHromadnaTlac::keyPressEvent(QKeyEvent *event)
{
    if (m_running && event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
