/*
 * Shows one contract in a dialog and turns typing and clicks into changes of a CContractSession.
 * openDB() creates the session and fills the fields and both grids; from then on the places and
 * periods are changed in the session's working tables and the grids are read again from there. The
 * text fields live only in the window until storeValues() copies them into the working rows, which
 * happens before a tenant is picked and before a save. m_edited decides whether there is anything
 * to save, and m_saved tells closeEvent() that nothing is left to ask or discard. The child
 * dialogs report through static getters read after they close.
 */
#include "TFZmluva.h"

#include "CBasedConfig.h"
#include "CBirthNumber.h"
#include "CLeaseFee.h"
#include "CErrorText.h"
#include "CFieldHighlighter.h"
#include "CGravePlacePicker.h"
#include "CListRowRules.h"
#include "CGlobalVar.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CScreenFit.h"
#include "CService.h"
#include "CUsersConsolWindowText.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFHroboveMiesta.h"
#include "TFHroboveMiestaAll.h"
#include "TFObdobie.h"
#include "TFPlatobneUdaje.h"
#include "TFVybratUcetPrijemca.h"
#include "TFZoznamNajomnikov.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These names serve as keys of m_fields and as column names of the working tables alike. A name
// added here needs a field made by addField() and a column of the same name, or showValues() and
// storeValues() would miss it.
const QStringList kContractFields{QStringLiteral("Cislo"), QStringLiteral("ZmlOd"), QStringLiteral("ZmlDo"),
                                  QStringLiteral("VarSymb"), QStringLiteral("Iban"), QStringLiteral("Bic")};
const QStringList kTenantFields{QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2"), QStringLiteral("MenoPriezvisko"),
                                QStringLiteral("Titul"),     QStringLiteral("CisloOP"),   QStringLiteral("PSC"),
                                QStringLiteral("Obec"),      QStringLiteral("Ulica"),     QStringLiteral("SupisneCislo"),
                                QStringLiteral("OrientacCislo"), QStringLiteral("ICO"),   QStringLiteral("DIC_ICDPH"),
                                QStringLiteral("DatumNarod")};

QString shown(const QVariant &v)
{
    // Dates come back from a working table as dates or as ISO text, depending on the engine.
    const QDate d = CListRowRules::dateOf(v);
    if (d.isValid())
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    // What cannot be read as a date is shown as it is, so the same function fills plain text
    // fields too. A null value gives an empty text.
    return v.toString();
}

// The periods grid shows its dates as the rest of the window does.
class DatesShownModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    // Only the displayed text is changed. Other roles still give the value as the query returned
    // it, and columns not named in m_dateColumns pass through untouched.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant v = QSqlQueryModel::data(index, role);
        if (role != Qt::DisplayRole || !m_dateColumns.contains(index.column()))
            return v;
        return shown(v);
    }
    void setDateColumns(QList<int> columns) { m_dateColumns = std::move(columns); }

private:
    QList<int> m_dateColumns;
};

// Empty or unreadable text becomes a null value, so that the column holds either a real date or
// nothing.
QVariant dateOrNull(const QString &text)
{
    const QDate d = CService::toDate(text);
    return d.isValid() ? QVariant(d) : QVariant();
}

// The grids are for choosing a row only: one whole row at a time and no editing in the cells.
// Changes go through the buttons and their dialogs, so the checks there cannot be passed by.
QTableView *grid(QSqlQueryModel *model, QWidget *parent)
{
    auto *v = new QTableView(parent);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->setSectionsMovable(false);
    QFont bold = v->horizontalHeader()->font();
    bold.setBold(true);
    v->horizontalHeader()->setFont(bold);
    v->verticalHeader()->hide();
    return v;
}

} // namespace

