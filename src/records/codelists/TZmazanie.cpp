/*
 * Carries out a list of deletion scripts behind a small modal progress window. The caller sets the
 * list first and then calls exec(); the first showing schedules the run, which reports its
 * progress into the labels and closes the window at the end. All of it happens on the main thread,
 * so the window paints itself by hand during the work.
 */
#include "TZmazanie.h"

#include "CDeletionRun.h"
#include "CKolvaryException.h"
#include "TFErrorMsg.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

TZmazanie::TZmazanie(TDMDefault &dm, QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm)
{
    setFixedSize(431, 202);
    auto *title = new QLabel(QStringLiteral("Zmazanie"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    m_celkom = new QLabel(QStringLiteral("0"), this);
    m_celkom->setObjectName(QStringLiteral("Label_CelkomNum"));
    m_pocet = new QLabel(QStringLiteral("0"), this);
    m_pocet->setObjectName(QStringLiteral("Label_PocetNum"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 makes the bar a busy indicator until the number of statements is known.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);

    auto *grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Údaje celkom:"), this), 1, 0);
    grid->addWidget(m_celkom, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Údaje zmazaný:"), this), 2, 0);
    grid->addWidget(m_pocet, 2, 1);
    grid->addWidget(m_progress, 3, 0, 1, 2);
    setStyleSheet(QStringLiteral("TZmazanie { border: 1px solid palette(dark); }"));
}

void TZmazanie::setSqlTextList(const QList<SqlScript> &txtList)
{
    m_list = txtList;
}

void TZmazanie::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can receive more than one show event; the flag keeps the deletions from being
    // started twice.
    if (std::exchange(m_started, true))
        return;
    // The window is 431 by 202, so its own centre is (215, 100); a parent centred at (800, 500)
    // puts the corner at (585, 400).
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    // Once the modal showing has begun.
    QTimer::singleShot(0, this, &TZmazanie::runDeletions);
}

void TZmazanie::runDeletions()
{
    CDeletionRun run(m_dm, m_list);
    m_celkom->setText(QString::number(run.total()));
    // With no statements the upper end is still 1, since 0 would bring the busy indicator back;
    // the bar is then filled after the run.
    m_progress->setRange(0, qMax(run.total(), 1));
    m_progress->setValue(0);
    m_celkom->repaint();
    try {
        run.run([this](int done) {
            m_pocet->setText(QString::number(done));
            m_progress->setValue(done);
            // No event loop runs between statements, so an ordinary update would appear only after
            // the last one.
            m_pocet->repaint();
            m_progress->repaint();
        });
        if (run.total() == 0)
            m_progress->setValue(m_progress->maximum());
    } catch (const std::exception &e) {
        m_failure = CKolvaryException::messageOf(e);
        TFErrorMsg::showMessage(m_failure, TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
    }
    // Closes with the accepted result after a failure too; failure() is what tells the two apart.
    accept();
}
