#pragma once

#include "CContractGravePlaceEditor.h"
#include "CGravePlaceWindow.h"

// "Hrobové miestá" of a contract: one grave place of the contract being edited, a row of the contract
// editor's grave-place working table. The contract editor gives its working tables, opens the window
// and reads the results after freeing it.
class TFHroboveMiesta : public CGravePlaceWindow {
    Q_OBJECT
public:
    // places, deceased: the contract editor's grave-place and deceased working tables.
    TFHroboveMiesta(TDMDefault &dm, const CWorkingTable &places, const CWorkingTable &deceased, QWidget *parent = nullptr);

    // Loads the working row with ID id. felvanVeve: the place is on the contract already (or was just
    // created for it); False for a free place just picked, which opens in edit.
    void openDB(const QString &id, bool felvanVeve);

    // The place was written into the contract's working table.
    static bool getUlozil() { return s_ulozil; }
    // The user unlocked a change of the grave type: the contract's fee follows its places from now on.
    static bool getCheckBox_UpdateSadzbaChecked() { return s_updateSadzba; }

    CContractGravePlaceEditor &editor() { return m_editor; }

protected:
    bool openDeceased(int n) override;
    bool countFollowsDownwards() const override { return true; }
    void saved() override { s_ulozil = true; }
    void answeredNo() override
    {
        s_ulozil = false;
        s_updateSadzba = false;
    }
    void answeredAbort() override { s_ulozil = false; }
    bool escapeMayClose() const override { return false; }

private:
    void followType();

    CContractGravePlaceEditor m_editor;
    static inline bool s_ulozil = false;
    static inline bool s_updateSadzba = false;
};
