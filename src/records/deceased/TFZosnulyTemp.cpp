/*
 * Shows the deceased of one place through an editor that works on the contract's own table.
 * Whether anything was written outlives the window in a static flag: openDB() clears it and
 * cleanUp() sets it from the editor.
 */
#include "TFZosnulyTemp.h"

#include "CDeceasedPageForm.h"

#include "CKolvaryException.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

TFZosnulyTemp::TFZosnulyTemp(TDMDefault &dm, const CWorkingTable &contractDeceased, QWidget *parent)
    : CDeceasedWindow(dm, QStringLiteral("TFZosnulyTemp.CheckFillComponents>> "), parent), m_editor(dm, contractDeceased)
{
    form()->setRestrictedKeys(false);
}

void TFZosnulyTemp::openDB()
{
    // Cleared before the guarded part, so a failed opening cannot leave the answer of an earlier
    // window.
    s_ulozil = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFZosnuly.openDB "), [this] {
        m_editor.open(m_placeId, m_pocetPoch);
        afterOpen();
    }, this);
}

void TFZosnulyTemp::deletePage()
{
    try {
        m_editor.deleteCurrent();
    } catch (const std::exception &e) {
        TFErrorMsg::showMessage(CUsersConsolWindowText::getText(11), QStringLiteral("11"), this,
                                CKolvaryException::replacedText(e));
    }
}

void TFZosnulyTemp::cleanUp()
{
    m_editor.close();
    // What was written stays in the contract's table, also after No.
    s_ulozil = m_editor.ulozil();
}
