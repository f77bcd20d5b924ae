/*
 * Fills the shared list window with grave types. The base class decides when to edit or delete;
 * the methods here read the current grid row and hand its values to the editor dialog or to the
 * deletion rules. Nothing is cached between calls, so the row that was checked must still be
 * current when the plan is built.
 */
#include "TFTypyHrobov.h"

#include "CCodeListDeletion.h"
#include "CUsersConsolWindowText.h"
#include "CWindowService.h"
#include "CWorkingTableModel.h"
#include "TFAddEditTypHrobov.h"

TFTypyHrobov::TFTypyHrobov(TDMDefault &dm, QWidget *parent) : TFCodeList(dm, CCodeListCopy::typyHrobov(), 328, parent)
{
    setWindowTitle(QStringLiteral("Typy hrobov"));
    init();
}

void TFTypyHrobov::setGridColumns()
{
    // Column 0 is the copy's row key.
    CWindowService::SetDBGridColumn({QString(), QStringLiteral("ID"), QStringLiteral("Typ"),
                                     QStringLiteral("Popis") + QString(47, QLatin1Char(' ')),
                                     QStringLiteral("Sadzba EUR  "), QStringLiteral("Sadzba SKK  "),
                                     QStringLiteral("Platnosť Od"), QStringLiteral("aTyp")},
                                    grid());
    // The title of the code is shorter than the codes themselves.
    const int typ = model()->column(QStringLiteral("Typ"));
    // The wider of title and contents wins: a title of 40 pixels with codes of 65 gives 65, with
    // codes of 30 it stays 40.
    const int titled = grid()->columnWidth(typ);
    grid()->resizeColumnToContents(typ);
    grid()->setColumnWidth(typ, qMax(titled, grid()->columnWidth(typ)));
    // Titles are given by position, so the hidden columns need their entries too; they are hidden
    // by name afterwards.
    hideField(QStringLiteral("ID"));
    hideField(QStringLiteral("SadzbaSKK"));
    hideField(QStringLiteral("aTyp"));
}

std::optional<qint64> TFTypyHrobov::openEditor(bool add)
{
    TFAddEditTypHrobov editor(m_dm, this);
    if (add) {
        editor.add();
    } else {
        // The rate as the grid shows it.
        const int row = grid()->currentIndex().row();
        // Taken through data() and not through current(), so the editor starts from the displayed
        // text.
        const QString rate = model()->data(model()->index(row, model()->column(QStringLiteral("SadzbaEUR")))).toString();
        editor.edit(current(QStringLiteral("ID")).toString(), current(QStringLiteral("Typ")).toString(),
                    current(QStringLiteral("Popis")).toString(), rate, current(QStringLiteral("Datum")).toString());
    }
    editor.exec();
    // Without an ID the base class leaves the selection where its reload put it.
    if (!editor.saved())
        return std::nullopt;
    return editor.editor().globID();
}

CEditCheck TFTypyHrobov::deletionCheck()
{
    // Asked twice per deletion, before the question and after it, so it must do no more than
    // check.
    return CCodeListDeletion::checkTypHrobov(m_dm, current(QStringLiteral("ID")).toLongLong(),
                                             current(QStringLiteral("Typ")).toString());
}

QString TFTypyHrobov::deletionQuestion() const
{
    return CUsersConsolWindowText::getText(14);
}

SqlScript TFTypyHrobov::deletionPlan()
{
    return CCodeListDeletion::planTypHrobov(m_dm, current(QStringLiteral("ID")).toLongLong(),
                                            current(QStringLiteral("Typ")).toString());
}
