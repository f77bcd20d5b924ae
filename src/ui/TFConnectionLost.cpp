/*
 * A small notice that shows the loss and the last failed attempt, and leaves the reconnecting
 * itself to whoever listens to its signal.
 */
#include "TFConnectionLost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFConnectionLost::TFConnectionLost(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFConnectionLost"));
    setWindowTitle(QStringLiteral("Spojenie s databázou"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    textLabel = new QLabel(text, this);
    // Wrapped texts of a fixed width, the window sized to them: it grows when the attempt's line
    // appears instead of cutting the text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    textLabel->setWordWrap(true);
    textLabel->setFixedWidth(460);
    layout->addWidget(textLabel);
    attemptLabel = new QLabel(this);
    attemptLabel->setWordWrap(true);
    attemptLabel->setFixedWidth(460);
    // Hidden until setAttemptError() gets a reason, so the first notice has no empty line.
    attemptLabel->hide();
    layout->addWidget(attemptLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPripojit = new QPushButton(QStringLiteral("Pripojiť znova"), this);
    btnPripojit->setObjectName(QStringLiteral("btnPripojit"));
    buttons->addWidget(btnPripojit);
    layout->addLayout(buttons);
    // The click is forwarded as a signal; the window neither connects nor closes itself here.
    connect(btnPripojit, &QPushButton::clicked, this, &TFConnectionLost::reconnectRequested);
}

void TFConnectionLost::setAttemptError(const QString &reason)
{
    attemptLabel->setText(reason.isEmpty() ? QString() : QStringLiteral("Posledný pokus o pripojenie: ") + reason);
    // A hidden label takes no room in the layout, so an empty reason also shrinks the window back
    // to the first text and the button.
    attemptLabel->setVisible(!reason.isEmpty());
}
