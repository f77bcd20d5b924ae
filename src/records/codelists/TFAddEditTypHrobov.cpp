/*
 * Edits a grave type together with its list of dated rates. The code and description live in line
 * edits, while the rates live in the editor's working table, shown in the grid through a model
 * that is rebuilt each time a type is opened. Adding, changing and deleting a rate touch only that
 * table, and each ends in afterRateOperation, which reads the table again and brings the
 * selection, the current rate and the buttons up to date. The type and its rates are saved
 * together once all checks have passed.
 */
#include "TFAddEditTypHrobov.h"

#include "CFieldHighlighter.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "CWindowService.h"
#include "CWorkingTableModel.h"
#include "TFAddEditTypHrobovSadzby.h"
#include "TFErrorMsg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFAddEditTypHrobov::TFAddEditTypHrobov(TDMDefault &dm, QWidget *parent) : TFCodeListEditor(parent), m_editor(dm)
{
    setWindowTitle(QStringLiteral("Editácia-Typ hrobov"));
    m_typ = new QLineEdit(this);
    m_typ->setObjectName(QStringLiteral("Edit_Typ"));
    m_typ->setMaxLength(50);
    m_popis = new QLineEdit(this);
    m_popis->setObjectName(QStringLiteral("Edit_Popis"));
    m_popis->setMaxLength(50);
    m_sadzba = new QLineEdit(this);
    m_sadzba->setObjectName(QStringLiteral("Edit_SadzbaEUR"));
    m_datum = new QLineEdit(this);
    m_datum->setObjectName(QStringLiteral("Edit_Datum"));
    // Both fields only display the current rate, which afterRateOperation works out from the
    // table; the user changes it through the rates.
    for (QLineEdit *e : {m_sadzba, m_datum}) {
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setAlignment(Qt::AlignRight);
    }

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid_TypHrobovSadzby"));
    CWindowService::setChoosingGrid(m_grid);
    m_grid->setFocusPolicy(Qt::ClickFocus);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->verticalHeader()->hide();
    m_ratePridat = new QPushButton(QStringLiteral("Pridať"), this);
    m_rateEdit = new QPushButton(QStringLiteral("Edit"), this);
    m_rateVymazat = new QPushButton(QStringLiteral("Vymazať"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Typ:"), m_typ);
    form->addRow(QStringLiteral("Popis:"), m_popis);
    form->addRow(QStringLiteral("SadzbaEUR:"), m_sadzba);
    form->addRow(QStringLiteral("Platnosť od:"), m_datum);
    auto *rates = new QGroupBox(QStringLiteral("Sadzby"), this);
    auto *rateButtons = new QVBoxLayout;
    for (QPushButton *b : {m_ratePridat, m_rateEdit, m_rateVymazat}) {
        // In a dialog, Qt makes push buttons auto-default, so Enter could otherwise press one of
        // the rate buttons.
        b->setAutoDefault(false);
        rateButtons->addWidget(b);
    }
    rateButtons->addStretch();
    auto *ratesLayout = new QHBoxLayout(rates);
    ratesLayout->addWidget(m_grid);
    ratesLayout->addLayout(rateButtons);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_koniec);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(rates);
    main->addLayout(buttons);
    resize(480, 440);
    setTabChain({m_typ, m_popis, m_sadzba, m_datum, m_grid, m_ratePridat, m_rateEdit, m_rateVymazat});

    connect(m_ratePridat, &QPushButton::clicked, this, &TFAddEditTypHrobov::pridatSadzbu);
    connect(m_rateEdit, &QPushButton::clicked, this, &TFAddEditTypHrobov::editSadzbu);
    connect(m_rateVymazat, &QPushButton::clicked, this, &TFAddEditTypHrobov::vymazatSadzbu);
    connect(m_grid, &QTableView::doubleClicked, this, &TFAddEditTypHrobov::editSadzbu);
    // "Uložiť" is open exactly while the type differs from what was loaded; no timer has to look, the
    // button follows every edit.
    for (QLineEdit *e : {m_typ, m_popis})
        connect(e, &QLineEdit::textChanged, this, [this] { m_ulozit->setEnabled(isChanged()); });
    // The table view handles key presses itself, letters included for its keyboard search, so the
    // rate keys have to be caught before they reach it.
    m_grid->installEventFilter(this);

    setField(CTypHrobovEditor::Typ, m_typ);
    setField(CTypHrobovEditor::Popis, m_popis);
    CFieldHighlighter::install(this);
    setLeaveCheck(m_typ, [this] { return m_editor.checkTyp(m_typ->text()); });
    setLeaveCheck(m_popis, [this] { return m_editor.checkPopis(m_popis->text()); });
}

TFAddEditTypHrobov::~TFAddEditTypHrobov()
{
    // The grid is a child widget and is destroyed only after the members of this class, so it must
    // let go of the model, and the model of the working table, while all of them still exist.
    m_grid->setModel(nullptr);
    m_model.reset();
}

void TFAddEditTypHrobov::add()
{
    m_typ->clear();
    m_popis->clear();
    m_typ->setEnabled(true);
    m_typ->setReadOnly(false);
    // The editor is reset before openRates, which builds the grid's model on the editor's table.
    TFErrorMsg::runGuarded(QStringLiteral("TFAddEditTypHrobov.add"), [this] { m_editor.add(); }, this);
    openRates();
}

void TFAddEditTypHrobov::edit(const QString &parID, const QString &typ, const QString &popis, const QString &sadzbaEur,
                              const QString &datum)
{
    // Setting the texts fires textChanged while the editor still holds its former values, so the
    // save button may be wrong for a moment; afterRateOperation sets it again once the type is
    // loaded.
    m_typ->setText(typ);
    m_popis->setText(popis);
    // Grave places and rates refer to the type by its code.
    m_typ->setReadOnly(true);
    m_typ->setEnabled(false);
    TFErrorMsg::runGuarded(QStringLiteral("TFAddEditTypHrobov.edit"),
                           [&] { m_editor.edit(parID, typ, popis, sadzbaEur, datum); }, this);
    openRates();
    m_sadzba->setText(m_editor.loaded().sadzbaEur);
    m_datum->setText(m_editor.loaded().datum);
    afterRateOperation();
}

void TFAddEditTypHrobov::openRates()
{
    m_grid->setModel(nullptr);
    m_model.reset();
    // Without a valid table m_model stays null, and the rate operations check for that before
    // doing anything.
    if (!m_editor.rates().isValid())
        return;
    m_model = std::make_unique<CWorkingTableModel>(m_editor.rates());
    // Ascending by the numeric date, so the last row holds the latest valid-from date. The text
    // column would put 01.02.2024 before 15.01.2024.
    m_model->setSort(m_model->column(QStringLiteral("aDatum")), Qt::AscendingOrder);
    m_model->select();
    m_grid->setModel(m_model.get());
    // Column 0 is the working table's row key.
    CWindowService::SetDBGridColumn({QString(), QStringLiteral("TypHrobFK"), QStringLiteral("Platnosť Od"),
                                     QStringLiteral("    Sadzba EUR"), QStringLiteral("    Sadzba SKK"),
                                     QStringLiteral("aDatum")},
                                    m_grid);
    m_grid->hideColumn(0);
    // Hidden columns stay in the model, where sorting and editSadzbu still use them.
    for (const char *f : {"TypHrobFK", "SadzbaSKK", "aDatum"})
        m_grid->hideColumn(m_model->column(QLatin1String(f)));
    // Starts on the rate with the latest date.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(m_model->rowCount() - 1);
    afterRateOperation();
}

void TFAddEditTypHrobov::afterRateOperation()
{
    if (m_model) {
        // The selection is remembered by row key, because reading the table again can move rows: a
        // rate in row 0 given a later date may come back in row 2. If the key is gone, as after a
        // deletion, or nothing was selected, the last row is taken.
        const qint64 key = m_grid->currentIndex().isValid() ? m_model->rowKey(m_grid->currentIndex().row()) : -1;
        m_model->select();
        const int row = key >= 0 ? m_model->rowOfKey(key) : -1;
        if (row >= 0)
            m_grid->selectRow(row);
        else if (m_model->rowCount() > 0)
            m_grid->selectRow(m_model->rowCount() - 1);
    }
    const auto [rate, datum] = m_editor.currentRate();
    // These two fields have to be filled before isChanged is asked below, since values() reads
    // them too.
    m_sadzba->setText(rate);
    m_datum->setText(datum);
    const bool rows = m_model && m_model->rowCount() > 0;
    m_rateEdit->setEnabled(rows);
    m_rateVymazat->setEnabled(rows);
    m_ulozit->setEnabled(isChanged());
}

void TFAddEditTypHrobov::pridatSadzbu()
{
    // The keys P, E and Delete call the rate operations directly, so each one checks for itself
    // what a disabled button would have prevented.
    if (!m_ratePridat->isEnabled() || !m_model)
        return;
    TFAddEditTypHrobovSadzby rateEditor(m_editor.rates(), this);
    // The rate gets the code as it stands in the field now; a new type's code may still change
    // before the type is saved.
    rateEditor.add(m_typ->text());
    rateEditor.exec();
    afterRateOperation();
}

void TFAddEditTypHrobov::editSadzbu()
{
    if (!m_rateEdit->isEnabled() || !m_model || !m_grid->currentIndex().isValid())
        return;
    const int row = m_grid->currentIndex().row();
    TFAddEditTypHrobovSadzby rateEditor(m_editor.rates(), this);
    // The rate is taken as the grid displays it and the date as the table holds it. The row key,
    // not the row number, tells the rate editor which rate to overwrite.
    rateEditor.edit(m_model->value(row, QStringLiteral("TypHrobFK")).toString(), m_model->rowKey(row),
                    m_model->data(m_model->index(row, m_model->column(QStringLiteral("SadzbaEUR")))).toString(),
                    m_model->value(row, QStringLiteral("Datum")).toString());
    rateEditor.exec();
    // Runs after a cancelled rate dialog too, where it merely shows the unchanged table again.
    afterRateOperation();
}

void TFAddEditTypHrobov::vymazatSadzbu()
{
    if (!m_rateVymazat->isEnabled() || !m_model || !m_grid->currentIndex().isValid())
        return;
    if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
        return;
    // The key is read while the row is still selected; row numbers depend on the sort order and
    // would not identify the rate in the table.
    const qint64 key = m_model->rowKey(m_grid->currentIndex().row());
    TFErrorMsg::runGuarded(QStringLiteral("TFAddEditTypHrobov.vymazat"), [&] { m_editor.deleteRate(key); }, this);
    afterRateOperation();
}

bool TFAddEditTypHrobov::rateKey(int key)
{
    // The rate keys act unless the code or the description is being typed.
    if (m_typ->hasFocus() || m_popis->hasFocus())
        return false;
    switch (key) {
    // The key counts as handled even if the operation returned without doing anything, for example
    // Delete on an empty list, so it goes no further.
    case Qt::Key_P: pridatSadzbu(); return true;
    case Qt::Key_E: editSadzbu(); return true;
    case Qt::Key_Delete: vymazatSadzbu(); return true;
    default: return false;
    }
}

bool TFAddEditTypHrobov::eventFilter(QObject *watched, QEvent *event)
{
    // Only the grid's own key presses are taken here; other events go on to the base class, which
    // has its own filtering.
    if (watched == m_grid && event->type() == QEvent::KeyPress && rateKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return TFCodeListEditor::eventFilter(watched, event);
}

void TFAddEditTypHrobov::keyPressEvent(QKeyEvent *event)
{
    // Serves the rate keys when the focus is on another widget that leaves them unused, such as a
    // button.
    if (!rateKey(event->key()))
        TFCodeListEditor::keyPressEvent(event);
}

CTypHrobovEditor::Values TFAddEditTypHrobov::values() const
{
    // Matched by position with CTypHrobovEditor::Values: code, description, current rate, its
    // date.
    return {m_typ->text(), m_popis->text(), m_sadzba->text(), m_datum->text()};
}

bool TFAddEditTypHrobov::isChanged() const
{
    return m_editor.isChanged(values());
}

bool TFAddEditTypHrobov::checkAndSave()
{
    // The check covers the rates as well as the texts, so a type without a rate is stopped here,
    // before anything is written.
    const CEditCheck check = m_editor.checkAll(values());
    if (!report(check))
        return false;
    return guardedSave("TFAddEditTypHrobov.ulozitUdaje", [this] { m_editor.save(values()); });
}
