#pragma once

#include "CDeceasedPages.h"

#include <QList>

// The deceased of one grave place of the contract being edited. The pages live in the window's own
// working table; a posted page is written back into the contract editor's deceased working table,
// which the contract editor saves with the contract. Pages for burials not yet recorded get new IDs
// from the atomic allocator, locked by this connection: those the contract's table takes up stay
// locked for the contract editor's save, the others are removed again when the window closes.
class CContractDeceasedEditor : public CDeceasedPages {
public:
    // contractDeceased: the contract editor's deceased working table.
    CContractDeceasedEditor(TDMDefault &dm, const CWorkingTable &contractDeceased);
    ~CContractDeceasedEditor() override;

    // Loads pocetPoch pages (at least the place's deceased in the contract's table).
    void open(qint64 placeId, int pocetPoch);
    // Something was written into the contract's table.
    bool ulozil() const { return m_ulozil; }
    // The close question was answered No or Cancel: the result is False until a page is written again.
    void forgetWrites() { m_ulozil = false; }

    // Moving to a page fills the years of its pairs left without date and year with "0000".
    void showPage(int page) override;
    // Removes the page shown from the window's table (the contract's table follows on closing).
    void deleteCurrent();
    // The clean-up of a real close: the contract's rows of this place that the window no longer
    // holds are dropped, the reservations it did not take up are deleted and released.
    void close();

protected:
    void writePage(int page) override;

private:
    void fillYears(int page);
    QList<qint64> contractIdsOfPlace();

    CWorkingTable m_contract;
    QList<qint64> m_reserved;
    bool m_ulozil = false;
    bool m_closed = false;
};
