/*
 * Builds the entry widget for one deceased person and carries its texts between the line edits and
 * a map keyed by column name. The constructor makes each editable field through add(), which
 * enters it in m_fields; values(), setValues(), columnOf() and the key filter work from that hash,
 * so one add() call wires up a column. Key presses reach eventFilter() before the field sees them:
 * Esc can empty a group of fields, and a typed character can be replaced or swallowed. Whether a
 * finished value is acceptable is left to CDeceasedChecks.
 */
#include "CDeceasedPageForm.h"

#include "CService.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Tested against the whole text a key would produce, and just while m_restricted is on.
const QStringList kDigitsOnly = {QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2"), QStringLiteral("NarodRok"),
                                 QStringLiteral("UmrtRok"),   QStringLiteral("UlozenRok"), QStringLiteral("PSC"),
                                 QStringLiteral("SupisneCislo")};
// Dates are filtered for the comma alone; other characters, letters included, reach the field as
// typed.
const QStringList kDates = {QStringLiteral("DatumNarod"), QStringLiteral("DatumUmrtia"), QStringLiteral("DatumUlozenia")};

// NoFocus also keeps these fields out of the Tab order. They are not entered in m_fields, so
// values() does not return them.
QLineEdit *readOnly(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

// The fields are created in reading order because Qt's default Tab order follows creation. A
// caption uses the current row and the field after it advances the row, so the caption has to come
// first.
CDeceasedPageForm::CDeceasedPageForm(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout;
    int row = 0;
    auto label = [&](const QString &text, int r, int c) { grid->addWidget(new QLabel(text, this), r, c); };

    label(QStringLiteral("Rod. číslo:"), row, 0);
    auto *rc = new QHBoxLayout;
    rc->addWidget(add(QStringLiteral("RodCislo1"), 6));
    rc->addWidget(new QLabel(QStringLiteral("/"), this));
    rc->addWidget(add(QStringLiteral("RodCislo2"), 4));
    grid->addLayout(rc, row++, 1);
    label(QStringLiteral("Priezvisko.:"), row, 0);
    grid->addWidget(add(QStringLiteral("Priezvisko"), 252), row++, 1);
    label(QStringLiteral("Meno:"), row, 0);
    grid->addWidget(add(QStringLiteral("Meno"), 252), row++, 1);
    label(QStringLiteral("Rodený(á):"), row, 0);
    grid->addWidget(add(QStringLiteral("Roden"), 52), row++, 1);
    // Advances the shared row by reference, so the calls must stand in display order. The limits
    // fit a date such as "01.02.1990" (10 characters) and a year of 4.
    auto datePair = [&](const QString &caption, const QString &date, const QString &year) {
        label(caption, row, 0);
        auto *h = new QHBoxLayout;
        h->addWidget(add(date, 10));
        h->addWidget(new QLabel(QStringLiteral("Rok:"), this));
        h->addWidget(add(year, 4));
        grid->addLayout(h, row++, 1);
    };
    datePair(QStringLiteral("Dátum narodenia:"), QStringLiteral("DatumNarod"), QStringLiteral("NarodRok"));
    label(QStringLiteral("Miesto narodenia:"), row, 0);
    grid->addWidget(add(QStringLiteral("MiestoNarod"), 102), row++, 1);
    label(QStringLiteral("Ulica:"), row, 0);
    grid->addWidget(add(QStringLiteral("Ulica"), 252), row++, 1);
    label(QStringLiteral("Súpisné č.:"), row, 0);
    auto *house = new QHBoxLayout;
    house->addWidget(add(QStringLiteral("SupisneCislo"), 9));
    house->addWidget(new QLabel(QStringLiteral("Orient. č.:"), this));
    house->addWidget(add(QStringLiteral("OrientacCislo"), 10));
    grid->addLayout(house, row++, 1);
    label(QStringLiteral("PSC:"), row, 0);
    auto *town = new QHBoxLayout;
    town->addWidget(add(QStringLiteral("PSC"), 5));
    town->addWidget(new QLabel(QStringLiteral("Obec:"), this));
    town->addWidget(add(QStringLiteral("Obec"), 252), 1);
    grid->addLayout(town, row++, 1);
    datePair(QStringLiteral("Dátum úmrtia:"), QStringLiteral("DatumUmrtia"), QStringLiteral("UmrtRok"));
    label(QStringLiteral("Miesto umrtia:"), row, 0);
    grid->addWidget(add(QStringLiteral("MiestoUmrtia"), 252), row++, 1);
    datePair(QStringLiteral("Dátum uloženia:"), QStringLiteral("DatumUlozenia"), QStringLiteral("UlozenRok"));
    label(QStringLiteral("Nebezp. choroba:"), row, 0);
    grid->addWidget(add(QStringLiteral("NebezpChoroba"), 252), row++, 1);
    label(QStringLiteral("Hlbka[m]"), row, 0);
    auto *depth = new QHBoxLayout;
    depth->addWidget(add(QStringLiteral("Hlbka"), 20));
    depth->addWidget(new QLabel(QStringLiteral("Spec. hr.:"), this));
    depth->addWidget(add(QStringLiteral("SpecHr"), 252), 1);
    grid->addLayout(depth, row++, 1);

    auto *hrob = new QGroupBox(QStringLiteral("Hrob"), this);
    auto *hl = new QGridLayout(hrob);
    m_cintorin = readOnly(hrob);
    m_sekcia = readOnly(hrob);
    m_rad = readOnly(hrob);
    m_cislo = readOnly(hrob);
    hl->addWidget(new QLabel(QStringLiteral("Cintorín:"), hrob), 0, 0);
    hl->addWidget(m_cintorin, 0, 1);
    hl->addWidget(new QLabel(QStringLiteral("Sekcia"), hrob), 1, 0);
    hl->addWidget(m_sekcia, 1, 1);
    hl->addWidget(new QLabel(QStringLiteral("Rad"), hrob), 2, 0);
    hl->addWidget(m_rad, 2, 1);
    hl->addWidget(new QLabel(QStringLiteral("Číslo"), hrob), 3, 0);
    hl->addWidget(m_cislo, 3, 1);
    // The empty fifth row takes the spare height and keeps the four place rows together at the
    // top.
    hl->setRowStretch(4, 1);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(grid, 1);
    outer->addWidget(hrob);
}

// The column must match a name in CDeceasedPages::pageColumns(), since store() skips others.
// QLineEdit cuts text at maxLength, also text set by setValues(), so a limit below the length of a
// stored value would shorten it at the next save. A year with limit 4 gets the width of 6 zeros
// plus 12 pixels.
QLineEdit *CDeceasedPageForm::add(const QString &column, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(column);
    e->setMaxLength(maxLength);
    // Short codes, numbers and dates get a field of their size; names take the rest of the row.
    if (maxLength <= 10)
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (maxLength + 2) + 12);
    e->installEventFilter(this);
    // textEdited does not report setText() or clear(), which is why the Esc branch emits edited()
    // itself.
    connect(e, &QLineEdit::textEdited, this, [this] {
        if (!m_loading)
            emit edited();
    });
    m_fields.insert(column, e);
    return e;
}

