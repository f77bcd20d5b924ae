#pragma once

#include "CGravePlaceEditor.h"
#include "CGravePlaceWindow.h"

// "Hrobové miestá" on the database: adds a grave place or edits one under its record lock; from the
// map it only shows the place.
class TFAddHroboveMiesto : public CGravePlaceWindow {
    Q_OBJECT
public:
    explicit TFAddHroboveMiesto(TDMDefault &dm, QWidget *parent = nullptr);

    // The place's ID (empty or not a number: a new place) and whether to open it in edit.
    void setHroboveMiestoID(const QString &hroboveMiestoID, bool editOrInsert);
    // Loads and locks the place for editing. orderby is not used.
    void openDB(const QString &orderby = {}, bool fromFormularZmluva = false);
    // Loads and locks the place, shown only.
    void fromGrafMapa(const QString &orderby = {}, bool fromFormularZmluva = false);
    // -1, or the place's ID after a save or after its deceased were opened; read after the window is freed.
    static qint64 getHrmID() { return s_hrmID; }

    CGravePlaceEditor &editor() { return m_editor; }

protected:
    bool openDeceased(int n) override;
    bool countFollowsDownwards() const override { return false; }
    void saved() override { s_hrmID = m_editor.id(); }
    bool escapeMayClose() const override { return true; }

private:
    bool load(bool fromContract);

    CGravePlaceEditor m_editor;
    qint64 m_requestedId = -1;
    bool m_editOrInsert = false;
    static inline qint64 s_hrmID = -1;
};
