#pragma once

#include "CEditCheck.h"

#include <QString>

class TDMDefault;

// What the cemetery editor decides: the checks of its three fields, whether the record changed,
// and the save. A new cemetery has the ID -1 until it is saved; a saved one keeps its number,
// since grave places refer to the cemetery by number.
class CCintorinEditor {
public:
    enum Field { Cislo, Nazov, Adresa };
    struct Values {
        QString cislo;
        QString nazov;
        QString adresa;
    };

    explicit CCintorinEditor(TDMDefault &dm) : m_dm(dm) {}

    void add();
    // parID that is not a number gives the ID 0.
    void edit(const QString &parID, const QString &parCislo, const QString &parNazov, const QString &parAdresa);

    bool isNew() const { return m_globID == -1; }
    qint64 globID() const { return m_globID; }
    const Values &loaded() const { return m_loaded; }

    // Number: digits only and not used by another cemetery (this row itself excluded).
    CEditCheck checkCislo(const QString &cislo);
    CEditCheck checkNazov(const QString &nazov) const;
    CEditCheck checkAdresa(const QString &adresa) const;
    // The three in order; the first failure.
    CEditCheck checkAll(const Values &v);
    bool isChanged(const Values &v) const;

    // Writes the cemetery (a new one gets the next ID) and returns its ID; the editor then edits it.
    // Throws with the editor's trail.
    qint64 save(const Values &v);

private:
    TDMDefault &m_dm;
    qint64 m_globID = -1;
    Values m_loaded;
};
