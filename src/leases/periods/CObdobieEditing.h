#pragma once

#include "CPlatbaRules.h"
#include "CWorkingTable.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

class TDMDefault;

// One lease period of the contract editor's period table while the period window edits it, without
// the window: the values being edited, the field checks of the period and the fee rule applied as the
// fields are left, the post into the working row, and the removal of a new period's placeholder when
// it is dropped.
class CObdobieEditing {
public:
    struct Settings {
        QString tleciaDoba;      // default length in years
        QString lehotaSplatnost; // days from issue to due date
        bool jednoRazPopl = false;
    };
    enum class Field { PoplatokNaRok, PrenajateOd, PrenajateDo, Vystaveni, Splatnost };

    CObdobieEditing(TDMDefault &dm, CWorkingTable &obdobie, QString placesTable, Settings settings);

    // Positions on the period (its ID in the table) of the contract; false when the row is missing.
    bool open(const QString &lehotaId, const QString &zmlId, const QDate &zmlOd);
    bool isNewPeriod() const { return m_newPeriod; }
    // The period has an amount due already (the rate-update box is offered).
    bool hasPredpis() const;
    // The yearly rate is recomputed only while the caller allows it or the user ticked the box.
    void setEnableUpdateSadzba(bool on) { m_enableUpdate = on; }
    void setCanChangeSadzba(bool on) { m_canChange = on; }
    bool mayUpdateSadzba() const { return m_enableUpdate || m_canChange; }

    // The field texts as the window shows them (dates "dd.MM.yyyy", numbers with ".").
    QString text(Field f) const;
    QString sadzbaText() const;
    QString predpisText() const;
    void setText(Field f, const QString &text);
    bool isDirty() const { return m_dirty; }
    // Gives the row's stored values back.
    void discard();

    // The check of a field left by the user (with its consequences: defaults, end date, fee).
    CPlatbaCheck check(Field f, const QDate &today);
    // The checks before saving, in order; the first failure and its field.
    CPlatbaCheck checkAll(const QDate &today, Field *failed = nullptr);
    // Writes the values into the working row.
    void post();
    // The new period's placeholder in Lehota, while it is still empty, is deleted (when the period was
    // not saved).
    void dropNewPlaceholder();

    // Labels that follow the period's currency.
    QString sadzbaLabel() const;
    QString predpisLabel() const;
    QDate vystaveni() const;

private:
    QDate date(Field f) const;
    void put(const QString &column, const QVariant &value);
    void recomputeEnd();
    void recomputeFee();
    QDate latestEndOfOtherPeriods() const;

    TDMDefault &m_dm;
    CWorkingTable &m_obdobie;
    QString m_places;
    Settings m_settings;
    QString m_lehotaId, m_zmlId;
    QDate m_zmlOd;
    qint64 m_rowKey = -1;
    QVariantMap m_stored;
    QVariantMap m_values;
    bool m_newPeriod = false;
    bool m_enableUpdate = false;
    bool m_canChange = false;
    bool m_dirty = false;
};
