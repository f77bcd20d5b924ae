#pragma once

#include "CGravePlaceChecks.h"
#include "CGravePlaceLists.h"

#include <QByteArray>

// What a grave-place window edits through: one place, its lists, its checks and its save. One kind
// works on the database under a record lock, the other on a row of the contract being edited.
class CGravePlaceSession {
public:
    virtual ~CGravePlaceSession() = default;

    qint64 id() const { return m_id; }
    const GravePlaceValues &values() const { return m_values; }
    QByteArray picture() const { return m_picture; }
    const QList<CGravePlaceLists::Cintorin> &cemeteries() const { return m_cemeteries; }
    const QList<CGravePlaceLists::TypHrobu> &types() const { return m_types; }
    // The place was blank at loading; its cemetery and type were preset from the first list rows.
    bool wasBlank() const { return m_wasBlank; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool on) { m_editing = on; }

    // The position checks and the uniqueness of the position.
    virtual CFieldCheck checkPosition(const GravePlaceValues &v) = 0;
    // The check before saving: the position, the grave type; on success the number of buried becomes
    // the deceased recorded, whatever was typed.
    CFieldCheck checkBeforeSave(GravePlaceValues &v)
    {
        CFieldCheck c = checkPosition(v);
        if (c.passed && (c = CGravePlaceChecks::hrobTyp(v)).passed)
            v.insert(QStringLiteral("PocetPochov"), QString::number(deceasedCount()));
        return c;
    }
    virtual int deceasedCount() = 0;
    virtual void save(const GravePlaceValues &v, const QByteArray &picture) = 0;
    // The clean-up of a real close.
    virtual void close() = 0;

protected:
    // Takes the loaded row's values and picture; a blank place opens in edit with the cemetery and
    // grave type of the lists' first rows.
    void take(const QSqlRecord &row)
    {
        m_values = CGravePlaceChecks::valuesOf(row);
        m_picture = row.value(QStringLiteral("hrobPicture")).toByteArray();
        m_wasBlank = CGravePlaceChecks::isBlank(m_values);
        m_editing = m_wasBlank;
        if (!m_wasBlank)
            return;
        if (!m_cemeteries.isEmpty())
            m_values.insert(QStringLiteral("CintorinCislo"), m_cemeteries.first().cislo);
        if (!m_types.isEmpty())
            m_values.insert(QStringLiteral("HrobTyp"), m_types.first().typ);
    }
    void saved(const GravePlaceValues &v, const QByteArray &picture)
    {
        m_values = v;
        m_picture = picture;
        m_editing = false;
    }

    QList<CGravePlaceLists::Cintorin> m_cemeteries;
    QList<CGravePlaceLists::TypHrobu> m_types;
    GravePlaceValues m_values;
    QByteArray m_picture;
    qint64 m_id = -1;
    bool m_wasBlank = false;
    bool m_editing = false;
};
