#pragma once

#include "TFCodeList.h"

// "Typy hrobov": the grave types with their current rate, in the natural order of their codes.
class TFTypyHrobov : public TFCodeList {
    Q_OBJECT
public:
    explicit TFTypyHrobov(TDMDefault &dm, QWidget *parent = nullptr);

protected:
    std::optional<qint64> openEditor(bool add) override;
    CEditCheck deletionCheck() override;
    QString deletionQuestion() const override;
    SqlScript deletionPlan() override;
    void setGridColumns() override;
};