QString CDeceasedPageForm::columnOf(const QWidget *w) const
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (it.value() == w)
            return it.key();
    }
    return {};
}

// Writes *pair only on a match, so a caller may read it only after true. A null pair just asks
// whether the column belongs to one.
bool CDeceasedPageForm::pairOf(const QString &column, CDeceasedChecks::Pair *pair)
{
    for (auto p : {CDeceasedChecks::Pair::Birth, CDeceasedChecks::Pair::Death, CDeceasedChecks::Pair::Burial}) {
        if (column == CDeceasedChecks::dateColumn(p) || column == CDeceasedChecks::yearColumn(p)) {
            if (pair)
                *pair = p;
            return true;
        }
    }
    return false;
}

DeceasedPage CDeceasedPageForm::values() const
{
    DeceasedPage p;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        p.insert(it.key(), it.value()->text());
    return p;
}

// A column missing from page blanks its field, so no text of the page shown before stays behind.
void CDeceasedPageForm::setValues(const DeceasedPage &page)
{
    m_loading = true;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setText(page.value(it.key()));
    m_loading = false;
}

void CDeceasedPageForm::setPlace(const DeceasedPlace &place)
{
    m_cintorin->setText(place.cintorinCislo);
    m_sekcia->setText(place.hrobSekcia);
    m_rad->setText(place.hrobRad);
    m_cislo->setText(place.hrobCislo);
}

// Returning true swallows the key; false lets the field handle it. Esc is handled before
// m_restricted is looked at, so it works in both modes.
bool CDeceasedPageForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (!e || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString column = columnOf(e);
    if (key->key() == Qt::Key_Escape) {
        // Esc empties the birth number or a date pair; elsewhere it reaches the window, which closes.
        CDeceasedChecks::Pair pair;
        QStringList emptied;
        if (column == QLatin1String("RodCislo1") || column == QLatin1String("RodCislo2"))
            emptied = {QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2")};
        else if (pairOf(column, &pair))
            emptied = {CDeceasedChecks::dateColumn(pair), CDeceasedChecks::yearColumn(pair)};
        if (emptied.isEmpty())
            return false;
        // Each listed column must have a field, as the lookup is used without a null test. All are
        // cleared before the signals go out, so a slot that reads values() finds the whole group
        // empty.
        for (const QString &c : emptied)
            m_fields.value(c)->clear();
        emit edited();
        emit emptiedByEscape();
        return true;
    }
    const QString text = key->text();
    // Keys such as Backspace and the arrows carry no single printable character and go on to the
    // field.
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    const QChar typed = text.at(0);
    if (kDates.contains(column) || column == QLatin1String("Hlbka")) {
        if (typed == QLatin1Char(',') && m_restricted) {
            e->insert(QStringLiteral("."));
            emit edited();
            return true;
        }
    }
    if (!m_restricted)
        return false;
    // Works out the text as it would be after the key, so the rules judge the result and not the
    // character alone. Typing "a" into "12" after the 1 gives "1a2"; typing "5" over the selected
    // "99" of "1990" gives "150".
    QString next = e->text();
    if (e->hasSelectedText())
        next.replace(e->selectionStart(), e->selectedText().size(), typed);
    else
        next.insert(e->cursorPosition(), typed);
    if (kDigitsOnly.contains(column))
        return !CService::IsDigit(next);
    // The second test lets an unfinished number through: "1." may also pass as "1.0", otherwise
    // the decimals could not be typed.
    if (column == QLatin1String("Hlbka"))
        return !(CService::IsFloat(next) || CService::IsFloat(next + QLatin1Char('0')));
    return false;
}
