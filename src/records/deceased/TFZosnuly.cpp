/*
 * Both ways in, a whole grave place or one recorded deceased, give the editor's answer to
 * opened(), which goes on to show the pages or reports the refusal and lets the window close
 * itself.
 */
#include "TFZosnuly.h"

#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

TFZosnuly::TFZosnuly(TDMDefault &dm, QWidget *parent)
    : CDeceasedWindow(dm, QStringLiteral("TFZosnuly.CheckFillComponents>> "), parent), m_editor(dm)
{
}

void TFZosnuly::opened(const CFieldCheck &result)
{
    if (!result.passed) {
        TFErrorMsg::showMessage(result.text(), result.code, this);
        closeWhenShown();
        return;
    }
    afterOpen();
}

void TFZosnuly::openDB()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFZosnuly.openDB "),
                           [this] { opened(m_editor.openPlace(m_placeId, m_pocetPoch)); }, this);
}

void TFZosnuly::setZosnID(const QString &id)
{
    // Text that is not a whole number reaches the editor as 0, since the conversion result is not
    // checked separately.
    TFErrorMsg::runGuarded(QStringLiteral("TFZosnuly.setZosnID"),
                           [this, id] { opened(m_editor.openOne(m_placeId, id.trimmed().toLongLong())); }, this);
}

void TFZosnuly::deletePage()
{
    if (!m_editor.deleteCurrent())
        TFErrorMsg::showMessage(CUsersConsolWindowText::getText(11), QStringLiteral("11"), this);
}
