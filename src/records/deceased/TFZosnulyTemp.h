#pragma once

#include "CContractDeceasedEditor.h"
#include "CDeceasedWindow.h"

// "Zosnulý" inside a contract: the deceased of one grave place of the contract being edited, taken
// from and written back into the contract editor's deceased working table.
class TFZosnulyTemp : public CDeceasedWindow {
    Q_OBJECT
public:
    // contractDeceased: the contract editor's deceased working table ("#TempZosnulyInZmluva").
    TFZosnulyTemp(TDMDefault &dm, const CWorkingTable &contractDeceased, QWidget *parent = nullptr);

    void openDB();
    // Something was written into the contract's deceased table; read after the window was freed.
    static bool getUlozil() { return s_ulozil; }

    CContractDeceasedEditor &editor() { return m_editor; }

protected:
    CDeceasedPages &pages() override { return m_editor; }
    void deletePage() override;
    void cleanUp() override;
    void answeredNo() override { m_editor.forgetWrites(); }
    void answeredCancel() override { m_editor.forgetWrites(); }

private:
    CContractDeceasedEditor m_editor;
    static inline bool s_ulozil = false;
};