// Builds the fields, grids and buttons first and connects them afterwards, because the connections
// look the fields up in m_fields by name. No contract is open yet at the end, so the closing
// updateButtons() leaves the place, period and save buttons disabled until openDB() has run.
TFZmluva::TFZmluva(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Zmluva"));
    auto *top = new QVBoxLayout(this);
    // Two columns, so that the whole contract fits a laptop screen: the contract with its places and
    // periods on the left, its tenant on the right.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    top->addLayout(columns, 1);

    auto *zmluva = new QGroupBox(QStringLiteral("Zmluva"), this);
    auto *zf = new QFormLayout(zmluva);
    zf->addRow(QStringLiteral("Číslo:"), addField(QStringLiteral("Cislo"), 50));
    zf->addRow(QStringLiteral("Zmluva Od:"), addField(QStringLiteral("ZmlOd"), 10));
    zf->addRow(QStringLiteral("Zmluva Do:"), addField(QStringLiteral("ZmlDo"), 10));
    // The end date is shown but not typed here. openDB() reads this field to tell whether the
    // contract has ended.
    m_fields[QStringLiteral("ZmlDo")]->setEnabled(false);
    left->addWidget(zmluva);

    auto *platba = new QGroupBox(QStringLiteral("Spôsob platby"), this);
    auto *pf = new QFormLayout(platba);
    m_hotovosti = new QCheckBox(QStringLiteral("V hotovosti"), platba);
    m_cezUcet = new QCheckBox(QStringLiteral("Cez účet"), platba);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_hotovosti);
    boxes->addWidget(m_cezUcet);
    pf->addRow(boxes);
    pf->addRow(QStringLiteral("Variabilný symbol:"), addField(QStringLiteral("VarSymb"), 10, true));
    auto *ibanRow = new QHBoxLayout;
    ibanRow->addWidget(addField(QStringLiteral("Iban"), 35));
    m_account = new QPushButton(QStringLiteral("..."), platba);
    ibanRow->addWidget(m_account);
    pf->addRow(QStringLiteral("Číslo účtu(IBAN):"), ibanRow);
    pf->addRow(QStringLiteral("BIC:"), addField(QStringLiteral("Bic"), 8));
    // Both fields take no focus, so an account comes in through the button beside them and IBAN
    // and BIC are filled as a pair.
    m_fields[QStringLiteral("Iban")]->setFocusPolicy(Qt::NoFocus);
    m_fields[QStringLiteral("Bic")]->setFocusPolicy(Qt::NoFocus);
    // Hidden and not left out, so the fields exist in m_fields under either setting and the code
    // that reads them needs no special case.
    platba->setVisible(CGlobalVar::instance().getSposPlatNaZml());

    m_placesModel = new QSqlQueryModel(this);
    auto *periodsModel = new DatesShownModel(this);
    // The numbers are positions in the SELECT of refreshGrids(): 1 PrenajateOd, 2 PrenajateDo, 4
    // Vystaveni and 5 Splatnost. A column put in front of them there shifts these numbers too.
    periodsModel->setDateColumns({1, 2, 4, 5});
    m_periodsModel = periodsModel;
    auto *places = new QGroupBox(QStringLiteral("Hrobové miesto"), this);
    auto *pl = new QVBoxLayout(places);
    m_placesView = grid(m_placesModel, places);
    pl->addWidget(m_placesView);
    auto *pb = new QHBoxLayout;
    m_placeAdd = new QPushButton(QStringLiteral("Pridať"), places);
    m_placeEdit = new QPushButton(QStringLiteral("Edit"), places);
    m_placeDelete = new QPushButton(QStringLiteral("Vymazať"), places);
    for (QPushButton *b : {m_placeAdd, m_placeEdit, m_placeDelete})
        pb->addWidget(b);
    pl->addLayout(pb);
    left->addWidget(places, 1);

    auto *periods = new QGroupBox(QStringLiteral("Obdobia"), this);
    auto *ol = new QVBoxLayout(periods);
    m_periodsView = grid(m_periodsModel, periods);
    ol->addWidget(m_periodsView);
    auto *ob = new QHBoxLayout;
    m_periodAdd = new QPushButton(QStringLiteral("Pridať"), periods);
    m_periodEdit = new QPushButton(QStringLiteral("Edit"), periods);
    m_periodDelete = new QPushButton(QStringLiteral("Vymazať"), periods);
    m_periodPayments = new QPushButton(QStringLiteral("Platobne údaje"), periods);
    for (QPushButton *b : {m_periodAdd, m_periodEdit, m_periodDelete, m_periodPayments})
        ob->addWidget(b);
    ol->addLayout(ob);
    left->addWidget(periods, 1);

    auto *tenant = new QGroupBox(QStringLiteral("Nájomca hrobu"), this);
    auto *tf = new QFormLayout(tenant);
    auto *rc = new QHBoxLayout;
    rc->addWidget(addField(QStringLiteral("RodCislo1"), 6, true));
    rc->addWidget(new QLabel(QStringLiteral("/"), tenant));
    rc->addWidget(addField(QStringLiteral("RodCislo2"), 4, true));
    tf->addRow(QStringLiteral("Rod. číslo:"), rc);
    tf->addRow(QStringLiteral("Prizvisko a Meno/ obchodné meno:"), addField(QStringLiteral("MenoPriezvisko"), 500));
    tf->addRow(QStringLiteral("Titul:"), addField(QStringLiteral("Titul"), 10));
    tf->addRow(QStringLiteral("Číslo OP:"), addField(QStringLiteral("CisloOP"), 12));
    tf->addRow(QStringLiteral("PSC:"), addField(QStringLiteral("PSC"), 5, true));
    tf->addRow(QStringLiteral("Obec:"), addField(QStringLiteral("Obec"), 252));
    tf->addRow(QStringLiteral("Ulica:"), addField(QStringLiteral("Ulica"), 250));
    tf->addRow(QStringLiteral("Súpisné č.:"), addField(QStringLiteral("SupisneCislo"), 10, true));
    tf->addRow(QStringLiteral("Orientačné č.:"), addField(QStringLiteral("OrientacCislo"), 10));
    tf->addRow(QStringLiteral("IČO:"), addField(QStringLiteral("ICO"), 8, true));
    tf->addRow(QStringLiteral("DIČ/IČ DPH:"), addField(QStringLiteral("DIC_ICDPH"), 10, true));
    tf->addRow(QStringLiteral("Dátum narodenia:"), addField(QStringLiteral("DatumNarod"), 10));
    m_fields[QStringLiteral("DatumNarod")]->setEnabled(false);
    m_pickTenant = new QPushButton(QStringLiteral("Vyhľadať najomnika"), tenant);
    tf->addRow(m_pickTenant);
    right->addWidget(tenant);
    // The payment method beside the tenant who pays, so that the places and periods have the height.
    right->addWidget(platba);
    // Its fields start where the tenant's do: the right column reads as one form.
    int labelWidth = 0;
    QList<QWidget *> labels;
    // The widest caption of both forms sets the minimum for all of them. Two passes are needed,
    // since the width is known only after the last caption has been measured.
    for (QFormLayout *form : {tf, pf})
        for (int r = 0; r < form->rowCount(); ++r)
            if (QLayoutItem *item = form->itemAt(r, QFormLayout::LabelRole); item && item->widget()) {
                labels << item->widget();
                labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
            }
    for (QWidget *label : std::as_const(labels))
        label->setMinimumWidth(labelWidth);
    right->addStretch();
    // Tab goes as the window reads: the contract, its places and periods, the tenant, then the payment.
    QWidget *previous = m_pickTenant;
    for (QWidget *w : std::initializer_list<QWidget *>{m_hotovosti, m_cezUcet, m_fields[QStringLiteral("VarSymb")], m_account}) {
        setTabOrder(previous, w);
        previous = w;
    }
    // Three places and two periods show at least, on a laptop's screen too.
    for (const auto &[view, rows] : {std::pair{m_placesView, 3}, std::pair{m_periodsView, 2}})
        view->setMinimumHeight(view->horizontalHeader()->sizeHint().height() + rows * view->verticalHeader()->defaultSectionSize()
                               + 2 * view->frameWidth() + view->horizontalScrollBar()->sizeHint().height());

    auto *bottom = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Pomocník"), this);
    m_save = new QPushButton(QStringLiteral("Uložiť"), this);
    m_close = new QPushButton(QStringLiteral("Koniec"), this);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(m_save);
    bottom->addWidget(m_close);
    top->addLayout(bottom);

    // textEdited comes from the user's typing and not from setText(), so filling the fields on
    // opening marks nothing as changed. Code that sets a field on its own has to set the flags
    // itself.
    for (const QString &n : kTenantFields)
        connect(m_fields[n], &QLineEdit::textEdited, this, [this] {
            m_tenantEdited = true;
            markEdited();
        });
    for (const QString &n : kContractFields)
        connect(m_fields[n], &QLineEdit::textEdited, this, [this] { markEdited(); });
    connect(m_fields[QStringLiteral("ZmlOd")], &QLineEdit::textEdited, this, [this](const QString &t) {
        // A comma typed in the start date becomes a dot: "1,5,2020" reads "1.5.2020". The
        // setText() here does not call this handler again, because it does not send textEdited.
        if (t.contains(QLatin1Char(',')))
            m_fields[QStringLiteral("ZmlOd")]->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
    });
    // The birth date follows a typed birth number; passing through the halves changes nothing. A birth
    // number emptied takes its date with it.
    for (const char *n : {"RodCislo1", "RodCislo2"}) {
        QLineEdit *half = m_fields[QLatin1String(n)];
        connect(half, &QLineEdit::textEdited, this, [this] {
            m_birthNumberTyped = true;
            birthNumberEmptied();
        });
        connect(half, &QLineEdit::editingFinished, this, [this] {
            // The flag keeps a stored birth date from being recomputed when the user only tabs
            // through a birth number that was not typed.
            if (m_birthNumberTyped)
                derivedBirthDate();
        });
    }
    // The fields of the other kind of tenant open and close as the fields that tell the kind change, so
    // that a person's contract can become a company's and back.
    for (const char *n : {"RodCislo1", "RodCislo2", "CisloOP", "ICO", "DIC_ICDPH"})
        connect(m_fields[QLatin1String(n)], &QLineEdit::textChanged, this, &TFZmluva::applyTenantKind);
    // A click changes the payment method and runs its check; setting the boxes at opening is no click.
    for (QCheckBox *box : {m_hotovosti, m_cezUcet}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            markEdited();
            setPaymentCaptions();
            ContractFormValues v = formValues();
            const CContractChecks::Result r = CContractChecks(m_dm).paymentMethod(v);
            if (!r.passed())
                TFErrorMsg::showCheck(r.check, focusOf(r.focus), this);
        });
    }
    connect(m_account, &QPushButton::clicked, this, &TFZmluva::chooseAccount);
    // The periods' buttons follow the selected row: only the latest period may be edited, paid or
    // removed, so selecting an older one disables them at once.
    for (QTableView *v : {m_placesView, m_periodsView})
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    connect(m_placeAdd, &QPushButton::clicked, this, &TFZmluva::addPlace);
    connect(m_placeEdit, &QPushButton::clicked, this, [this] {
        // The place's fee and prints need the contract's number and start first.
        ContractFormValues v = formValues();
        CContractChecks checks(m_dm);
        // Both checks run while the list is built, before the loop looks at the first result. The
        // loop then shows only the first failure, so the order in the list is the order in which
        // the user is told.
        for (const CContractChecks::Result &r : {checks.cisloFilled(v), checks.zmlOd(v)}) {
            if (!r.passed()) {
                TFErrorMsg::showCheck(r.check, focusOf(r.focus), this);
                return;
            }
        }
        editPlace(selectedId(m_placesView), true);
    });
    connect(m_placeDelete, &QPushButton::clicked, this, &TFZmluva::removePlace);
    connect(m_periodAdd, &QPushButton::clicked, this, &TFZmluva::addPeriod);
    connect(m_periodEdit, &QPushButton::clicked, this, [this] {
        const qint64 id = latestSelectedPeriod();
        // A stored contract's rate stays closed to change until m_enabledUpdateObdobie is set, by
        // a new contract or by the box in the place's editor.
        if (id > 0 && periodPreChecks())
            editPeriod(id, m_enabledUpdateObdobie);
    });
    connect(m_periodDelete, &QPushButton::clicked, this, &TFZmluva::removePeriod);
    connect(m_periodPayments, &QPushButton::clicked, this, &TFZmluva::payments);
    connect(m_pickTenant, &QPushButton::clicked, this, &TFZmluva::pickTenant);
    // Kept as a replaceable function, so pickTenant() depends only on the choice it returns and
    // not on the dialog. The choice is read after exec(), when the dialog has settled it.
    m_picker = [this](const QString &tenantId) {
        TFZoznamNajomnikov picker(m_dm, this);
        picker.openNajomnikaByID(tenantId);
        picker.exec();
        return TFZoznamNajomnikov::choice();
    };
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(311, this); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The window stays open when save() fails, so the typed values are kept and can be
        // corrected. After a success m_saved is set, and a later close neither asks nor discards.
        if (save())
            accept();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto *highlighter = CFieldHighlighter::install(this);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // The name is copied into the check, because the loop's iterator is gone by the time a
        // field is left.
        const QString name = it.key();
        highlighter->setCheck(it.value(), [this, name] { return CheckFillComponents(name); });
    }
    updateButtons();
}

