/*
 * Edits one row of the contract editor's working tables and leaves the outcome in two statics.
 * openDB clears both, loads the row and sets up the checkbox that guards the type field. From then
 * on the checkbox and the type field drive each other through their signals.
 */
#include "TFHroboveMiesta.h"

#include "CGravePlaceForm.h"
#include "TFErrorMsg.h"
#include "TFZosnulyTemp.h"

#include <QCheckBox>
#include <QComboBox>

TFHroboveMiesta::TFHroboveMiesta(TDMDefault &dm, const CWorkingTable &places, const CWorkingTable &deceased,
                                 QWidget *parent)
    : CGravePlaceWindow(dm, parent), m_editor(dm, places, deceased)
{
    setSession(&m_editor);
    QCheckBox *box = form()->updateSadzba();
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        s_updateSadzba = on;
        form()->typ()->setEnabled(on);
        if (on)
            m_editor.setEditing(true);
    });
    connect(form()->typ(), &QComboBox::currentIndexChanged, this, &TFHroboveMiesta::followType);
}

void TFHroboveMiesta::openDB(const QString &id, bool felvanVeve)
{
    // Cleared before the guarded load, so that a failed one cannot report the results of an
    // earlier window.
    s_ulozil = false;
    s_updateSadzba = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFHroboveMiesta.openDB"), [&] {
        m_editor.open(id.trimmed().toLongLong(), felvanVeve);
        showLoaded(true);
        QCheckBox *box = form()->updateSadzba();
        // If the box was ticked, this fires the toggled handler, which disables the type field;
        // the field's final state is therefore set afterwards.
        box->setChecked(false);
        box->setVisible(!m_editor.isNewPlace());
        form()->typ()->setEnabled(m_editor.isNewPlace());
    }, this);
}

void TFHroboveMiesta::followType()
{
    if (m_editor.isNewPlace())
        return;
    // Once another type is chosen the change can no longer be withdrawn by unticking.
    form()->updateSadzba()->setEnabled(
        m_editor.updateSadzbaWithdrawable(form()->typ()->currentData().toString()));
}

bool TFHroboveMiesta::openDeceased(int n)
{
    {
        TFZosnulyTemp window(m_dm, m_editor.deceasedTable(), this);
        window.setFormKeyPreview();
        window.setHroboveMiestoID(QString::number(m_editor.id()), n);
        window.openDB();
        window.exec();
    }
    // Read from the static, since the window is already destroyed at the end of the inner block.
    return TFZosnulyTemp::getUlozil();
}
