/*
 * Lets the user browse, sort and search the register's people and hands the chosen one back
 * through static members. openDB must be called before exec: it clears the previous result and
 * loads the list, and pick stores the new result. Because the result is static, the caller can
 * read it after the dialog is destroyed. The sort order in s_mode is static too, so the next
 * window opens in the order last chosen, and it also decides which column the search looks at.
 */
#include "TFImportZomrely.h"

#include "TFErrorMsg.h"
#include "TFListBy.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The columns pick copies into the result. The names must match those of the list's query, since
// an unknown name would give an empty value without any error.
const QStringList kPicked = {QStringLiteral("RodCislo1"),   QStringLiteral("RodCislo2"),   QStringLiteral("Meno"),
                             QStringLiteral("Priezvisko"),  QStringLiteral("Rodeny"),      QStringLiteral("DatumNarod"),
                             QStringLiteral("MiestoNarod"), QStringLiteral("Ulica"),       QStringLiteral("SupisneCislo"),
                             QStringLiteral("OrientacCislo"), QStringLiteral("PSC"),       QStringLiteral("Obec"),
                             QStringLiteral("DatumUmrtia"), QStringLiteral("MiestoUmrtia")};
} // namespace

TFImportZomrely::TFImportZomrely(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_list(dm)
{
    setWindowTitle(QStringLiteral("Import Zomrely"));
    auto *menu = new QMenuBar(this);
    menu->addAction(QStringLiteral("Hladať"), this, &TFImportZomrely::showSearch);
    menu->addAction(QStringLiteral("Triediť"), this, &TFImportZomrely::chooseOrder);

    auto *group = new QGroupBox(QStringLiteral("Údaje"), this);
    auto *grid = new QGridLayout(group);
    // Files each box under its column name in m_fields. showCurrent fills whatever is registered
    // there, so a new row in the table below needs no further code to show its value.
    auto field = [&](const QString &column) {
        auto *e = new QLineEdit(group);
        e->setReadOnly(true);
        m_fields.insert(column, e);
        return e;
    };
    const QList<QPair<QString, QStringList>> rows = {
        {QStringLiteral("Rod. číslo:"), {QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2")}},
        {QStringLiteral("Priezvisko.:"), {QStringLiteral("Priezvisko")}},
        {QStringLiteral("Meno:"), {QStringLiteral("Meno")}},
        {QStringLiteral("Rodený(á):"), {QStringLiteral("Rodeny")}},
        {QStringLiteral("Dátum narodenia:"), {QStringLiteral("DatumNarod")}},
        {QStringLiteral("Miesto narodenia:"), {QStringLiteral("MiestoNarod")}},
        {QStringLiteral("Ulica:"), {QStringLiteral("Ulica")}},
        {QStringLiteral("Súpisné č.:"), {QStringLiteral("SupisneCislo")}},
        {QStringLiteral("Orient. č.:"), {QStringLiteral("OrientacCislo")}},
        {QStringLiteral("PSC:"), {QStringLiteral("PSC")}},
        {QStringLiteral("Obec:"), {QStringLiteral("Obec")}},
        {QStringLiteral("Dátum úmrtia:"), {QStringLiteral("DatumUmrtia")}},
        {QStringLiteral("Miesto umrtia:"), {QStringLiteral("MiestoUmrtia")}}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(rows.at(r).first, group), r, 0);
        auto *h = new QHBoxLayout;
        for (int k = 0; k < rows.at(r).second.size(); ++k) {
            // Only the birth number has two columns in its row; the slash is put before the
            // second, giving the form "123456/7890".
            if (k > 0)
                h->addWidget(new QLabel(QStringLiteral("/"), group));
            h->addWidget(field(rows.at(r).second.at(k)));
        }
        grid->addLayout(h, r, 1);
    }

    m_searchRow = new QWidget(this);
    auto *sr = new QHBoxLayout(m_searchRow);
    sr->setContentsMargins(0, 0, 0, 0);
    m_searchLabel = new QLabel(QStringLiteral("Hladať:"), m_searchRow);
    m_search = new QLineEdit(m_searchRow);
    // Key presses in the search box go through eventFilter first, which can drop a character
    // before it reaches the text.
    m_search->installEventFilter(this);
    auto *hide = new QPushButton(QStringLiteral("x"), m_searchRow);
    sr->addWidget(m_searchLabel);
    sr->addWidget(m_search, 1);
    sr->addWidget(hide);
    m_searchRow->hide();
    connect(hide, &QPushButton::clicked, m_searchRow, &QWidget::hide);
    // Searches at each change of the text. When nobody matches, the person shown stays, so a
    // mistyped letter doesn't lose the place.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_list.search(s_mode, text))
            showCurrent();
    });

    auto *nav = new QHBoxLayout;
    const QList<QPair<QString, std::function<void()>>> moves = {
        {QStringLiteral("|<"), [this] { m_list.first(); }},
        {QStringLiteral("<"), [this] { m_list.previous(); }},
        {QStringLiteral(">"), [this] { m_list.next(); }},
        {QStringLiteral(">|"), [this] { m_list.last(); }}};
    for (const auto &m : moves) {
        auto *b = new QPushButton(m.first, this);
        // Copied into the handler because the moves list ends with the constructor, while the
        // button calls its move much later.
        const auto move = m.second;
        connect(b, &QPushButton::clicked, this, [this, move] {
            move();
            showCurrent();
        });
        nav->addWidget(b);
    }
    m_position = new QLabel(QStringLiteral("1 z 1"), this);
    nav->addWidget(m_position);
    nav->addStretch();
    auto *vybrat = new QPushButton(QStringLiteral("Vybrať"), this);
    auto *koniec = new QPushButton(QStringLiteral("Koniec"), this);
    nav->addWidget(vybrat);
    nav->addWidget(koniec);
    connect(vybrat, &QPushButton::clicked, this, &TFImportZomrely::pick);
    connect(koniec, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(group);
    layout->addWidget(m_searchRow);
    layout->addLayout(nav);
}

// The result is reset before loading, so closing with Koniec or a failed load leaves s_vybral
// false and no earlier person can be taken for a new choice. showCurrent runs even after a failed
// load and shows what the list still holds.
void TFImportZomrely::openDB(const QString &)
{
    s_vybral = false;
    s_picked.clear();
    TFErrorMsg::runGuarded(QStringLiteral("TFImportZomrely.openDB"), [this] { m_list.load(s_mode); }, this);
    showCurrent();
}

// Sorting reads the register anew in the given order instead of rearranging the rows in memory, so
// the position returns to the first person.
void TFImportZomrely::sortBy(CRegisterPick::Order order)
{
    s_mode = order;
    openDB();
}

void TFImportZomrely::chooseOrder()
{
    {
        TFListBy chooser(this);
        chooser.setButtonCaptions(QStringLiteral("Priezvisko"), QStringLiteral("Rodné číslo"));
        chooser.exec();
    }
    // Choosing nothing changes nothing.
    if (TFListBy::getSelectedButton() == 1)
        sortBy(CRegisterPick::Order::BySurname);
    else if (TFListBy::getSelectedButton() == 2)
        sortBy(CRegisterPick::Order::ByBirthNumber);
}

// The label names the column searched under the present order. With no order chosen the box still
// opens, but search finds nobody in that mode.
void TFImportZomrely::showSearch()
{
    m_searchLabel->setText(s_mode == CRegisterPick::Order::BySurname       ? QStringLiteral("Hladať podľa Prizvisko:")
                           : s_mode == CRegisterPick::Order::ByBirthNumber ? QStringLiteral("Hladať podľa Rodné číslo:")
                                                                           : QStringLiteral("Hladať:"));
    // The row is shown before the focus is set, as a hidden field can't take it. Clearing the text
    // fires the search with an empty string, which moves nothing.
    m_searchRow->show();
    m_search->clear();
    m_search->setFocus();
}

// Copies the shown person's values as text before the dialog closes. With an empty list the dialog
// is accepted all the same, but s_vybral stays false, so callers must ask for that and not for the
// dialog's result.
void TFImportZomrely::pick()
{
    s_picked.clear();
    for (const QString &c : kPicked)
        s_picked.insert(c, m_list.value(c));
    s_vybral = m_list.count() > 0;
    accept();
}

// The keys of m_fields are column names, so each box asks the list for its own value; with an
// empty list all boxes go blank. It has to follow every change of position or list.
void TFImportZomrely::showCurrent()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(m_list.value(it.key()));
    m_position->setText(m_list.positionLabel());
}

// Active only when searching by birth number. Returning true swallows the key. Backspace and other
// keys without a printable character pass, and so does typing over a selection, where the present
// length says nothing about where the new character lands.
bool TFImportZomrely::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress && s_mode == CRegisterPick::Order::ByBirthNumber) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint() && !m_search->hasSelectedText()
            && !CRegisterPick::acceptsBirthNumberKey(m_search->text(), text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
