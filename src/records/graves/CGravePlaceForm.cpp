/*
 * Builds the entry fields of a grave place and passes their contents in and out as text values by
 * column name. The owner calls setLists() before setValues(), because the cemetery and grave type
 * are selected by looking them up in the filled lists. m_loading keeps these two calls from being
 * reported as edits. The form does not open other windows or save: the note, the deceased and the
 * picture buttons only emit requests, which eventFilter() also raises from keys and a double
 * click.
 */
#include "CGravePlaceForm.h"

#include "CFieldHighlighter.h"
#include "CGravePicture.h"
#include "CService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CGravePlaceForm::CGravePlaceForm(QWidget *parent) : QWidget(parent)
{
    m_panel = new QGroupBox(this);
    auto *lokalita = new QGroupBox(QStringLiteral("Lokalita [číslo,meno,adresa]"), m_panel);
    m_cintorin = new QComboBox(lokalita);
    m_nazov = new QLineEdit(lokalita);
    m_adresa = new QLineEdit(lokalita);
    for (QLineEdit *e : {m_nazov, m_adresa}) {
        // Name and address only follow the chosen cemetery, so they take neither typing nor focus.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    auto *lh = new QHBoxLayout(lokalita);
    lh->addWidget(m_cintorin);
    lh->addWidget(m_nazov, 2);
    lh->addWidget(m_adresa, 2);

    m_sekcia = new QLineEdit(m_panel);
    m_sekcia->setMaxLength(20);
    m_rad = new QLineEdit(m_panel);
    m_rad->setMaxLength(20);
    m_cislo = new QLineEdit(m_panel);
    m_cislo->setMaxLength(10);
    m_typ = new QComboBox(m_panel);
    m_updateSadzba = new QCheckBox(m_panel);
    // Starts hidden, and its state is not part of values().
    m_updateSadzba->hide();
    m_poznamka = new QLineEdit(m_panel);
    // Read-only but still able to take the focus, because Enter in this field asks for the note to
    // be opened.
    m_poznamka->setReadOnly(true);
    m_pocet = new QLineEdit(m_panel);
    m_pocet->setMaxLength(20);
    m_pamiatka = new QCheckBox(QStringLiteral("Pamiatka"), m_panel);
    m_vojnovy = new QCheckBox(QStringLiteral("Vojnovy hrob"), m_panel);
    m_image = new QLabel(m_panel);
    m_image->setMinimumSize(220, 160);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFrameShape(QFrame::StyledPanel);
    m_path = new QLineEdit(m_panel);
    m_path->setReadOnly(true);
    m_path->setFocusPolicy(Qt::NoFocus);
    m_hladat = new QPushButton(QStringLiteral("Hladať"), m_panel);
    m_vymazat = new QPushButton(QStringLiteral("Vymazať"), m_panel);
    // In a dialog a push button is auto-default and could be pressed by Enter in a field, which
    // here has other uses.
    m_hladat->setAutoDefault(false);
    m_vymazat->setAutoDefault(false);

    // Room for twelve digits plus 12 pixels: a digit 7 pixels wide gives 7 * 12 + 12 = 96.
    for (QLineEdit *e : {m_sekcia, m_rad, m_cislo, m_pocet})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 12);

    auto *grid = new QGridLayout;
    // r moves on with the last item of a grid row, so the r++ must stay on that item when fields
    // are added.
    int r = 0;
    grid->addWidget(lokalita, r++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Sekcia"), m_panel), r, 0);
    grid->addWidget(m_sekcia, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rad"), m_panel), r, 2);
    grid->addWidget(m_rad, r++, 3);
    grid->setColumnStretch(3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Číslo"), m_panel), r, 0);
    grid->addWidget(m_cislo, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Typ hrobu:"), m_panel), r, 0);
    auto *th = new QHBoxLayout;
    th->addWidget(m_typ, 1);
    th->addWidget(m_updateSadzba);
    grid->addLayout(th, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Poznámka:"), m_panel), r, 0);
    grid->addWidget(m_poznamka, r++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Počet pochovaných:"), m_panel), r, 0);
    grid->addWidget(m_pocet, r, 1);
    grid->addWidget(m_pamiatka, r, 2);
    grid->addWidget(m_vojnovy, r++, 3);
    auto *pic = new QVBoxLayout;
    pic->addWidget(m_image, 1);
    pic->addWidget(m_path);
    auto *pb = new QHBoxLayout;
    pb->addWidget(m_hladat);
    pb->addWidget(m_vymazat);
    pic->addLayout(pb);
    auto *ph = new QHBoxLayout(m_panel);
    ph->addLayout(grid, 2);
    ph->addLayout(pic, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);

    // The lists and check boxes signal changes made by code as well, so m_loading separates
    // filling the form from a user's edit.
    auto changed = [this] {
        if (!m_loading)
            emit edited();
    };
    // The name and address are refreshed even while loading; only the report of an edit is held
    // back.
    connect(m_cintorin, &QComboBox::currentIndexChanged, this, [this, changed] {
        showCemetery();
        changed();
    });
    connect(m_typ, &QComboBox::currentIndexChanged, this, changed);
    // textEdited comes from typing and not from setText(), so filling these fields raises no
    // signal at all.
    for (QLineEdit *e : {m_sekcia, m_rad, m_cislo, m_pocet})
        connect(e, &QLineEdit::textEdited, this, changed);
    for (QCheckBox *c : {m_pamiatka, m_vojnovy})
        connect(c, &QCheckBox::toggled, this, changed);
    connect(m_hladat, &QPushButton::clicked, this, &CGravePlaceForm::browseRequested);
    connect(m_vymazat, &QPushButton::clicked, this, &CGravePlaceForm::clearPictureRequested);
    // The window's field keys first: a filter installed later sees a key earlier, so Enter in the number
    // of buried and in the note reaches these filters instead of only moving the focus on.
    CFieldHighlighter::install(window());
    // Section and row are left out, so the digit test of eventFilter() does not apply to them and
    // they can hold letters.
    for (QWidget *w : {static_cast<QWidget *>(m_cislo), static_cast<QWidget *>(m_pocet),
                       static_cast<QWidget *>(m_poznamka), static_cast<QWidget *>(m_cintorin),
                       static_cast<QWidget *>(m_typ)})
        w->installEventFilter(this);
}

void CGravePlaceForm::setLists(const QList<CGravePlaceLists::Cintorin> &cemeteries,
                               const QList<CGravePlaceLists::TypHrobu> &types)
{
    m_loading = true;
    // Must be set before the list is filled: adding the first item to an empty list selects it,
    // and showCemetery() then reads m_cemeteries.
    m_cemeteries = cemeteries;
    m_cintorin->clear();
    for (const auto &c : cemeteries)
        m_cintorin->addItem(c.cislo);
    m_typ->clear();
    // The description is shown and the type code kept as item data, which setValues() searches and
    // values() returns.
    for (const auto &t : types)
        m_typ->addItem(t.popis, t.typ);
    m_loading = false;
}

void CGravePlaceForm::showCemetery()
{
    const int i = m_cintorin->currentIndex();
    // The list and m_cemeteries are filled in the same order, so one index serves both. With
    // nothing selected the index is -1 and both fields are emptied.
    m_nazov->setText(i >= 0 && i < m_cemeteries.size() ? m_cemeteries.at(i).nazov : QString());
    m_adresa->setText(i >= 0 && i < m_cemeteries.size() ? m_cemeteries.at(i).adresa : QString());
}

void CGravePlaceForm::setValues(const GravePlaceValues &v)
{
    m_loading = true;
    // A number that is not in the list gives -1, which leaves nothing selected, and values() then
    // returns an empty text.
    m_cintorin->setCurrentIndex(m_cintorin->findText(v.value(QStringLiteral("CintorinCislo"))));
    // Called directly because selecting the index that is already current raises no signal.
    showCemetery();
    m_sekcia->setText(v.value(QStringLiteral("HrobSekcia")));
    m_rad->setText(v.value(QStringLiteral("HrobRad")));
    m_cislo->setText(v.value(QStringLiteral("HrobCislo")));
    m_typ->setCurrentIndex(m_typ->findData(v.value(QStringLiteral("HrobTyp"))));
    m_pocet->setText(v.value(QStringLiteral("PocetPochov")));
    m_pamiatka->setChecked(v.value(QStringLiteral("Pamiatka")) == QLatin1String("True"));
    m_vojnovy->setChecked(v.value(QStringLiteral("VojnovyHrob")) == QLatin1String("True"));
    m_loading = false;
    // Can run after m_loading is cleared, since no edit signal is connected to the note field.
    setNote(v.value(QStringLiteral("Poznamka")));
}

GravePlaceValues CGravePlaceForm::values() const
{
    // The note comes from m_note because its field shows only asterisks, and the grave type from
    // the item data because the list shows its description.
    return {{QStringLiteral("CintorinCislo"), m_cintorin->currentText()},
            {QStringLiteral("HrobSekcia"), m_sekcia->text()},
            {QStringLiteral("HrobRad"), m_rad->text()},
            {QStringLiteral("HrobCislo"), m_cislo->text()},
            {QStringLiteral("HrobTyp"), m_typ->currentData().toString()},
            {QStringLiteral("Poznamka"), m_note},
            {QStringLiteral("PocetPochov"), m_pocet->text()},
            {QStringLiteral("Pamiatka"), m_pamiatka->isChecked() ? QStringLiteral("True") : QStringLiteral("False")},
            {QStringLiteral("VojnovyHrob"), m_vojnovy->isChecked() ? QStringLiteral("True") : QStringLiteral("False")}};
}

void CGravePlaceForm::setNote(const QString &note)
{
    m_note = note;
    // The asterisks only tell that a note exists; the text itself stays in m_note.
    m_poznamka->setText(note.isEmpty() ? QString() : QStringLiteral("***"));
}

void CGravePlaceForm::setPicture(const QByteArray &stored)
{
    // The bytes are kept as they came, even when they cannot be shown as an image.
    m_picture = stored;
    const QImage image = CGravePicture::toImage(stored);
    if (image.isNull()) {
        m_image->clear();
    } else {
        // Fitted into the label without distortion: an image of 400 x 200 in a label of 220 x 160
        // becomes 220 x 110.
        m_image->setPixmap(QPixmap::fromImage(image).scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Depends on the stored bytes and not on the image, so a picture that cannot be decoded can
    // still be removed.
    m_vymazat->setEnabled(!stored.isEmpty());
}

void CGravePlaceForm::setPicturePath(const QString &path)
{
    m_path->setText(path);
}

QString CGravePlaceForm::picturePath() const
{
    return m_path->text();
}

bool CGravePlaceForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click does the same as Enter in this field, and returning true keeps the field from
    // handling it as well.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_pocet) {
        emit deceasedRequested();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_poznamka && enter) {
        emit noteRequested();
        return true;
    }
    if (watched == m_pocet && enter) {
        emit deceasedRequested();
        return true;
    }
    // In the drop-down lists Enter or Right moves on and Left back.
    if ((watched == m_cintorin || watched == m_typ) && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (enter || key->key() == Qt::Key_Right) {
            focusNextChild();
            return true;
        }
        if (key->key() == Qt::Key_Left) {
            focusPreviousChild();
            return true;
        }
        // Other keys go on to the list, so Up and Down still change the choice.
        return false;
    }
    // Only digits go into the grave number and the number of buried.
    auto *e = qobject_cast<QLineEdit *>(watched);
    const QString text = key->text();
    // Backspace, the arrows and control combinations carry no printable character and pass on to
    // the normal handling. The note is excluded because it takes no typing.
    if (e && e != m_poznamka && text.size() == 1 && text.at(0).isPrint()) {
        // Works out the text as it would be after the key, with a selection replaced: "125" with
        // the "2" selected and "7" typed becomes "175".
        QString next = e->text();
        if (e->hasSelectedText())
            next.replace(e->selectionStart(), e->selectedText().size(), text);
        else
            next.insert(e->cursorPosition(), text);
        // True drops the key before the field sees it; false lets the field insert the character
        // itself.
        return !CService::IsDigit(next);
    }
    return QWidget::eventFilter(watched, event);
}
