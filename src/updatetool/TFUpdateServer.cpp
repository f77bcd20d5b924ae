/*
 * Shows the progress of an update that runs on a worker thread. start() creates the worker and
 * ties its signals to the widgets, and the captions it sends serve both as text and as keys that
 * tick the step boxes. While the worker runs, closing is refused and only tells it to stop
 * waiting. When the thread has finished, runEnded() fetches the result, shows what went wrong,
 * permits closing and then emits finished().
 */
#include "TFUpdateServer.h"

#include "CThreadWorkingUpdate.h"
#include "TFErrorMsg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

// CustomizeWindowHint drops the default title bar controls, and only the title is asked for again,
// so there is no close button. Closing from the keyboard or the window system still arrives in
// closeEvent().
TFUpdateServer::TFUpdateServer(QString programFolder, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("FUpdateServer"));
    Panel_DBPripojen = new QLabel(QStringLiteral("Odpojeny od: "), this);
    Panel_DBPripojen->setAutoFillBackground(true);
    Panel_DBPripojen->setMargin(6);
    auto *info = new QGroupBox(this);
    QFont bold = info->font();
    bold.setBold(true);
    info->setFont(bold);
    // The three box texts must match the captions sent by CUpdateRun::updateOrganisation() letter
    // for letter; changing one side alone stops the box from being ticked.
    CheckBox1 = new QCheckBox(QStringLiteral("Vytvorí sa archív"), info);
    CheckBox3 = new QCheckBox(QStringLiteral("Prebieha sa aktualizácia"), info);
    CheckBox4 = new QCheckBox(QStringLiteral("Koniec"), info);
    // The boxes ignore the mouse and yet keep their enabled look, which setEnabled(false) would
    // grey out.
    for (QCheckBox *box : {CheckBox1, CheckBox3, CheckBox4})
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *StaticText1 = new QLabel(QStringLiteral("Databáza(y):"), info);
    CheckListBox_DB = new QListWidget(info);
    CheckListBox_DB->setEnabled(false);
    Label_Information = new QLabel(QStringLiteral("Informácie"), info);
    Label_Information->setObjectName(QStringLiteral("Label_Information"));
    Label_Information->setWordWrap(true);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(CheckBox1);
    infoLayout->addWidget(CheckBox3);
    infoLayout->addWidget(CheckBox4);
    infoLayout->addWidget(StaticText1);
    infoLayout->addWidget(CheckListBox_DB, 1);
    infoLayout->addWidget(Label_Information);
    auto *root = new QVBoxLayout(this);
    root->addWidget(Panel_DBPripojen);
    root->addWidget(info, 1);
    setFixedSize(460, 360);
    setConnectionPanel(false, QString());
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TFUpdateServer::~TFUpdateServer()
{
    // The worker has no parent and is deleted here. Destroying a QThread that still runs would
    // crash, so this blocks until the run is over.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void TFUpdateServer::start()
{
    m_worker = new CThreadWorkingUpdate(m_programFolder);
    // All connections are made before the thread starts, so no early signal is lost. With this
    // window as the receiver or context, the slots run on its thread, where widgets may be
    // touched.
    connect(m_worker, &CThreadWorkingUpdate::caption, this, &TFUpdateServer::ShowPanelCaption);
    connect(m_worker, &CThreadWorkingUpdate::listed, this, [this](const QString &name) {
        auto *item = new QListWidgetItem(name, CheckListBox_DB);
        item->setCheckState(Qt::Unchecked);
    });
    connect(m_worker, &CThreadWorkingUpdate::updated, this, &TFUpdateServer::checkEntry);
    connect(m_worker, &CThreadWorkingUpdate::uncheckAll, this, [this] {
        for (int i = 0; i < CheckListBox_DB->count(); ++i)
            CheckListBox_DB->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(m_worker, &CThreadWorkingUpdate::connection, this, &TFUpdateServer::setConnectionPanel);
    connect(m_worker, &QThread::finished, this, &TFUpdateServer::runEnded);
    m_worker->start();
}

void TFUpdateServer::ShowPanelCaption(const QString &caption)
{
    // An empty caption resets the boxes. "Prebieha sa aktualizácia" ticks its box, but the same
    // words followed by an organisation's name equal no box text and only change the label.
    if (caption.isEmpty()) {
        for (QCheckBox *box : {CheckBox1, CheckBox3, CheckBox4})
            box->setChecked(false);
    } else if (caption == CheckBox1->text()) {
        CheckBox1->setChecked(true);
    } else if (caption == CheckBox3->text()) {
        CheckBox3->setChecked(true);
    } else if (caption == CheckBox4->text()) {
        CheckBox4->setChecked(true);
    }
    Label_Information->setText(caption);
}

void TFUpdateServer::setConnectionPanel(bool connected, const QString &path)
{
    QPalette p = Panel_DBPripojen->palette();
    p.setColor(QPalette::Window, connected ? QColor(Qt::green) : QColor(Qt::red));
    Panel_DBPripojen->setPalette(p);
    const QString prefix = connected ? QStringLiteral("Pripojeny na: ") : QStringLiteral("Odpojeny od: ");
    const QFontMetrics fm = Panel_DBPripojen->fontMetrics();
    // The path gets what the margins and the prefix leave: 430 pixels of contents, a margin of 6
    // and a prefix of 90 leave 328. It is shortened in the middle, so both ends stay readable, and
    // it gets at least 60 pixels.
    const int room = Panel_DBPripojen->contentsRect().width() - 2 * Panel_DBPripojen->margin() - fm.horizontalAdvance(prefix);
    Panel_DBPripojen->setText(prefix + fm.elidedText(path, Qt::ElideMiddle, qMax(60, room)));
}

void TFUpdateServer::checkEntry(const QString &name)
{
    // Names repeat across districts: each updated organisation ticks the first entry of its name not yet ticked.
    for (QListWidgetItem *item : CheckListBox_DB->findItems(name, Qt::MatchExactly)) {
        if (item->checkState() != Qt::Checked) {
            item->setCheckState(Qt::Checked);
            return;
        }
    }
}

void TFUpdateServer::closeEvent(QCloseEvent *event)
{
    // Closed early, the tool would end before the run has given its result (and with success). Closing
    // while the run waits for an organisation that Kolvary has open gives that organisation up.
    if (m_worker && !m_ended) {
        // Only a request: the event is ignored even if the run stops soon after, and the window
        // has to be closed again once the run has ended.
        m_worker->stopWaiting();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFUpdateServer::runEnded()
{
    // Reached through QThread::finished, when run() has returned and the worker no longer changes
    // its result.
    const CUpdateRun::Result result = m_worker->result();
    // What the user can mend (a missing setting or template database, Kolvary left open) is said plainly;
    // only what went wrong unexpectedly goes to the error window and its log.
    QStringList plain = result.refused;
    // These two ends put the failures before the refusals in the plain message. A missing
    // organisation list is not among them and goes to the error window.
    if (result.end == CUpdateRun::End::NoInstallPath || result.end == CUpdateRun::End::NoTemplateDatabase)
        plain = result.failures + plain;
    else if (!result.failures.isEmpty())
        TFErrorMsg::showMessage(QStringLiteral("Chyba: ") + result.failures.join(QLatin1Char('\n'))
                                    + QStringLiteral(" - ThreadIamWorking.DoHandleException>> "),
                                TFErrorMsg::UnexpectedCode, this);
    // The message box blocks until it is dismissed. m_ended is set after it, so the window cannot
    // close underneath, and finished() comes last.
    if (!plain.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Vestrel"), plain.join(QLatin1Char('\n')));
    m_ended = true;
    emit finished(result.failures.isEmpty() && result.refused.isEmpty());
}
