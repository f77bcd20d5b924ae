/*
 * Opens one grave place through the editor for either of two entry points, which share load() and
 * differ in whether editing may start. setHroboveMiestoID has to run first, because both ignore
 * their own first argument and use the stored ID. The result travels in a static, reset to -1 at
 * each load.
 */
#include "TFAddHroboveMiesto.h"

#include "TFErrorMsg.h"
#include "TFZosnuly.h"

TFAddHroboveMiesto::TFAddHroboveMiesto(TDMDefault &dm, QWidget *parent) : CGravePlaceWindow(dm, parent), m_editor(dm)
{
    setSession(&m_editor);
}

void TFAddHroboveMiesto::setHroboveMiestoID(const QString &hroboveMiestoID, bool editOrInsert)
{
    m_requestedId = CGravePlaceEditor::normalisedId(hroboveMiestoID);
    m_editOrInsert = editOrInsert;
}

bool TFAddHroboveMiesto::load(bool fromContract)
{
    s_hrmID = -1;
    bool loaded = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFAddHroboveMiesto.openDB"), [&] {
        const CFieldCheck lock = m_editor.open(m_requestedId, fromContract);
        if (!lock.passed) {
            TFErrorMsg::showMessage(lock.text(), lock.code, this);
            return;
        }
        loaded = true;
    }, this);
    // The flag turns true only as the guarded block's last step, so a refused lock and a load cut
    // short both end here.
    if (!loaded)
        closeWhenShown();
    return loaded;
}

void TFAddHroboveMiesto::openDB(const QString &, bool fromFormularZmluva)
{
    if (!load(fromFormularZmluva))
        return;
    if (m_editOrInsert && m_editor.isEditable())
        m_editor.setEditing(true);
    showLoaded(m_editor.isEditable());
}

void TFAddHroboveMiesto::fromGrafMapa(const QString &, bool fromFormularZmluva)
{
    if (!load(fromFormularZmluva))
        return;
    m_editor.setEditing(false);
    showLoaded(false);
}

bool TFAddHroboveMiesto::openDeceased(int n)
{
    {
        TFZosnuly window(m_dm, this);
        window.setFormKeyPreview();
        window.setHroboveMiestoID(QString::number(m_editor.id()), n);
        window.openDB();
        window.exec();
    }
    // Set whatever the user did in the dialog, saved or not.
    s_hrmID = m_editor.id();
    return false;
}