// Ends the grids' queries first. The models are children of the window and would otherwise go only
// after its members, still reading the working tables while the session is taken down.
TFZmluva::~TFZmluva()
{
    m_placesModel->clear();
    m_periodsModel->clear();
}

// Creates the field and registers it under its name, the only way into m_fields in this code. A
// length of 0 or less leaves the widget's own limit. The digit rule binds typing only; setText()
// can still put in other text.
QLineEdit *TFZmluva::addField(const QString &name, int maxLength, bool digitsOnly)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (digitsOnly)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    m_fields.insert(name, e);
    return e;
}

// Finds a button by a fixed name. An unknown name gives a null pointer, so the caller has to test
// the result.
QPushButton *TFZmluva::button(const QString &name) const
{
    const QHash<QString, QPushButton *> buttons{
        {QStringLiteral("placeAdd"), m_placeAdd},       {QStringLiteral("placeEdit"), m_placeEdit},
        {QStringLiteral("placeDelete"), m_placeDelete}, {QStringLiteral("periodAdd"), m_periodAdd},
        {QStringLiteral("periodEdit"), m_periodEdit},   {QStringLiteral("periodDelete"), m_periodDelete},
        {QStringLiteral("payments"), m_periodPayments}, {QStringLiteral("pickTenant"), m_pickTenant},
        {QStringLiteral("save"), m_save},               {QStringLiteral("close"), m_close}};
    return buttons.value(name);
}

void TFZmluva::pickTenant()
{
    if (!m_session || !m_picker)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.najomniciFromADT"), [&] {
        // The typed values go into the working rows first. showTenant() below refills the tenant
        // fields from there, and whatever the picked person does not replace would otherwise fall
        // back to its older value.
        storeValues();
        const QString current = m_session->tables().najomnik.rows().first().value(QStringLiteral("ID")).toString();
        const CContractSession::TenantPicked picked = m_session->takeTenant(m_picker(current));
        // A refusal does not end the method: for a resident the message is shown and the data are
        // taken all the same. Only an unchanged result stops here.
        if (!picked.refusal.isEmpty())
            TFErrorMsg::showMessage(picked.refusal, QStringLiteral("53"), this);
        if (!picked.changed)
            return;
        // The picked person comes with the stored date of birth; only a birth number typed afterwards
        // gives a new one, or the number itself when no date is stored.
        m_birthNumberTyped = false;
        showTenant();
        if (m_fields[QStringLiteral("DatumNarod")]->text().isEmpty())
            derivedBirthDate();
        // The fields were filled by setText(), which sends no textEdited, so both flags are set by
        // hand.
        m_tenantEdited = true;
        markEdited();
    }, this);
}

