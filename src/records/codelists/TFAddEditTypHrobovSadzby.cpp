/*
 * Lets the user enter one rate and its valid-from date and hands both texts to a
 * CTypHrobovSadzbaEditor, which checks them and stores them in the rates table passed to the
 * constructor. The checks run when a field is left and again on saving, and they may rewrite the
 * text, so the dialog copies the results back into its fields. What is saved is therefore what the
 * user sees.
 */
#include "TFAddEditTypHrobovSadzby.h"

#include "CFieldHighlighter.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFAddEditTypHrobovSadzby::TFAddEditTypHrobovSadzby(CWorkingTable &rates, QWidget *parent)
    : TFCodeListEditor(parent), m_editor(rates)
{
    setWindowTitle(QStringLiteral("Editácia-Typ hrobov, sadzby"));
    m_datum = new QLineEdit(this);
    m_datum->setObjectName(QStringLiteral("Edit_Datum"));
    m_sadzba = new QLineEdit(this);
    m_sadzba->setObjectName(QStringLiteral("Edit_SadzbaEUR"));
    for (QLineEdit *e : {m_datum, m_sadzba}) {
        // Ten characters are just enough for a full date such as "05.03.2024".
        e->setMaxLength(10);
        e->setAlignment(Qt::AlignRight);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Platnosť od:"), m_datum);
    form->addRow(QStringLiteral("SadzbaEUR:"), m_sadzba);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_koniec);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    setMinimumWidth(320);
    setTabChain({m_datum, m_sadzba});

    setField(CTypHrobovSadzbaEditor::Datum, m_datum);
    setField(CTypHrobovSadzbaEditor::SadzbaEUR, m_sadzba);
    CFieldHighlighter::install(this);
    setLeaveCheck(m_sadzba, [this] {
        QString s = m_sadzba->text();
        const CEditCheck c = m_editor.checkSadzba(s, m_datum->text());
        // A refused rate stays as typed, so the user can correct it.
        if (c.passed)
            m_sadzba->setText(s);
        return c;
    });
    setLeaveCheck(m_datum, [this] {
        QString d = m_datum->text();
        // By the time this check runs, the focus may already be on the rate field; only then is an
        // empty date filled with today's.
        const CEditCheck c = m_editor.checkDatum(d, QApplication::focusWidget() == m_sadzba);
        // Written back even on failure, unlike the rate, so the user sees the date as it was
        // completed.
        m_datum->setText(d);
        return c;
    });
}

void TFAddEditTypHrobovSadzby::add(const QString &parTypHrobFK)
{
    m_editor.add(parTypHrobFK);
    m_datum->clear();
    m_sadzba->clear();
}

void TFAddEditTypHrobovSadzby::edit(const QString &parTypHrobFK, qint64 rowKey, const QString &parEditSadzbaEURText,
                                    const QString &parEditDatumText)
{
    m_editor.edit(parTypHrobFK, rowKey, parEditSadzbaEURText, parEditDatumText);
    m_datum->setText(parEditDatumText);
    m_sadzba->setText(parEditSadzbaEURText);
}

bool TFAddEditTypHrobovSadzby::isChanged() const
{
    return m_editor.isChanged(m_sadzba->text(), m_datum->text());
}

bool TFAddEditTypHrobovSadzby::checkAndSave()
{
    QString sadzba = m_sadzba->text();
    QString datum = m_datum->text();
    // If the rate fails, the date has not been looked at yet and goes back unchanged; the rate is
    // written back only when both have passed.
    const CEditCheck check = m_editor.checkAll(sadzba, datum);
    m_datum->setText(datum);
    if (check.passed)
        m_sadzba->setText(sadzba);
    if (!report(check))
        return false;
    // The fields now hold the rewritten texts, and these are what gets saved.
    return guardedSave("TFAddEditTypHrobovSadzby.ulozitUdaje",
                       [&] { m_editor.save(m_sadzba->text(), m_datum->text()); });
}
