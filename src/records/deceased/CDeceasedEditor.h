#pragma once

#include "CDeceasedPages.h"

#include <QSet>
#include <memory>

class CSharedTableRules;

// The deceased of one grave place edited in the database: every page's Zosnuly row is locked by this
// connection while the window is open and a posted page is copied into its locked row. Pages for
// burials not yet recorded get new IDs from the atomic allocator, each an empty reservation row that
// closing removes again unless it was filled.
class CDeceasedEditor : public CDeceasedPages {
public:
    explicit CDeceasedEditor(TDMDefault &dm);
    ~CDeceasedEditor() override;

    // Loads pocetPoch pages of the place: its recorded deceased first, then empty pages. When another
    // connection holds one of the rows, everything taken so far is released (locks and reservations)
    // and the refusal ("Zosnuly-<id>-" + message 53) is returned; the window then closes itself.
    CFieldCheck openPlace(qint64 placeId, int pocetPoch);
    // Loads the one deceased id of the place, locked.
    CFieldCheck openOne(qint64 placeId, qint64 zosnId);

    // Deletes the page shown from the database; false when the delete failed.
    bool deleteCurrent();
    // Releases every page's lock and removes the reservations still empty. Safe to call twice.
    void close();

    static CFieldCheck lockRefusal(qint64 id);

protected:
    void writePage(int page) override;

private:
    void releaseTaken();
    bool isEmptyReservation(qint64 id);

    std::unique_ptr<CSharedTableRules> m_rules;
    QList<qint64> m_locked;   // rows this window locked, in order
    QSet<qint64> m_reserved;  // rows this window reserved
};
