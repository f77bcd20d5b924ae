#include "TFPlatobneUdajeFromDBGridKolvary.h"

#include "CErrorText.h"
#include "CExceptionTrail.h"
#include "CKolvaryException.h"
#include "CLeaseQuestions.h"
#include "CQuestionDialog.h"
#include "CSqlGravePlaces.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTimer>

TFPlatobneUdajeFromDBGridKolvary::TFPlatobneUdajeFromDBGridKolvary(TDMDefault &dm, QWidget *parent)
    : TFPlatbaForm(dm, true, parent)
{
    setObjectName(QStringLiteral("FPlatobneUdajeFromDBGridKolvary"));
    setWindowTitle(QStringLiteral("Platobne udaje"));
    pridat()->hide();
    setNoteOnDoubleClick(true);
    scrollBar()->hide();
    pageLabel()->hide();
    m_buttons = new QTimer(this);
    m_buttons->setInterval(500);
    connect(m_buttons, &QTimer::timeout, this, &TFPlatobneUdajeFromDBGridKolvary::refreshButtons);
    connect(vymazat(), &QPushButton::clicked, this, &TFPlatobneUdajeFromDBGridKolvary::remove);
    connect(ulozit(), &QPushButton::clicked, this, [this] {
        if (!(countryChanged() || isChanged() || isBlankPayment()))
            return;
        m_closingBySave = true;
        close();
        m_closingBySave = false;
    });
}

TFPlatobneUdajeFromDBGridKolvary::~TFPlatobneUdajeFromDBGridKolvary() = default;

void TFPlatobneUdajeFromDBGridKolvary::setPlatUdajeID(const QString &id, const QString &)
{
    try {
        m_payment = std::make_unique<CPaymentFromList>(m_dm, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo);
        m_payment->load(id);
        showRow(m_payment->values());
        m_olderPeriod = !m_payment->isLatestPeriod();
        refreshButtons();
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrapMarkerFirst(e, QStringLiteral("TFPlatobneUdaje.setPlatUdajeID"));
    }
}

void TFPlatobneUdajeFromDBGridKolvary::showEvent(QShowEvent *event)
{
    TFPlatbaForm::showEvent(event);
    if (m_olderPeriod) {
        // A payment of an earlier period is shown, not changed; only its amount and country stay open.
        const bool eur = field(QStringLiteral("PlatbaEur"))->isEnabled();
        const bool skk = field(QStringLiteral("PlatbaSkk"))->isEnabled();
        enableAll(false);
        field(QStringLiteral("PlatbaEur"))->setEnabled(eur);
        field(QStringLiteral("PlatbaSkk"))->setEnabled(skk);
        countryBox()->setEnabled(true);
        return;
    }
    if (field(QStringLiteral("RodCislo1"))->isEnabled())
        field(QStringLiteral("RodCislo1"))->setFocus();
    m_buttons->start();
}

void TFPlatobneUdajeFromDBGridKolvary::refreshButtons()
{
    const bool changed = countryChanged() || isChanged() || isBlankPayment();
    ulozit()->setEnabled(changed);
    vymazat()->setEnabled(!changed);
}

void TFPlatobneUdajeFromDBGridKolvary::remove()
{
    if (CQuestionDialog::ask(CUsersConsolWindowText::getText(5), CQuestionDialog::Buttons::YesNo,
                             CQuestionDialog::Kind::Confirmation, this)
            == CQuestionDialog::Answer::Yes
        && m_payment && !m_payment->remove())
        QMessageBox::critical(this, windowTitle(), CUsersConsolWindowText::getText(11));
    setChanged(false);
    m_closed = true;
    close();
}