void TFZmluva::openDB(const QString &tempZmlID, const QString &, const QString &, int tempPridatEdit)
{
    TFErrorMsg::runGuarded(QStringLiteral("Zmluva.openDB"), [&] {
        bool ok = false;
        qint64 id = tempZmlID.trimmed().toLongLong(&ok);
        // Text that is no number and the mode 1 both lead to a new contract. In mode 1 an ID that
        // came along is disregarded.
        if (!ok || tempPridatEdit == 1)
            id = -1;
        m_session = std::make_unique<CContractSession>(m_dm);
        const CContractSession::Opened r = m_session->open(id);
        if (r != CContractSession::Opened::Ok) {
            TFErrorMsg::showMessage(m_session->refusalText(), QStringLiteral("53"), this);
            // Releasing the session gives back whatever the opening had taken. The other methods
            // then see a null session and do nothing.
            m_session.reset();
            m_selfClose = true;
            return;
        }
        // A new contract's fee may follow its places from the start. For a stored one this begins
        // false and is turned on by editPlace().
        m_enabledUpdateObdobie = m_session->isNew();
        m_noPlaceAtOpening = m_session->tables().places.rows().isEmpty();
        showValues();
        refreshGrids();
        // An ended contract opens read-only.
        const bool ended = !m_fields[QStringLiteral("ZmlDo")]->text().isEmpty();
        // A disabled group box keeps its contents disabled whatever updateButtons() sets on them
        // later. The save button lies outside the boxes; it stays disabled because an ended
        // contract has nothing marked as edited.
        for (QWidget *w : findChildren<QGroupBox *>())
            w->setEnabled(!ended);
        m_save->setEnabled(!ended);
        // Set after the fields and grids have been filled, so the flags start from the opened
        // state. A new contract counts as edited at once, since its reserved row is worth a
        // question on closing. The buttons are refreshed again because saving depends on this
        // flag.
        m_edited = m_session->isNew();
        m_tenantEdited = m_session->isNew();
        updateButtons();
        fitGrids();
    }, this);
    if (!m_session)
        m_selfClose = true;
}

void TFZmluva::showValues()
{
    const QSqlRecord z = m_session->tables().zmluva.rows().first();
    for (const QString &n : kContractFields)
        m_fields[n]->setText(shown(z.value(n)));
    showTenant();
    const bool cez = m_session->loaded().cezUcet;
    m_cezUcet->setChecked(cez);
    // At least one method ends up ticked: without account payment, cash is ticked whatever was
    // stored. Both are ticked when cash is stored as true and the account data are complete as
    // well.
    m_hotovosti->setChecked(z.value(QStringLiteral("Hotovosti")).toBool() || !cez);
    setPaymentCaptions();
}

// Wide enough for every column of the periods grid, as far as the screen allows.
void TFZmluva::fitGrids()
{
    int columns = 0;
    for (int c = 0; c < m_periodsModel->columnCount(); ++c) {
        if (!m_periodsView->isColumnHidden(c))
            columns += m_periodsView->columnWidth(c);
    }
    // Everything in the window's width that is not the grid's visible area: the right column,
    // margins and borders. With columns of 800, a rest of 500 and a scroll bar of 16 the window
    // wants 1316, cut down to what the screen leaves free.
    const int frame = width() - m_periodsView->viewport()->width();
    int wanted = columns + frame + m_periodsView->verticalScrollBar()->sizeHint().width();
    // The window manager's side borders are outside width(): room is kept for them, so the frame too
    // stays on the screen.
    if (const QScreen *s = screen())
        wanted = qMin(wanted, s->availableGeometry().width() - qMax(frameGeometry().width() - width(), int(CScreenFit::kSideFrameReserve)));
    // The window is only ever widened here, so a grid with narrow columns does not shrink the rest
    // of the form.
    if (wanted > width())
        resize(wanted, height());
}

void TFZmluva::showTenant()
{
    const QSqlRecord t = m_session->tables().najomnik.rows().first();
    for (const QString &n : kTenantFields)
        m_fields[n]->setText(shown(t.value(n)));
}

// A ticked payment method has a bold caption.
void TFZmluva::setPaymentCaptions()
{
    for (QCheckBox *box : {m_hotovosti, m_cezUcet}) {
        QFont f = box->font();
        f.setBold(box->isChecked());
        box->setFont(f);
    }
}

// A person's tenant fields exclude a company's and the other way round; with neither, all are open.
void TFZmluva::applyTenantKind()
{
    // Only the five fields that tell the kind: this runs at every key typed into them.
    ContractFormValues v;
    v.rodCislo1 = m_fields[QStringLiteral("RodCislo1")]->text();
    v.rodCislo2 = m_fields[QStringLiteral("RodCislo2")]->text();
    v.cisloOP = m_fields[QStringLiteral("CisloOP")]->text();
    v.ico = m_fields[QStringLiteral("ICO")]->text();
    v.dic = m_fields[QStringLiteral("DIC_ICDPH")]->text();
    const CContractChecks::TenantKind kind = CContractChecks::tenantKind(v);
    const bool person = kind == CContractChecks::TenantKind::Person;
    const bool company = kind == CContractChecks::TenantKind::Company;
    // With data of both kinds present the fields stay as they are. Closing one side now could lock
    // the very field the user has to empty to settle the matter.
    if (kind == CContractChecks::TenantKind::Both)
        return;
    for (const char *n : {"ICO", "DIC_ICDPH"})
        m_fields[QLatin1String(n)]->setEnabled(!person);
    for (const char *n : {"RodCislo1", "RodCislo2", "CisloOP"})
        m_fields[QLatin1String(n)]->setEnabled(!company);
}

// Copies every field into the contract row and the tenant row. Nothing is checked here: save()
// runs controllBeforePost() first, while pickTenant() stores the values as they stand. Each of the
// two tables must have its one row.
void TFZmluva::storeValues()
{
    auto &t = m_session->tables();
    QVariantMap contract;
    for (const QString &n : kContractFields)
        contract.insert(n, m_fields[n]->text());
    // The loop above put the dates in as text; inserting under the same key replaces that text by
    // a date or null.
    for (const QString &n : {QStringLiteral("ZmlOd"), QStringLiteral("ZmlDo")})
        contract.insert(n, dateOrNull(m_fields[n]->text()));
    contract.insert(QStringLiteral("Hotovosti"), m_hotovosti->isChecked());
    t.zmluva.updateRow(t.zmluva.rowKeys().first(), contract);
    QVariantMap tenant;
    for (const QString &n : kTenantFields)
        tenant.insert(n, m_fields[n]->text());
    tenant.insert(QStringLiteral("DatumNarod"), dateOrNull(m_fields[QStringLiteral("DatumNarod")]->text()));
    t.najomnik.updateRow(t.najomnik.rowKeys().first(), tenant);
}

