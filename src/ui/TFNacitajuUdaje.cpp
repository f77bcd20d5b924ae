/*
 * Shows how far the loading of five lists has come, while the caller does the loading and reports
 * each step by check box number. A timer sweeps the progress bar about once a second; the bar
 * measures nothing. The same tick carries out a requested close, so the window ends there and not
 * at the moment of the request. The interrupt button closes it at once and leaves a flag for the
 * caller.
 */
#include "TFNacitajuUdaje.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFNacitajuUdaje::TFNacitajuUdaje(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FNacitajuUdaje"));
    setWindowTitle(QStringLiteral("Načítajú sa údaje"));
    setFixedSize(364, 237);
    setAutoFillBackground(true);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(rect());
    auto *layout = new QVBoxLayout(frame);
    Label_Title = new QLabel(QStringLiteral("Načítajú sa údaje"), frame);
    QFont titleFont = Label_Title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    Label_Title->setFont(titleFont);
    Label_Title->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label_Title);
    // The order fixes the numbers callers use: 1 is "Zmluva", 5 is "Najomnik".
    const char *captions[] = {"Zmluva", "Hrobove miesta", "Zosnuly", "Platobne udaje", "Najomnik"};
    for (int i = 0; i < 5; ++i) {
        CheckBox[i] = new QCheckBox(QString::fromLatin1(captions[i]), frame);
        CheckBox[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // Disabled so that the user cannot tick a box; setChecked() from code still works.
        CheckBox[i]->setEnabled(false);
        layout->addWidget(CheckBox[i]);
    }
    ProgressBar1 = new QProgressBar(frame);
    ProgressBar1->setRange(0, 50000);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    BitBtn_Prerusit = new QPushButton(QStringLiteral("Prerušiť"), frame);
    BitBtn_Prerusit->setAutoDefault(false);
    layout->addWidget(BitBtn_Prerusit, 0, Qt::AlignHCenter);
    connect(BitBtn_Prerusit, &QPushButton::clicked, this, [this] {
        // Set before reject(), so the flag is already there when the caller gets control back.
        m_interrupted = true;
        reject();
    });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFNacitajuUdaje::Timer1Timer);
    Timer1->start();
    if (parent) {
        const QRect p = parent->window()->geometry();
        move(p.center() - rect().center());
    }
}

QCheckBox *TFNacitajuUdaje::box(int chbNum) const
{
    // Callers count from 1 and the array from 0; a number outside 1 to 5 gives null, which both
    // setters skip.
    return chbNum >= 1 && chbNum <= 5 ? CheckBox[chbNum - 1] : nullptr;
}

void TFNacitajuUdaje::setcheckBoxFontStyle(int chbNum)
{
    if (QCheckBox *b = box(chbNum)) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
}

void TFNacitajuUdaje::setcheckBoxcheked(int chbNum)
{
    if (QCheckBox *b = box(chbNum))
        b->setChecked(true);
}

void TFNacitajuUdaje::Timer1Timer()
{
    // Stopped during the sweep and started again after it, so the next second counts from the end
    // of the sweep. On a self-close it stays stopped.
    Timer1->stop();
    // One sweep of the bar, so the window shows it is alive while the lists load.
    for (int i = ProgressBar1->minimum(); i <= ProgressBar1->maximum(); i += 250)
        ProgressBar1->setValue(i);
    ProgressBar1->setValue(ProgressBar1->maximum());
    if (m_selfClose) {
        accept();
        return;
    }
    Timer1->start();
}

void TFNacitajuUdaje::keyPressEvent(QKeyEvent *event)
{
    // Esc does not hide the window: only the lists being loaded or "Prerušiť" end it.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject the window on Esc; accepting the event also keeps it from going on
        // to the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
