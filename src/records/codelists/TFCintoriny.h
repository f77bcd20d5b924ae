#pragma once

#include "TFCodeList.h"

// "Evidované cintoríny": the cemeteries of the organisation, ordered by number.
class TFCintoriny : public TFCodeList {
    Q_OBJECT
public:
    explicit TFCintoriny(TDMDefault &dm, QWidget *parent = nullptr);

protected:
    std::optional<qint64> openEditor(bool add) override;
    CEditCheck deletionCheck() override;
    QString deletionQuestion() const override;
    SqlScript deletionPlan() override;
    void setGridColumns() override;
};
