/*
 * Lets the user enter or change one cemetery and passes the texts to a CCintorinEditor, which does
 * the checking, the comparing and the saving. The caller fills the dialog through add or edit
 * before showing it; both hand the starting values to the editor as well as to the fields, so that
 * later changes can be recognised. Saving reads the fields afresh and goes ahead only when the
 * check of all values has passed.
 */
#include "TFAddEditCintoriny.h"

#include "CFieldHighlighter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFAddEditCintoriny::TFAddEditCintoriny(TDMDefault &dm, QWidget *parent) : TFCodeListEditor(parent), m_editor(dm)
{
    setWindowTitle(QStringLiteral("Editácia-Cintoríny"));
    m_cislo = new QLineEdit(this);
    m_cislo->setObjectName(QStringLiteral("Edit_Cislo"));
    m_cislo->setMaxLength(10);
    // The pattern also matches an empty text, so the validator keeps out other characters but does
    // not make the number mandatory.
    m_cislo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_cislo));
    m_nazov = new QLineEdit(this);
    m_nazov->setObjectName(QStringLiteral("Edit_Nazov"));
    m_nazov->setMaxLength(50);
    m_adresa = new QLineEdit(this);
    m_adresa->setObjectName(QStringLiteral("Edit_Adresa"));
    m_adresa->setMaxLength(50);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Číslo:"), m_cislo);
    form->addRow(QStringLiteral("Názov:"), m_nazov);
    form->addRow(QStringLiteral("Adresa:"), m_adresa);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_koniec);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    setMinimumWidth(420);
    setTabChain({m_cislo, m_nazov, m_adresa});

    // The field numbers used by the editor's checks are paired here with the line edits they stand
    // for.
    setField(CCintorinEditor::Cislo, m_cislo);
    setField(CCintorinEditor::Nazov, m_nazov);
    setField(CCintorinEditor::Adresa, m_adresa);
    CFieldHighlighter::install(this);
    setLeaveCheck(m_cislo, [this] { return m_editor.checkCislo(m_cislo->text()); });
    setLeaveCheck(m_nazov, [this] { return m_editor.checkNazov(m_nazov->text()); });
    setLeaveCheck(m_adresa, [this] { return m_editor.checkAdresa(m_adresa->text()); });
}

void TFAddEditCintoriny::add()
{
    m_editor.add();
    m_cislo->clear();
    m_nazov->clear();
    m_adresa->clear();
    // Undoes the lock that edit puts on the number, in case the same dialog is used for both.
    m_cislo->setReadOnly(false);
}

void TFAddEditCintoriny::edit(const QString &parID, const QString &parCislo, const QString &parNazov,
                              const QString &parAdresa)
{
    m_editor.edit(parID, parCislo, parNazov, parAdresa);
    m_cislo->setText(parCislo);
    m_nazov->setText(parNazov);
    m_adresa->setText(parAdresa);
    // Grave places refer to the cemetery by its number.
    m_cislo->setReadOnly(true);
}

CCintorinEditor::Values TFAddEditCintoriny::values() const
{
    // The values are matched by position, so their order has to follow the members of Values.
    return {m_cislo->text(), m_nazov->text(), m_adresa->text()};
}

bool TFAddEditCintoriny::isChanged() const
{
    return m_editor.isChanged(values());
}

bool TFAddEditCintoriny::checkAndSave()
{
    const CEditCheck check = m_editor.checkAll(values());
    if (!report(check))
        return false;
    // Reached only with checked values; whether the save succeeded is passed on as the result.
    return guardedSave("TFAddEditCintoriny.ulozitUdaje", [this] { m_editor.save(values()); });
}
