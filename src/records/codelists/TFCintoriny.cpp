/*
 * Shows the list of cemeteries and supplies what the general code list needs for them: the grid
 * columns, the editing dialog, and the check, question and script for a deletion. Each of these
 * works on the row currently selected in the grid.
 */
#include "TFCintoriny.h"

#include "CCodeListDeletion.h"
#include "CUsersConsolWindowText.h"
#include "CWindowService.h"
#include "TFAddEditCintoriny.h"

TFCintoriny::TFCintoriny(TDMDefault &dm, QWidget *parent) : TFCodeList(dm, CCodeListCopy::cintoriny(), 327, parent)
{
    setWindowTitle(QStringLiteral("Evidované cintoríny"));
    // Called from this constructor because virtual calls reach the overrides of this class only
    // once the base class is constructed.
    init();
}

void TFCintoriny::setGridColumns()
{
    // Column 0 is the copy's row key; the blanks set the widths of the long columns.
    CWindowService::SetDBGridColumn({QString(), QStringLiteral("ID"), QStringLiteral("Číslo"),
                                     QStringLiteral("Názov") + QString(47, QLatin1Char(' ')),
                                     QStringLiteral("Adresa") + QString(46, QLatin1Char(' '))},
                                    grid());
    // The ID is hidden but remains in the data, where editing and deletion read it from the
    // current row.
    hideField(QStringLiteral("ID"));
}

std::optional<qint64> TFCintoriny::openEditor(bool add)
{
    TFAddEditCintoriny editor(m_dm, this);
    if (add)
        editor.add();
    else
        editor.edit(current(QStringLiteral("ID")).toString(), current(QStringLiteral("Cislo")).toString(),
                    current(QStringLiteral("Nazov")).toString(), current(QStringLiteral("Adresa")).toString());
    editor.exec();
    // An empty result tells the caller that the dialog was closed without saving; otherwise it
    // gets the ID of the record.
    if (!editor.saved())
        return std::nullopt;
    return editor.editor().globID();
}

CEditCheck TFCintoriny::deletionCheck()
{
    // The number is passed along with the ID because grave places refer to a cemetery by its
    // number.
    return CCodeListDeletion::checkCintorin(m_dm, current(QStringLiteral("ID")).toLongLong(),
                                            current(QStringLiteral("Cislo")).toLongLong());
}

QString TFCintoriny::deletionQuestion() const
{
    return CUsersConsolWindowText::getText(3);
}

SqlScript TFCintoriny::deletionPlan()
{
    return CCodeListDeletion::planCintorin(m_dm, current(QStringLiteral("ID")).toLongLong(),
                                           current(QStringLiteral("Cislo")).toLongLong());
}