// Runs both queries again, so it has to follow each change of the working tables. It also renews
// the titles, hidden columns, widths and the selection, since the new result replaces the old one.
// Whether a further period may be added is worked out here as well.
void TFZmluva::refreshGrids()
{
    if (!m_session)
        return;
    QSqlDatabase db = m_dm.getAdsConnection();
    const QString places = m_session->tables().places.name();
    // The join brings in the type's description. Being an inner join, it lists only places whose
    // HrobTyp is found in TypHrobov.
    m_placesModel->setQuery(SqlStatement(QStringLiteral("SELECT hm.ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, Popis, hm.ModifyDate FROM ")
                                             + places + QStringLiteral(" hm JOIN TypHrobov th ON th.Typ = hm.HrobTyp "
                                                                       "ORDER BY CintorinCislo, HrobSekcia, HrobRad, HrobCislo"))
                                .exec(db, false));
    // The titles are matched by position, so their order must be that of the SELECT above. The
    // hidden columns stay in the model because selectedId() reads the ID from column 0.
    const QStringList placeTitles{QStringLiteral("ID"), QStringLiteral("Cintorín čislo"), QStringLiteral("Hrob sekcia"),
                                  QStringLiteral("Hrob rad"), QStringLiteral("Hrob čislo"), QStringLiteral("Typ            "),
                                  QStringLiteral("ModifyDate")};
    for (int i = 0; i < placeTitles.size(); ++i)
        m_placesModel->setHeaderData(i, Qt::Horizontal, placeTitles.at(i));
    m_placesView->hideColumn(0);
    m_placesView->hideColumn(6);
    // A period without a start is sorted last, then by start and ID. This is the same ranking as
    // in CContractSession::isLatestPeriod(), and the code that takes the last row for the latest
    // period depends on the two agreeing.
    m_periodsModel->setQuery(SqlStatement(QStringLiteral("SELECT ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, Splatnost, "
                                                         "PracovnaSadzb, Predpis, UhradaSKK, UhradaEur, ZmluvaID, ModifyDate FROM ")
                                              + m_session->tables().periods.name()
                                              + QStringLiteral(" ORDER BY CASE WHEN PrenajateOd IS NULL THEN 1 ELSE 0 END, PrenajateOd, ID"))
                                 .exec(db, false));
    const QStringList periodTitles{QStringLiteral("ID"), QStringLiteral("Prenajate Od"), QStringLiteral("Prenajate Do"),
                                   QStringLiteral("Poplatok/Rok"), QStringLiteral("Vystaveni"), QStringLiteral("Splatnosť"),
                                   QStringLiteral("Sadzba"), QStringLiteral("Predpis"), QStringLiteral("Uhrada[SKK]"),
                                   QStringLiteral("Uhrada[Eur]"), QStringLiteral("ZmluvaID"), QStringLiteral("ModifyDate")};
    for (int i = 0; i < periodTitles.size(); ++i)
        m_periodsModel->setHeaderData(i, Qt::Horizontal, periodTitles.at(i));
    for (int c : {0, 10, 11})
        m_periodsView->hideColumn(c);
    for (QTableView *v : {m_placesView, m_periodsView}) {
        const QFontMetrics fm(v->horizontalHeader()->font());
        // The width follows the title with half as much again: a title of 80 pixels gets 120.
        // Trailing spaces in a title therefore make its column wider.
        for (int c = 0; c < v->model()->columnCount(); ++c)
            v->setColumnWidth(c, fm.horizontalAdvance(v->model()->headerData(c, Qt::Horizontal).toString()) * 3 / 2);
    }
    // Kept in a member because updateButtons() runs at every change of selection, while the answer
    // depends on the periods' data, which change only together with a refresh.
    m_mayAddPeriod = m_session->mayAddPeriod(CBasedConfig().jednoRazPopl());
    // The last row is the latest period, so after a refresh the buttons for editing, payments and
    // removal are ready for use.
    if (m_periodsModel->rowCount() > 0)
        m_periodsView->selectRow(m_periodsModel->rowCount() - 1);
    if (m_placesModel->rowCount() > 0 && !m_placesView->currentIndex().isValid())
        m_placesView->selectRow(0);
    updateButtons();
}

// Derives the state of the buttons from the session, the grids and the flags, so it can be called
// at any time, also without an open contract. The session is asked only when the periods grid has
// rows, which keeps the null session out of reach.
void TFZmluva::updateButtons()
{
    const bool open = m_session != nullptr;
    const bool placesRows = open && m_placesModel->rowCount() > 0;
    // A contract opened without a grave place (a new one, or one whose places were all given back)
    // may get places and remove them again; one opened with places keeps them.
    const bool placesOpen = open && m_noPlaceAtOpening;
    m_placeAdd->setEnabled(placesOpen);
    m_placeEdit->setEnabled(placesRows);
    m_placeDelete->setEnabled(placesOpen && placesRows);
    const int periods = open ? m_periodsModel->rowCount() : 0;
    // Both tests must hold: with 3 periods the selected row must be 2, and the session must name
    // its ID as the latest. Removal needs a second period besides, so a contract is not left
    // without any through this button.
    const bool last = periods > 0 && m_periodsView->currentIndex().row() == periods - 1
                      && m_session->isLatestPeriod(selectedId(m_periodsView));
    m_periodEdit->setEnabled(last);
    m_periodPayments->setEnabled(last);
    m_periodDelete->setEnabled(last && periods >= 2);
    m_periodAdd->setEnabled(open && m_mayAddPeriod);
    m_save->setEnabled(open && m_edited);
    // The account data can be reached only while payment through an account is ticked. Their
    // contents stay in the fields when it is not.
    const bool cez = m_cezUcet->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_fields[QStringLiteral("VarSymb")]), static_cast<QWidget *>(m_fields[QStringLiteral("Iban")]),
                       static_cast<QWidget *>(m_fields[QStringLiteral("Bic")]), static_cast<QWidget *>(m_account)})
        w->setEnabled(cez);
}

// Takes the ID from column 0 of the current row; hiding a column in the view does not remove it
// from the model. Without a current row the result is -1, which callers reject with "<= 0".
qint64 TFZmluva::selectedId(QTableView *view) const
{
    const QModelIndex i = view->currentIndex();
    if (!i.isValid())
        return -1;
    return view->model()->index(i.row(), 0).data().toLongLong();
}

// Only the first half counts: while RodCislo1 still holds text the date stays. If there is no date
// to clear, nothing is marked as changed.
void TFZmluva::birthNumberEmptied()
{
    QLineEdit *date = m_fields[QStringLiteral("DatumNarod")];
    if (!m_fields[QStringLiteral("RodCislo1")]->text().isEmpty() || date->text().isEmpty())
        return;
    date->clear();
    m_tenantEdited = true;
    markEdited();
}

// An empty result, from a number that gives no date, leaves the present date alone. An equal date
// is not written again, so leaving the field does not mark the contract as changed.
void TFZmluva::derivedBirthDate()
{
    const QString date = CBirthNumber::birthDateText(m_fields[QStringLiteral("RodCislo1")]->text(),
                                                     m_fields[QStringLiteral("RodCislo2")]->text());
    if (!date.isEmpty() && date != m_fields[QStringLiteral("DatumNarod")]->text()) {
        m_fields[QStringLiteral("DatumNarod")]->setText(date);
        m_tenantEdited = true;
        markEdited();
    }
}

