/*
 * Lets the user pick a template of one group by name while previewing its text. setGroup() must be
 * called before the dialog is shown, since showEvent() reads the group's rows from the database at
 * each showing. Row i of the list stands for m_rows[i], which both the preview and the choice
 * depend on.
 */
#include "TForm_OpenDialogTbFormular.h"

#include "CKolvaryException.h"
#include "CRtfReader.h"
#include "TFErrorMsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TForm_OpenDialogTbFormular::TForm_OpenDialogTbFormular(const QSqlDatabase &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(u"Formuláre"_s);
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(u"Formulár    "_s, this));
    m_list = new QListWidget(this);
    left->addWidget(m_list);
    m_view = new QTextEdit(this);
    m_view->setReadOnly(true);
    // The list takes a quarter of the width, the text the rest.
    body->addLayout(left, 1);
    body->addWidget(m_view, 3);
    layout->addLayout(body, 1);
    auto *buttons = new QHBoxLayout;
    auto *vybrat = new QPushButton(u"Vybrať"_s, this);
    auto *koniec = new QPushButton(u"Koniec"_s, this);
    buttons->addStretch(1);
    buttons->addWidget(vybrat);
    buttons->addWidget(koniec);
    layout->addLayout(buttons);
    connect(vybrat, &QPushButton::clicked, this, &TForm_OpenDialogTbFormular::vybrat);
    connect(koniec, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TForm_OpenDialogTbFormular::vybrat);
    connect(m_list, &QListWidget::currentRowChanged, this, &TForm_OpenDialogTbFormular::showCurrent);
    resize(900, 600);
}

void TForm_OpenDialogTbFormular::showEvent(QShowEvent *event)
{
    // Clearing the old choice first means that "Koniec" leaves an empty name and not the one from
    // an earlier showing.
    m_selected.clear();
    m_list->clear();
    try {
        // The rows are stored before the list is filled, because setCurrentRow(0) calls
        // showCurrent() at once and that reads m_rows. If the query throws, the list stays empty.
        m_rows = CFormulare::skupina(m_db, m_group);
        for (const CFormulare::Formular &f : m_rows)
            m_list->addItem(f.meno);
        if (!m_rows.isEmpty())
            m_list->setCurrentRow(0);
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, u"TForm_OpenDialogTbFormular.FormActivate"_s, this);
    }
    QDialog::showEvent(event);
}

void TForm_OpenDialogTbFormular::showCurrent()
{
    const int row = m_list->currentRow();
    // The current row is -1 when nothing is selected, as with an empty group.
    if (row < 0 || row >= m_rows.size()) {
        m_view->clear();
        return;
    }
    CRtfReader::loadText(m_rows[row].text, *m_view->document());
}

// The dialog is accepted even when no row is current, so a caller has to check for an empty name
// and not just the result code.
void TForm_OpenDialogTbFormular::vybrat()
{
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_rows.size())
        m_selected = m_rows[row].meno;
    accept();
}
