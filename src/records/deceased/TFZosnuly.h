#pragma once

#include "CDeceasedEditor.h"
#include "CDeceasedWindow.h"

// "Zosnulý" on the database: the deceased of a grave place (from the grave-place editor) or one
// recorded deceased (from the main window's deceased list), every row locked while shown.
class TFZosnuly : public CDeceasedWindow {
    Q_OBJECT
public:
    explicit TFZosnuly(TDMDefault &dm, QWidget *parent = nullptr);

    // Every page of the place.
    void openDB();
    // The one deceased id of the place given before.
    void setZosnID(const QString &id);

    CDeceasedEditor &editor() { return m_editor; }

protected:
    CDeceasedPages &pages() override { return m_editor; }
    void deletePage() override;
    void cleanUp() override { m_editor.close(); }

private:
    void opened(const CFieldCheck &result);

    CDeceasedEditor m_editor;
};