void TFZmluva::addPlace()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.pridatHrobMiesto"), [&] {
        QList<qint64> inContract;
        // The places already in the contract are handed to the picker and to the test for free
        // ones, so that both can take them into account.
        for (const QSqlRecord &r : m_session->tables().places.rows())
            inContract << r.value(QStringLiteral("ID")).toLongLong();
        qint64 picked = -1;
        // Without a free place there is nothing to pick: the new place's editor opens at once.
        if (CGravePlacePicker::anyFree(m_dm, inContract)) {
            TFHroboveMiestaAll picker(m_dm, this);
            picker.openDB(inContract);
            picker.exec();
            picked = TFHroboveMiestaAll::getHrobId();
        }
        qint64 id = picked;
        // The place is put into the working table before its editor opens, because the editor
        // works on that table. Any result of 0 or less, also after the picker was shown, leads to
        // a new place with a reserved ID.
        if (picked > 0)
            m_session->takeFreePlace(picked);
        else
            id = m_session->addNewPlace();
        editPlace(id, picked <= 0);
        // The editor was left without saving, so the place is taken out again: a new one loses its
        // placeholder, a free one just leaves the contract. The grids are refreshed afterwards
        // because editPlace() had refreshed them with the place still in.
        if (!TFHroboveMiesta::getUlozil())
            m_session->removePlace(id);
        markEdited();
        afterPlacesChanged();
    }, this);
}

// Opens the editor on the session's own places and deceased. The inner block ends the dialog
// before the grids are read again; its results are static and can still be asked for.
void TFZmluva::editPlace(qint64 id, bool felvanVeve)
{
    if (id <= 0)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.openHrobMiesto"), [&] {
        {
            TFHroboveMiesta w(m_dm, m_session->tables().places, m_session->tables().deceased, this);
            w.openDB(QString::number(id), felvanVeve);
            w.exec();
        }
        if (TFHroboveMiesta::getUlozil())
            markEdited();
        // Once set, the flag holds until the next openDB(), so later changes of places also
        // recompute the fee. It must be set before afterPlacesChanged(), which reads it.
        if (TFHroboveMiesta::getCheckBox_UpdateSadzbaChecked())
            m_enabledUpdateObdobie = true;
        afterPlacesChanged();
    }, this);
}

void TFZmluva::removePlace()
{
    const qint64 id = selectedId(m_placesView);
    // The question comes before anything is touched. A missing selection gives -1 and ends the
    // method without asking.
    if (id <= 0 || !CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.BitBtn_HrobMiestoVymazatClick"), [&] {
        m_session->removePlace(id);
        markEdited();
        afterPlacesChanged();
    }, this);
}

// A change of the grave places recomputes the fee of the current period, but only once the fee may
// follow the places (a new contract, or the rate-update box ticked) and only for the contract's
// latest period.
void TFZmluva::afterPlacesChanged()
{
    refreshGrids();
    // Read after refreshGrids(), which has just selected the last row, so this is the latest
    // period whichever one was selected before.
    const qint64 lehota = selectedId(m_periodsView);
    if (!m_enabledUpdateObdobie || lehota <= 0)
        return;
    auto &t = m_session->tables();
    const auto fee = CLeaseFee::prepocitajPoZmeneMiest(m_dm.getAdsConnection(), t.periods.name(), t.places.name(),
                                                       m_session->contractId(), lehota, CBasedConfig().jednoRazPopl());
    // Without a recomputed fee the contract row stays untouched. With one, the period becomes the
    // contract's current period, and the second refresh shows the new amounts.
    if (fee) {
        t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{QStringLiteral("LehotaID"), lehota}});
        markEdited();
        refreshGrids();
    }
}

// The period is reserved before its dialog opens and taken back if the dialog was not saved. That
// removal is allowed because a period still without a start ranks as the latest. If saved, it
// becomes the contract's current period.
void TFZmluva::addPeriod()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.BitBtn_LehotaPridatClick"), [&] {
        if (!periodPreChecks())
            return;
        const qint64 id = m_session->addNewPeriod();
        editPeriod(id, true);
        if (TFObdobie::getUlozil()) {
            auto &t = m_session->tables();
            t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{QStringLiteral("LehotaID"), id}});
        } else {
            m_session->removePeriod(id);
        }
        // editPeriod() has already refreshed once, but before LehotaID or the row changed. Without
        // this second refresh the add button would still judge the previous current period.
        refreshGrids();
    }, this);
}

// Passes the dialog the type of the place selected in the grid, with an empty type when none is
// selected. The start date comes from the field as typed, since it may not be stored in the
// working row yet.
void TFZmluva::editPeriod(qint64 id, bool updateRate)
{
    if (id <= 0)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.Button_ObnovitClick"), [&] {
        QString typ;
        const qint64 place = selectedId(m_placesView);
        for (const QSqlRecord &r : m_session->tables().places.rows()) {
            if (r.value(QStringLiteral("ID")).toLongLong() == place)
                typ = r.value(QStringLiteral("HrobTyp")).toString();
        }
        {
            TFObdobie w(m_dm, m_session->tables().periods, this);
            w.setTypHrobu(typ);
            w.setZmlOd(m_fields[QStringLiteral("ZmlOd")]->text());
            w.setZmlID(QString::number(m_session->contractId()));
            w.setLehotaID(QString::number(id));
            w.setEnableUpdateSadzba(updateRate);
            w.openDB2();
            w.exec();
        }
        if (TFObdobie::getUlozil())
            markEdited();
        refreshGrids();
    }, this);
}

// A period needs a valid contract start and a grave place. Both checks have run before the first
// result is looked at, and the first failure is shown with the focus on its field.
bool TFZmluva::periodPreChecks()
{
    ContractFormValues v = formValues();
    CContractChecks checks(m_dm);
    for (const CContractChecks::Result &r : {checks.zmlOd(v), checks.gravePlace(v)}) {
        if (!r.passed()) {
            TFErrorMsg::showCheck(r.check, focusOf(r.focus), this);
            return false;
        }
    }
    return true;
}

// Gives the selected period only if it is both the last row and the session's latest, otherwise
// -1. The handlers use it as well as the buttons' state, so each action tests its own condition.
qint64 TFZmluva::latestSelectedPeriod() const
{
    const int rows = m_periodsModel->rowCount();
    if (!m_session || rows == 0 || m_periodsView->currentIndex().row() != rows - 1)
        return -1;
    const qint64 id = selectedId(m_periodsView);
    return m_session->isLatestPeriod(id) ? id : -1;
}

void TFZmluva::removePeriod()
{
    const qint64 id = latestSelectedPeriod();
    // The last remaining period is kept, the same limit that updateButtons() sets on the button.
    if (id <= 0 || m_periodsModel->rowCount() < 2)
        return;
    // "No" changes nothing, so it leaves nothing to save.
    if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
        return;
    TFErrorMsg::runGuarded(QStringLiteral("TFZmluva.BitBtn_LehotaVymazatClick"), [&] {
        m_session->removePeriod(id);
        markEdited();
        refreshGrids();
    }, this);
}

