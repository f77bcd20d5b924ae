/*
 * Fills a grid with the recipient accounts and leads the buttons, the grid's keys and the double
 * click to pridat(), editovat() and vymazat(). rebuild() fills m_rows and the model together in
 * one order, so a grid row number is also an index into m_rows, which editing and deleting depend
 * on. A handler lets the editor or CUcetPrijemcaList change the database and then calls rebuild()
 * to read the result back.
 */
#include "TForm_Prijemca.h"

#include "CHelpFile.h"
#include "CQuestionDialog.h"
#include "CUcetPrijemcaRules.h"
#include "CUsersConsolWindowText.h"
#include "CWindowService.h"
#include "TDMDefault.h"
#include "TFAddEditUcetPrijemca.h"
#include "TFErrorMsg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TForm_Prijemca::TForm_Prijemca(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"Form_Prijemca"_s);
    setWindowTitle(u"Účet príjemca"_s);
    auto *root = new QVBoxLayout(this);
    const QList<QPushButton *> buttons = CWindowService::addButtonRow(
        root, this, {u"Pridať"_s, u"Edit"_s, u"Vymazať"_s, u"Koniec"_s, u"Pomocník"_s}, true);
    m_pridat = buttons.at(0);
    m_edit = buttons.at(1);
    m_vymazat = buttons.at(2);
    QPushButton *koniec = buttons.at(3);
    QPushButton *help = buttons.at(4);

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGrid_UcetPrijemca"_s);
    CWindowService::setChoosingGrid(m_grid);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(u"QTableView { alternate-background-color: #87ceeb; }"
                          " QHeaderView::section { background-color: #87ceeb; }"_s);
    // Watching the grid itself lets eventFilter() take P, E and Delete before the view handles
    // them as its own keys.
    m_grid->installEventFilter(this);
    // Five columns, in the order in which rebuild() builds its items and titles.
    m_model = new QStandardItemModel(0, 5, this);
    m_grid->setModel(m_model);
    root->addWidget(m_grid, 1);

    connect(m_pridat, &QPushButton::clicked, this, &TForm_Prijemca::pridat);
    connect(m_edit, &QPushButton::clicked, this, &TForm_Prijemca::editovat);
    connect(m_vymazat, &QPushButton::clicked, this, &TForm_Prijemca::vymazat);
    connect(koniec, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(329, this); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editovat();
    });

    // The first load comes after the grid, the model and the buttons exist, because rebuild() uses
    // them all.
    TFErrorMsg::runGuarded(u"TForm_Prijemca.FormCreate"_s, [this] { rebuild(0); }, this);
    resize(860, 320);
}

void TForm_Prijemca::rebuild(int row)
{
    m_rows = CUcetPrijemcaList::rows(m_dm.getAdsConnection());
    m_model->removeRows(0, m_model->rowCount());
    for (const CUcetPrijemcaList::Row &r : m_rows) {
        QList<QStandardItem *> items{new QStandardItem(QString::number(r.id)), new QStandardItem(r.account),
                                     new QStandardItem(r.codeBank), new QStandardItem(r.iban), new QStandardItem(r.nazovBank)};
        m_model->appendRow(items);
    }
    // Titles padded as they have always been; each column half as wide again as its title.
    const QStringList titles{u"ID"_s, u"Číslo účtu"_s + QString(8, u' '), u"Kód banky"_s, u"IBAN"_s + QString(26, u' '),
                             u"Názov banky"_s + QString(28, u' ')};
    m_model->setHorizontalHeaderLabels(titles);
    CWindowService::SetDBGridColumn(titles, m_grid);
    // The ID stays in the model as column 0 but out of sight; the handlers take it from m_rows.
    m_grid->hideColumn(0);
    const bool any = !m_rows.isEmpty();
    m_edit->setEnabled(any);
    m_vymazat->setEnabled(any);
    // The row is clamped to what is left: asked for row 5 of 3 rows, it selects row 2. An empty
    // list must skip this, as std::clamp may not get an upper bound of -1 below 0.
    if (any)
        m_grid->selectRow(std::clamp(row, 0, int(m_rows.size()) - 1));
}

// Falls back to the first row when the grid has no current cell, so -1 means an empty list.
int TForm_Prijemca::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() : (m_rows.isEmpty() ? -1 : 0);
}

void TForm_Prijemca::pridat()
{
    TFErrorMsg::runGuarded(u"TForm_Prijemca.Button_PridatClick"_s, [this] {
        {
            // The inner block destroys the editor before its result is asked; getUlozilBl() is
            // static and needs no living window.
            TFAddEditUcetPrijemca editor(m_dm, this);
            editor.setID(-1);
            editor.exec();
        }
        if (TFAddEditUcetPrijemca::getUlozilBl())
            rebuild(currentRow());
    }, this);
}

void TForm_Prijemca::editovat()
{
    const int row = currentRow();
    if (row < 0 || !m_edit->isEnabled())
        return;
    TFErrorMsg::runGuarded(u"TForm_Prijemca.Button_EditClick"_s, [&] {
        // A copy, so the values do not hang on m_rows, which rebuild() replaces.
        const CUcetPrijemcaList::Row r = m_rows.at(row);
        // The BIC is not shown in the grid, so it is looked up by the row's bank code for the
        // editor.
        const QString bic = CUcetPrijemcaRules::bank(m_dm.getAdsConnection(), r.codeBank).bic;
        {
            TFAddEditUcetPrijemca editor(m_dm, this);
            editor.edit(r.id, r.account, r.nazovBank, r.iban, bic, r.codeBank);
            editor.exec();
        }
        if (TFAddEditUcetPrijemca::getUlozilBl())
            rebuild(row);
    }, this);
}

void TForm_Prijemca::vymazat()
{
    const int row = currentRow();
    if (row < 0 || !m_vymazat->isEnabled())
        return;
    TFErrorMsg::runGuardedSave(u"TForm_Prijemca.Button_VymazatClick"_s, [&] {
        const CUcetPrijemcaList::Row r = m_rows.at(row);
        // Deleting takes two steps that share one result: prepareDelete() may refuse before the
        // user is asked, and remove() may still refuse after the yes. Either refusal ends in the
        // same message and leaves the grid as it was, and so does answering no.
        CEditCheck c = CUcetPrijemcaList::prepareDelete(m_dm.getAdsConnection(), r.iban);
        if (c.passed) {
            if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
                return;
            c = CUcetPrijemcaList::remove(m_dm, r.id, r.iban);
        }
        if (!c.passed) {
            TFErrorMsg::showMessage(c.text, c.code, this);
            return;
        }
        // m_rows still counts the deleted row here; rebuild() reads the shorter list afterwards.
        rebuild(CUcetPrijemcaList::rowAfterDelete(row, int(m_rows.size())));
    }, this);
}

bool TForm_Prijemca::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is let through so that Delete on the numeric keypad works too; with
        // Ctrl, Shift or Alt the key goes on to the grid.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_P && m_pridat->isEnabled()) {
                pridat();
                return true;
            }
            if (key->key() == Qt::Key_E && m_edit->isEnabled()) {
                editovat();
                return true;
            }
            if (key->key() == Qt::Key_Delete && m_vymazat->isEnabled()) {
                vymazat();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