void TFPlatobneUdajeFromDBGridKolvary::closeEvent(QCloseEvent *event)
{
    bool stay = false;
    const bool handled = TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.FormClose"), [&] {
        if (!m_payment || m_closed || !(isChanged() || countryChanged() || m_closingBySave))
            return;
        const auto answer = CLeaseQuestions::zmenitUdaje(this);
        if (answer == CQuestionDialog::Answer::Abort) {
            stay = true;
            return;
        }
        if (answer == CQuestionDialog::Answer::Yes) {
            if (!controllBeforePost()) {
                stay = true;
                return;
            }
            m_payment->setValues(collectRow());
            m_payment->post();
        }
    }, this);
    // A save that failed or was refused keeps the window with what was typed.
    if (stay || !handled) {
        event->ignore();
        return;
    }
    m_buttons->stop();
    m_closed = true;
    event->accept();
    TFPlatbaForm::closeEvent(event);
}


void TFPlatobneUdajeFromDBGridKolvary::editFromList(TDMDefault &dm, qint64 lehotaId, qint64 paymentId, QWidget *parent)
{
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.editPlatobneUdaje"), [&] {
        const auto dateText = [](const QVariant &v) {
            const QDate d = v.toDate();
            return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        };
        QString cislo, zmlOd, zmlDo;
        qint64 zmluvaId = 0;
        {
            // Read and closed before the window opens: on SQLite a statement left open on the connection
            // keeps the lists' polls, which run meanwhile, from dropping their working tables.
            QSqlQuery zml = dm.getDataSet(CSqlGravePlaces::getZmluvaUdajeByPlatobneLehotaID(lehotaId));
            if (zml.next()) {
                zmluvaId = zml.value(0).toLongLong();
                cislo = zml.value(1).toString();
                zmlOd = dateText(zml.value(2));
                zmlDo = dateText(zml.value(3));
            }
        }
        if (!dm.lockRecords(lehotaId, QStringLiteral("Lehota"))) {
            TFErrorMsg::showMessage(QStringLiteral("Lehota-%1-").arg(lehotaId) + CErrorText::instance().getErrorMsg(53),
                                    QStringLiteral("53"), parent);
            return;
        }
        // The contract editor writes back every payment it loaded: while it has the contract open, a
        // payment changed here would be overwritten, and it must not open while this window is shown.
        if (zmluvaId > 0 && !dm.lockRecords(zmluvaId, QStringLiteral("Zmluva"))) {
            dm.unlockRecords(lehotaId, QStringLiteral("Lehota"));
            TFErrorMsg::showMessage(QStringLiteral("Zmluva-%1-").arg(zmluvaId) + CErrorText::instance().getErrorMsg(53),
                                    QStringLiteral("53"), parent);
            return;
        }
        // Released on every way out, a failed write of the sums included (refused, or the connection
        // lost while the window closed): a lock left listed would be taken again at the reconnection
        // and kept from the other clerks until the program ends. An unlock the lost connection fails
        // has lost its lock with it.
        const auto release = qScopeGuard([&] {
            const QList<QPair<QString, qint64>> held{{QStringLiteral("Zmluva"), zmluvaId}, {QStringLiteral("Lehota"), lehotaId}};
            for (const auto &[table, id] : held) {
                try {
                    if (id > 0)
                        dm.unlockRecords(id, table);
                } catch (const std::exception &) {
                }
            }
        });
        try {
            TFPlatobneUdajeFromDBGridKolvary window(dm, parent);
            window.setFormKeyPreview();
            window.setZmlCisloZmlOd(cislo, zmlOd, zmlDo);
            window.setLehotaID(QString::number(lehotaId));
            window.setPlatUdajeID(QString::number(paymentId), QStringLiteral("Order by ID"));
            window.exec();
        } catch (...) {
            // The window's own failure is the one told.
            try {
                CPaymentFromList::writePeriodSums(dm, lehotaId);
            } catch (const std::exception &) {
            }
            throw;
        }
        // The sums are written while the period is still locked by this connection.
        CPaymentFromList::writePeriodSums(dm, lehotaId);
    }, parent);
}