// The payments dialog is given the names of the working tables, so what it changes stays within
// the open contract until the save. The refresh follows in any case, as paid amounts can decide
// whether another period may be added.
void TFZmluva::payments()
{
    const qint64 id = latestSelectedPeriod();
    if (id <= 0)
        return;
    TFErrorMsg::runGuarded(QStringLiteral("Lehota.platobneUdaje"), [&] {
        {
            TFPlatobneUdaje w(m_dm, this, m_session->tables().payments.name(), m_session->tables().periods.name());
            w.setZmlCisloZmlOd(m_fields[QStringLiteral("Cislo")]->text(), m_fields[QStringLiteral("ZmlOd")]->text(),
                               m_fields[QStringLiteral("ZmlDo")]->text());
            w.setLehotaID(QString::number(id));
            w.openDB(QStringLiteral("Order by ID"), QString());
            w.exec();
        }
        if (TFPlatobneUdaje::getUlozil())
            markEdited();
        refreshGrids();
    }, this);
}

void TFZmluva::chooseAccount()
{
    {
        TFVybratUcetPrijemca w(m_dm, this);
        w.exec();
    }
    const QString iban = TFVybratUcetPrijemca::getGlobVarIban().trimmed();
    // An empty IBAN means no account was chosen. Choosing the same one again changes nothing, so
    // it does not count as an edit. BIC is replaced together with IBAN, so the pair belongs to one
    // account.
    if (!iban.isEmpty() && iban != m_fields[QStringLiteral("Iban")]->text()) {
        m_fields[QStringLiteral("Iban")]->setText(iban);
        m_fields[QStringLiteral("Bic")]->setText(TFVybratUcetPrijemca::getGlobVarBic());
        markEdited();
    }
}

// Gathers what the checks need from two sources: texts from the fields as typed, place and period
// from the working tables. It returns a copy, so values padded by a check reach the window only
// when the caller writes them back. It works without a session too, with a contract ID of -1 and
// no place or period.
ContractFormValues TFZmluva::formValues() const
{
    ContractFormValues v;
    // The name must be one registered by addField(): an unknown one gives a null pointer, which is
    // used at once.
    const auto f = [&](const char *n) { return m_fields.value(QLatin1String(n))->text(); };
    v.contractId = m_session ? m_session->contractId() : -1;
    v.cislo = f("Cislo");
    v.zmlOd = f("ZmlOd");
    // The place is the one selected in the grid; hasPlace is set only when it is found among the
    // working rows. The period below is chosen differently, by the contract's LehotaID, whatever
    // row is selected.
    const qint64 place = selectedId(m_placesView);
    if (m_session) {
        for (const QSqlRecord &r : m_session->tables().places.rows()) {
            if (r.value(QStringLiteral("ID")).toLongLong() != place)
                continue;
            v.hasPlace = true;
            v.cintorinCislo = r.value(QStringLiteral("CintorinCislo")).toString();
            v.hrobSekcia = r.value(QStringLiteral("HrobSekcia")).toString();
            v.hrobRad = r.value(QStringLiteral("HrobRad")).toString();
            v.hrobCislo = r.value(QStringLiteral("HrobCislo")).toString();
        }
        // A null LehotaID reads as 0, which matches no reserved or stored period, and the period's
        // values then stay empty.
        const qint64 lehota = m_session->tables().zmluva.rows().first().value(QStringLiteral("LehotaID")).toLongLong();
        for (const QSqlRecord &r : m_session->tables().periods.rows()) {
            if (r.value(QStringLiteral("ID")).toLongLong() != lehota)
                continue;
            v.prenajateOd = shown(r.value(QStringLiteral("PrenajateOd")));
            v.prenajateDo = shown(r.value(QStringLiteral("PrenajateDo")));
            v.poplatokNaRok = r.value(QStringLiteral("PoplatokNaRok")).toString();
            v.vystaveni = shown(r.value(QStringLiteral("Vystaveni")));
        }
    }
    v.rodCislo1 = f("RodCislo1");
    v.rodCislo2 = f("RodCislo2");
    v.cisloOP = f("CisloOP");
    v.menoPriezvisko = f("MenoPriezvisko");
    v.psc = f("PSC");
    v.obec = f("Obec");
    v.supisneCislo = f("SupisneCislo");
    v.ico = f("ICO");
    v.dic = f("DIC_ICDPH");
    v.sposPlatNaZml = CGlobalVar::instance().getSposPlatNaZml();
    v.cezUcet = m_cezUcet->isChecked();
    v.vHotovosti = m_hotovosti->isChecked();
    v.varSymb = f("VarSymb");
    v.bic = f("Bic");
    v.iban = f("Iban");
    return v;
}

// Translates a check's field into the widget that should get the focus. A missing place leads to
// the button that adds one, account data to the button that chooses one. With no field named the
// result is null, and the message is shown without moving the focus.
QWidget *TFZmluva::focusOf(CContractChecks::Field f) const
{
    using F = CContractChecks::Field;
    switch (f) {
    case F::Cislo: return m_fields.value(QStringLiteral("Cislo"));
    case F::ZmlOd: return m_fields.value(QStringLiteral("ZmlOd"));
    case F::PlacesAdd: return m_placeAdd;
    case F::ICO: return m_fields.value(QStringLiteral("ICO"));
    case F::DIC: return m_fields.value(QStringLiteral("DIC_ICDPH"));
    case F::RodCislo1: return m_fields.value(QStringLiteral("RodCislo1"));
    case F::RodCislo2: return m_fields.value(QStringLiteral("RodCislo2"));
    case F::CisloOP: return m_fields.value(QStringLiteral("CisloOP"));
    case F::Meno: return m_fields.value(QStringLiteral("MenoPriezvisko"));
    case F::PSC: return m_fields.value(QStringLiteral("PSC"));
    case F::Obec: return m_fields.value(QStringLiteral("Obec"));
    case F::SupisneCislo: return m_fields.value(QStringLiteral("SupisneCislo"));
    case F::VarSymb: return m_fields.value(QStringLiteral("VarSymb"));
    case F::AccountButton: return m_account;
    case F::VHotovosti: return m_hotovosti;
    case F::None: break;
    }
    return nullptr;
}

