#pragma once

#include "CGravePlaceChecks.h"
#include "CGravePlaceLists.h"

#include <QByteArray>

// What a grave-place window edits through: one place, its lists, its checks and its save. One kind
// works on the database under a record lock, the other on a row of the contract being edited.
class CGravePlaceSession {
public:
    virtual ~CGravePlaceSession() = default;

    virtual qint64 id() const = 0;
    virtual const GravePlaceValues &values() const = 0;
    virtual QByteArray picture() const = 0;
    virtual const QList<CGravePlaceLists::Cintorin> &cemeteries() const = 0;
    virtual const QList<CGravePlaceLists::TypHrobu> &types() const = 0;
    virtual bool isEditing() const = 0;
    virtual void setEditing(bool on) = 0;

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
};
