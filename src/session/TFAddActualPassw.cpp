/*
 * Asks for one password and leaves the answer in two file-level variables that the static getters
 * read after the dialog is destroyed. There is one answer for the whole program, and constructing
 * another prompt erases it.
 */
#include "TFAddActualPassw.h"

#include "CFieldHighlighter.h"

#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString typed;
bool saved = false;
} // namespace

QString TFAddActualPassw::getPassw()
{
    return typed;
}

bool TFAddActualPassw::getUlozil()
{
    return saved;
}

TFAddActualPassw::TFAddActualPassw(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TFAddActualPassw"));
    // Resetting here means that Cancel, Escape or closing the window leaves getUlozil false and
    // getPassw empty.
    typed.clear();
    saved = false;
    Edit_UserPassw = new QLineEdit(this);
    Edit_UserPassw->setObjectName(QStringLiteral("Edit_UserPassw"));
    Edit_UserPassw->setEchoMode(QLineEdit::Password);
    BitBtn_Ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    BitBtn_Ulozit->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Koniec"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn_Ulozit);
    buttons->addWidget(BitBtn_Cancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("Používateľské heslo:"), this));
    box->addWidget(Edit_UserPassw);
    box->addLayout(buttons);
    connect(BitBtn_Ulozit, &QPushButton::clicked, this, [this] {
        // Both values are stored before accept, which ends exec, so the caller finds them
        // complete.
        typed = Edit_UserPassw->text();
        saved = true;
        accept();
    });
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    CFieldHighlighter::install(this);
}

TFAddActualPassw::~TFAddActualPassw() = default;