// Runs the full set of checks before a save. The result starts as false and turns true in the last
// step, so an exception caught by the guard counts as a failure too.
bool TFZmluva::controllBeforePost()
{
    bool passed = false;
    TFErrorMsg::runGuardedSave(QStringLiteral("Zmluva.controllBeforePost"), [&] {
        ContractFormValues v = formValues();
        const CContractChecks::Result r = CContractChecks(m_dm).beforePost(v);
        if (!r.passed()) {
            TFErrorMsg::showCheck(r.check, focusOf(r.focus), this);
            return;
        }
        applyTenantKind();
        // Values padded by the checks are what is saved.
        m_fields[QStringLiteral("ICO")]->setText(v.ico);
        m_fields[QStringLiteral("DIC_ICDPH")]->setText(v.dic);
        m_fields[QStringLiteral("PSC")]->setText(v.psc);
        m_fields[QStringLiteral("VarSymb")]->setText(v.varSymb);
        m_fields[QStringLiteral("ZmlOd")]->setText(v.zmlOd);
        passed = true;
    }, this);
    return passed;
}

// Called with a field's name to check that one field; true means there is nothing to complain
// about. As in controllBeforePost(), the result becomes true only at the end, so a caught
// exception gives false.
bool TFZmluva::CheckFillComponents(const QString &name)
{
    // Leaving for "Koniec", for another window or while nothing is open is no reason to complain.
    QWidget *modal = QApplication::activeModalWidget();
    if (!m_session || m_saved || focusWidget() == m_close || !isActiveWindow() || (modal && modal != this))
        return true;
    bool passed = false;
    TFErrorMsg::runGuarded(QStringLiteral("Zmluva.CheckFillComponents"), [&] {
        ContractFormValues v = formValues();
        const CContractChecks::Result r = CContractChecks(m_dm).onLeave(name, v);
        if (!r.passed()) {
            TFErrorMsg::showCheck(r.check, nullptr, this);
            return;
        }
        const QHash<QString, QString> padded{{QStringLiteral("ICO"), v.ico},       {QStringLiteral("DIC_ICDPH"), v.dic},
                                             {QStringLiteral("PSC"), v.psc},       {QStringLiteral("VarSymb"), v.varSymb},
                                             {QStringLiteral("ZmlOd"), v.zmlOd}};
        // Only the field being checked is written back, and only if its text differs, which avoids
        // needless change signals.
        if (padded.contains(name) && m_fields[name]->text() != padded.value(name))
            m_fields[name]->setText(padded.value(name));
        if (QStringList{QStringLiteral("ICO"), QStringLiteral("DIC_ICDPH"), QStringLiteral("RodCislo1"),
                        QStringLiteral("RodCislo2"), QStringLiteral("CisloOP")}
                .contains(name))
            applyTenantKind();
        // Covers the first half of the birth number on its own. derivedBirthDate() leaves the date
        // alone when it has not changed, so running it here and after editing finished gives the
        // same result.
        if (name == QLatin1String("RodCislo1") && m_birthNumberTyped)
            derivedBirthDate();
        passed = true;
    }, this);
    return passed;
}

// The order matters: the checks pad the fields, storeValues() copies them into the working rows,
// and CContractSave writes those rows. Only a finished write sets m_saved and closes the session.
// After a refusal the session, its locks and the typed values stay for another attempt.
bool TFZmluva::save()
{
    // Cleared first, so that after a failed save no ID of an earlier contract is left behind.
    s_zmlId = -1;
    if (!m_session)
        return false;
    // With nothing edited the save succeeds without writing, and s_zmlId stays -1. The session is
    // not closed here; its destructor does that when closeEvent() or the window lets it go.
    if (!m_edited) {
        m_saved = true;
        return true;
    }
    if (!controllBeforePost())
        return false;
    bool written = false;
    TFErrorMsg::runGuardedSave(QStringLiteral("TFZmluva.Button_ZmluvaUlozitClick"), [&] {
        storeValues();
        CContractSave contract(m_dm, m_session->tables(), m_session->loaded());
        contract.setTenantEdited(m_tenantEdited);
        contract.setCezUcet(m_cezUcet->isChecked());
        contract.setConfirm([this](const QString &text) { return CQuestionDialog::askYes(text, CQuestionDialog::Kind::Confirmation, this); });
        if (!contract.save()) {
            // A save may be refused without a text, and then no empty message appears.
            if (!contract.refusalText().isEmpty())
                TFErrorMsg::showMessage(contract.refusalText(), contract.refusalCode(), this);
            return;
        }
        // Reached only after a successful write. The flag is the last step, so an exception before
        // it leaves the contract marked as unsaved.
        s_zmlId = contract.contractId();
        m_savedId = s_zmlId;
        written = true;
    }, this);
    if (written) {
        m_saved = true;
        m_session->close();
    }
    return written;
}

// The question appears only for an open, edited and unsaved contract. Abort, or closing the
// question itself, keeps the window open, and so does Yes when the save fails. No goes on to
// discard().
void TFZmluva::closeEvent(QCloseEvent *e)
{
    if (m_session && !m_saved && m_edited) {
        const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QStringLiteral("?"),
                                                 CQuestionDialog::Buttons::YesNoAbort, CQuestionDialog::Kind::Confirmation, this);
        if (answer == CQuestionDialog::Answer::Abort || answer == CQuestionDialog::Answer::Closed) {
            e->ignore();
            return;
        }
        if (answer == CQuestionDialog::Answer::Yes && !save()) {
            e->ignore();
            return;
        }
    }
    // An unedited contract comes through here as well, because its locks have to be given back.
    // After a successful save m_saved skips this step. Should discard() fail, the session's
    // destructor still closes what is open.
    if (m_session && !m_saved)
        TFErrorMsg::runGuarded(QStringLiteral("Zmluva.closeForm"), [&] { m_session->discard(); }, this);
    m_session.reset();
    e->accept();
}

void TFZmluva::keyPressEvent(QKeyEvent *e)
{
    QWidget *f = focusWidget();
    if (e->key() == Qt::Key_Escape) {
        if (!f) {
            m_save->setFocus();
            return;
        }
        // In either half of the birth number Escape empties both halves and keeps the window open.
        // clear() sends no textEdited, so the flags are set here, and birthNumberEmptied() is
        // called by hand once the first half is empty.
        if (f == m_fields[QStringLiteral("RodCislo1")] || f == m_fields[QStringLiteral("RodCislo2")]) {
            m_fields[QStringLiteral("RodCislo1")]->clear();
            m_fields[QStringLiteral("RodCislo2")]->clear();
            m_tenantEdited = true;
            markEdited();
            birthNumberEmptied();
            m_save->setFocus();
            return;
        }
        // Goes through close() and so through closeEvent() with its question. Passed on to
        // QDialog, the key would reject the dialog instead.
        close();
        return;
    }
    // In a text field Enter and Down move on and Up moves back. The return keeps Enter from
    // QDialog, where it could press a default button. With Shift held, or with the focus on a grid
    // or button, the keys keep their usual meaning.
    if (!(e->modifiers() & Qt::ShiftModifier) && qobject_cast<QLineEdit *>(f)) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Down) {
            focusNextChild();
            return;
        }
        if (e->key() == Qt::Key_Up) {
            focusPreviousChild();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}
