/*
 * Lets the user pick a recipient account and leaves its IBAN and BIC in two file-level strings for
 * the caller to read. The constructor copies the accounts into a working table, shows that table
 * through a query model and selects the first row. The button, a double click and Enter in the
 * grid all end in choose(), which fills the strings and accepts the dialog. The destructor drops
 * the working table.
 */
#include "TFVybratUcetPrijemca.h"

#include "CControlFields.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CWindowService.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Both strings are cleared when a dialog is created and filled only by choose(), so they stay
// empty after a cancelled choice. Creating the next dialog wipes the previous choice.
QString g_iban;
QString g_bic;
const QString kTable = QStringLiteral("tmp_TempUcetPrijemca");
} // namespace

QString TFVybratUcetPrijemca::getGlobVarIban()
{
    return g_iban;
}

QString TFVybratUcetPrijemca::getGlobVarBic()
{
    return g_bic;
}

TFVybratUcetPrijemca::TFVybratUcetPrijemca(TDMDefault &dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FVybratUcetPrijemca"));
    setWindowTitle(QStringLiteral("Vybrať - Účet príjemca"));
    g_iban.clear();
    g_bic.clear();
    auto *root = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid_UcetPrijemca"));
    CWindowService::setChoosingGrid(m_grid);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #87ceeb; }"
                                         " QHeaderView::section { background-color: #87ceeb; }"));
    // Lets eventFilter() see Enter before the grid handles it.
    m_grid->installEventFilter(this);
    root->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    m_vybrat = new QPushButton(QStringLiteral("Vybrať"), this);
    auto *koniec = new QPushButton(QStringLiteral("Koniec"), this);
    auto *help = new QPushButton(QStringLiteral("Pomocník"), this);
    for (QPushButton *b : {m_vybrat, koniec, help}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(m_vybrat, &QPushButton::clicked, this, &TFVybratUcetPrijemca::choose);
    connect(koniec, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(329, this); });
    // A double click does not go through the button, so the button's state is tested here.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_vybrat->isEnabled())
            choose();
    });

    try {
        QSqlDatabase db = dm.getAdsConnection();
        // The table name is fixed, so a table left from an earlier dialog has to go before the new
        // one is created.
        CWorkingTable::drop(db, kTable);
        m_table = CControlFields::CreateAdsTableVybratUcetPrijemca(db, kTable);
        // Accounts whose bank is not in the bank list are not offered.
        QSqlQuery ds = dm.getDataSet(SqlStatement(QStringLiteral(
            "SELECT pr.ID, pr.Account, pr.CodeBank, pr.Iban, b.Nazov, b.Bic FROM tbUcetPrijemca pr, tbBanky b "
            "WHERE pr.CodeBank = b.Kod")));
        // The rows must be in the table before the model runs its query, because the model does
        // not pick up rows added later.
        CControlFields::setAdsTableVybratUcetPrijemca(ds, m_table);
        m_model = new QSqlQueryModel(this);
        // No values are bound here: the statement names only the window's own table.
        m_model->setQuery(QStringLiteral("SELECT ID, Account, CodeBank, Iban, NazovBank, Bic FROM %1 ORDER BY CodeBank, %2")
                              .arg(kTable, CWorkingTable::rowKeyName()),
                          db);
        m_grid->setModel(m_model);
        CWindowService::SetDBGridColumn({QStringLiteral("ID"), QStringLiteral("Číslo účtu        "), QStringLiteral("Kód banky"),
                                         QStringLiteral("IBAN                          "),
                                         QStringLiteral("Názov banky                            "), QStringLiteral("Bic         ")},
                                        m_grid);
        // The ID is only hidden, not left out of the query, so the column numbers used in choose()
        // still count it.
        m_grid->hideColumn(0);
        if (m_model->rowCount() > 0)
            m_grid->selectRow(0);
    } catch (const std::exception &e) {
        throw CKolvaryException(QString::fromUtf8(e.what()) + QStringLiteral(" >>TForm_Prijemca.createAdsTableUcetPrijemca"));
    }
    // With no accounts the button is disabled, and the double click and Enter test that same
    // state.
    m_vybrat->setEnabled(rowCount() > 0);
    resize(900, 320);
}

TFVybratUcetPrijemca::~TFVybratUcetPrijemca()
{
    // An exception leaving a destructor would end the program, so a failed drop is swallowed. The
    // table is dropped only if it was created.
    try {
        if (m_table.isValid())
            m_table.drop();
    } catch (...) {
    }
}

int TFVybratUcetPrijemca::rowCount() const
{
    // Without a model the count is 0, which makes choose() return early.
    return m_model ? m_model->rowCount() : 0;
}

void TFVybratUcetPrijemca::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell the first row is taken. In an empty list row 0 fails the range test
    // below, so the dialog stays open and the strings stay empty.
    const int row = current.isValid() ? current.row() : 0;
    if (row < 0 || row >= rowCount())
        return;
    // Columns 3 and 5 are Iban and Bic in the model's SELECT; a change to its column order must be
    // repeated here.
    g_iban = m_model->index(row, 3).data().toString();
    g_bic = m_model->index(row, 5).data().toString();
    accept();
}

bool TFVybratUcetPrijemca::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Covers both the main Enter key and the one on the keypad. Returning true keeps the key
        // from the grid; while the button is disabled, the key takes its normal way.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_vybrat->isEnabled()) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
