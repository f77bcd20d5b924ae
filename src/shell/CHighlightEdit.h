#pragma once

#include <QLineEdit>

// The edit of the sign-in and user windows: entering it selects its whole text and turns it yellow,
// leaving it gives it back the window colour.
class CHighlightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHighlightEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
